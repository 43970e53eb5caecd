#!/usr/bin/env bash
# vornelia --security: each value stored and shown, mistakes refused with status 2, and
# the stored setting deciding what an editor's untrusted run (no key, no policy of its
# own) may do with a guarded command: the registry write of 設定.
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

# An editor's run without a policy of its own follows the stored setting. The editor's
# side stays open until the run's answer comes, and answers every error box OK, so the
# run goes on to the write's own report.
registry_write() {
    local line answer=
    coproc SERVER { timeout 30 "$exe" --serve 2>/dev/null; }
    printf '%s\n' \
        '{"id":1,"method":"run","params":{"text":"「x」を「レジストリ」の「HKEY_CURRENT_USER\\Software\\T\\v」に設定"}}' \
        >&"${SERVER[1]}"
    while IFS= read -r -t 20 line <&"${SERVER[0]}"; do
        answer+=$line$'\n'
        if [[ $line =~ ^\{\"id\":([0-9]+),\"method\":\"showError\" ]]; then
            printf '{"id":%s,"result":1}\n' "${BASH_REMATCH[1]}" >&"${SERVER[1]}"
        elif [[ $line == '{"id":1,"result":'* ]]; then
            break
        fi
    done
    exec {SERVER[1]}>&-
    wait "$SERVER_PID" 2>/dev/null
    printf '%s' "$answer"
}
run --security refuse
answer=$(registry_write)
grep -qF 'エラー番号99' <<<"$answer" || fail "refuse: no message 99 in $answer"
grep -qF 'エラー番号26' <<<"$answer" || fail "refuse: no message 26 in $answer"
grep -qF '{"id":1,"result":' <<<"$answer" || fail "refuse: the run gave no answer: $answer"
[ -e "$work/config/vornelia/registry.json" ] && fail "refused, yet the registry was written"
run --security allow
answer=$(registry_write)
grep -qF 'showError' <<<"$answer" && fail "allow: an error in $answer"
grep -qF '{"id":1,"result":' <<<"$answer" || fail "allow: the run gave no answer: $answer"
grep -qF '"v": "x"' "$work/config/vornelia/registry.json" || fail "allow: nothing written"
exit $failed
