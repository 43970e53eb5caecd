#!/usr/bin/env bash
# Two programs that write the registry store at the same time lose nothing: each
# write reads, changes and replaces the store under its lock, so every value of both
# is there afterwards, and the store is never seen half-written.
#   registry_writers.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset WINDIR
failed=0

writer() {
    printf '%s\n' \
        "Ｉに1から60まで繰り返" \
        "　　「［Ｉ］」を「レジストリ」の「HKEY_CURRENT_USER\\Software\\T\\$1［Ｉ］」に設定" \
        "繰り返し終わり" >"$work/$1.vorn"
    timeout 60 "$exe" --console "$work/$1.vorn" >"$work/$1.out" 2>&1
}
writer a &
writer b &
wait

printf '%s\n' \
    "Ｎ＝0" \
    "Ｉに1から60まで繰り返" \
    "　　もし　設定（「レジストリ」の「HKEY_CURRENT_USER\\Software\\T\\a［Ｉ］」）＝Ｉ　なら　Ｎ＝Ｎ＋1" \
    "　　もし　設定（「レジストリ」の「HKEY_CURRENT_USER\\Software\\T\\b［Ｉ］」）＝Ｉ　なら　Ｎ＝Ｎ＋1" \
    "繰り返し終わり" \
    "Ｎを表示" >"$work/count.vorn"
count=$(timeout 60 "$exe" --console "$work/count.vorn" 2>&1)
if [ "$count" != 120 ]; then
    echo "FAIL: $count of 120 values found"
    failed=1
fi
if [ -s "$work/a.out" ] || [ -s "$work/b.out" ]; then
    echo "FAIL: a writer reported: $(cat "$work/a.out" "$work/b.out")"
    failed=1
fi
exit $failed
