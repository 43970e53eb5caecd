#!/usr/bin/env bash
# INI files of the 設定 command, byte for byte: each case in settings_files/ is a
# program run in a folder of its own with before.ini as a.ini (when there is one); the
# file must then be exactly after.ini, stdout exactly expected.out and stderr exactly
# expected.err (empty without it).
#   settings_files.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
cases=$2/scripts/settings_files
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset WINDIR
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# How each case is run: most as they are; failed_write and failed_save with files
# limited to 1024 bytes (the signal of a write past the limit ignored, so the write
# fails instead; messages of the system in English), and folder_target with a folder
# where the file should be.
run_case() {
    local name=$1 dir=$2
    case $name in
        failed_write | failed_save)
            (cd "$dir" && trap '' XFSZ && ulimit -f 1 &&
                LC_ALL=C timeout 30 "$exe" --console program.vorn >stdout 2>stderr </dev/null)
            ;;
        folder_target)
            mkdir "$dir/a.ini"
            (cd "$dir" && timeout 30 "$exe" --console program.vorn >stdout 2>stderr </dev/null)
            ;;
        *)
            (cd "$dir" && timeout 30 "$exe" --console program.vorn >stdout 2>stderr </dev/null)
            ;;
    esac
}

for source in "$cases"/*/; do
    name=$(basename "$source")
    dir="$work/$name"
    mkdir -p "$dir"
    cp "$source/program.vorn" "$dir/"
    [ -f "$source/before.ini" ] && cp "$source/before.ini" "$dir/a.ini"
    run_case "$name" "$dir"
    if [ -f "$source/after.ini" ]; then
        cmp -s "$source/after.ini" "$dir/a.ini" || {
            fail "$name: a.ini differs"
            diff <(od -c "$source/after.ini") <(od -c "$dir/a.ini") | head -20
        }
    fi
    diff -u --label expected --label actual "$source/expected.out" "$dir/stdout" ||
        fail "$name: stdout differs"
    expected_err=/dev/null
    [ -f "$source/expected.err" ] && expected_err=$source/expected.err
    diff -u --label expected --label actual "$expected_err" "$dir/stderr" ||
        fail "$name: stderr differs"
done

# Nothing but the files the cases name was made: no stray file beside them.
leftovers=$(cd "$work" && find . -path ./config -prune -o -path ./data -prune -o -type f \
    ! -name program.vorn ! -name stdout ! -name stderr ! -name a.ini -print)
[ -z "$leftovers" ] || fail "files left behind: $leftovers"
exit $failed
