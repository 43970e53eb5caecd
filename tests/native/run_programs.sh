#!/usr/bin/env bash
# Runs the programs that call the test library. Each lies in a folder of its own that
# holds the library as libvorntest.so, and is started from another folder that holds a
# decoy under the names a search of the starting folder would find, so the programs show
# which copy the runtime picked.
#   run_programs.sh EXECUTABLE PROGRAM_FOLDER TEST_LIBRARY DECOY_LIBRARY
# Beside each PROGRAM.vorn: PROGRAM.out (expected stdout), PROGRAM.err (expected
# stderr; without it stderr must be empty) and PROGRAM.status (exit status, 0 without it).
set -u
exe=$1
source=$2
library=$3
decoy=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/program" "$work/current"
cp "$library" "$work/program/libvorntest.so"
for name in libvorntest.so vorntest.so vorntest.dll libdecoyonly.so decoyonly.so decoyonly.dll; do
    cp "$decoy" "$work/current/$name"
done

failed=0
for program in "$source"/*.vorn; do
    base=$(basename "$program" .vorn)
    expected=${program%.vorn}
    cp "$program" "$work/program/"
    (cd "$work/current" && QT_QPA_PLATFORM=offscreen timeout 30 "$exe" --console \
        "$work/program/$base.vorn" < /dev/null > "$work/$base.stdout" 2> "$work/$base.stderr")
    status=$?
    if ! diff -u --label "$base expected" --label "$base actual" "$expected.out" "$work/$base.stdout"; then
        echo "$base: stdout differs"; failed=1
    fi
    if [ -f "$expected.err" ]; then
        if ! diff -u --label "$base expected" --label "$base actual" "$expected.err" "$work/$base.stderr"; then
            echo "$base: stderr differs"; failed=1
        fi
    elif [ -s "$work/$base.stderr" ]; then
        echo "$base: unexpected stderr:"; cat "$work/$base.stderr"; failed=1
    fi
    expected_status=0
    [ -f "$expected.status" ] && expected_status=$(cat "$expected.status")
    if [ "$status" != "$expected_status" ]; then
        echo "$base: exit status $status, expected $expected_status"; failed=1
    fi
done
exit $failed
