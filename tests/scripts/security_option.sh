#!/usr/bin/env bash
# vornelia --security: each value stored and shown, mistakes refused with status 2, and
# the stored setting deciding what an editor's untrusted run (no key, no policy of its
# own) may do with a guarded command: the registry write of 設定 (its message 26 after
# the refusal is checked by the unit tests).
#   security_option.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
unset WINDIR
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# run ARGUMENTS… — sets out, err and status.
run() {
    out=$(timeout 30 "$exe" "$@" 2>"$work/stderr" </dev/null)
    status=$?
    err=$(cat "$work/stderr")
}

run --security show
[ "$status" == 0 ] && [ "$out" == "security: allow" ] || fail "show without a file: $status '$out'"
[ -e "$work/data/vornelia/windows/system32/sysdatke.krf" ] && fail "show wrote the file"

for value in ask refuse allow ask; do
    run --security "$value"
    [ "$status" == 0 ] && [ "$out" == "security: $value" ] && [ -z "$err" ] ||
        fail "--security $value: $status '$out' '$err'"
    run --security show
    [ "$out" == "security: $value" ] || fail "show after $value: '$out'"
done
# The file holds nothing readable.
grep -q 'Vornel\|Sec' "$work/data/vornelia/windows/system32/sysdatke.krf" &&
    fail "the settings file shows its key"

for arguments in "--security" "--security bogus" "--security ask extra"; do
    # shellcheck disable=SC2086
    run $arguments
    [ "$status" == 2 ] && [ -z "$out" ] && [ -n "$err" ] || fail "$arguments: status $status"
done
run --security show
[ "$out" == "security: ask" ] || fail "a mistake changed the setting: '$out'"

# An editor's run without a policy of its own follows the stored setting (the end of
# input answers the error box of the refusal).
registry_write() {
    printf '%s\n' \
        '{"id":1,"method":"run","params":{"text":"「x」を「レジストリ」の「HKEY_CURRENT_USER\\Software\\T\\v」に設定"}}' |
        timeout 30 "$exe" --serve 2>/dev/null
}
run --security refuse
answer=$(registry_write)
grep -qF 'エラー番号99' <<<"$answer" || fail "refuse: no message 99 in $answer"
[ -e "$work/config/vornelia/registry.json" ] && fail "refused, yet the registry was written"
run --security allow
answer=$(registry_write)
grep -qF 'showError' <<<"$answer" && fail "allow: an error in $answer"
grep -qF '"v": "x"' "$work/config/vornelia/registry.json" || fail "allow: nothing written"
exit $failed
