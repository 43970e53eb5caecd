#!/usr/bin/env bash
# Runs one end-to-end program in console mode and compares what it printed.
#   run_program.sh EXECUTABLE PROGRAM.vorn
# Beside the program: PROGRAM.out (expected stdout, required), PROGRAM.err (expected
# stderr; without it stderr must be empty), PROGRAM.in (stdin), PROGRAM.status (exit
# status, 0 without it), PROGRAM.args (arguments before the file, one per line).
set -u
exe=$1
program=$2
base=${program%.vorn}
dir=$(dirname "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Files a program writes go to テンポラリフォルダ, a folder of this run only.
mkdir "$work/tmp"
export TMPDIR="$work/tmp"

input=/dev/null
[ -f "$base.in" ] && input=$base.in
expected_status=0
[ -f "$base.status" ] && expected_status=$(cat "$base.status")
args=(--console)
if [ -f "$base.args" ]; then
    mapfile -t args < "$base.args"
fi

# The per-user folders (settings, registry store, the system folder) of the run are
# its own, never the real home's; a program may work in them (作業フォルダ).
mkdir -p "$work/config" "$work/data"
(cd "$dir" && env -u WINDIR XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    QT_QPA_PLATFORM=offscreen timeout 30 "$exe" "${args[@]}" "$program" \
    < "$input" > "$work/stdout" 2> "$work/stderr")
status=$?

failed=0
if ! diff -u --label expected --label actual "$base.out" "$work/stdout"; then
    echo "stdout differs"; failed=1
fi
if [ -f "$base.err" ]; then
    if ! diff -u --label expected --label actual "$base.err" "$work/stderr"; then
        echo "stderr differs"; failed=1
    fi
elif [ -s "$work/stderr" ]; then
    echo "unexpected stderr:"; cat "$work/stderr"; failed=1
fi
if [ "$status" != "$expected_status" ]; then
    echo "exit status $status, expected $expected_status"; failed=1
fi
exit $failed
