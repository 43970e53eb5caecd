#!/usr/bin/env bash
# vornelia --check from the command line: the warning format, the exit statuses, a
# Shift_JIS file, a file that cannot be read, and that nothing of the program runs.
#   check.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

cd "$work" || exit 1
printf '「ran」を表示\n無いへ飛べ\nもし　1＝1　なら\n' > faults.vorn
out=$("$exe" --check faults.vorn 2>err.txt)
status=$?
expected='faults.vorn:2: 警告: 無い：というラベルが見つかりません。
faults.vorn:3: 警告: 「もし終わり」がありません。'
[ "$out" == "$expected" ] || fail "warnings: got '$out'"
[ "$status" == 1 ] || fail "status $status with warnings, expected 1"
[ ! -s err.txt ] || fail "stderr: $(cat err.txt)"

printf '「x」を表示\n' > clean.vorn
out=$("$exe" --check clean.vorn 2>&1)
status=$?
[ -z "$out" ] || fail "a clean program printed '$out'"
[ "$status" == 0 ] || fail "status $status for a clean program"

# Shift_JIS, as programs written for Windows are stored.
printf 'Ｙ＝Ｘ＋１\r\n' | iconv -f utf-8 -t cp932 > sjis.vorn
out=$("$exe" --check sjis.vorn 2>&1)
[ "$out" == 'sjis.vorn:1: 警告: 「Ｘ」はどこでも値を与えられていません（書き間違いかもしれません）。' ] ||
    fail "Shift_JIS program: '$out'"

"$exe" --check missing.vorn >out.txt 2>err.txt
status=$?
[ "$status" == 2 ] || fail "status $status for a missing file, expected 2"
grep -q "missing.vorn" err.txt || fail "no word of the missing file on stderr: $(cat err.txt)"
[ ! -s out.txt ] || fail "stdout for a missing file: $(cat out.txt)"

"$exe" --check >out.txt 2>err.txt
[ $? == 2 ] || fail "--check without a file should not start"
"$exe" --check a.vorn b.vorn >out.txt 2>err.txt
[ $? == 2 ] || fail "--check with two files should not start"

# Texts that nest or repeat without bound are read to their end, not into a crash.
python3 -c "
print('Ａ＝' + '（' * 100000 + '1' + '）' * 100000)
print('Ｂ＝' + '＆'.join(['Ｘ'] * 50000))
print('。'.join(['「x」を表示'] * 3000))
print('もし　1＝1　なら　' * 2000)
print('「' * 50000)
" > hostile.vorn
timeout 60 "$exe" --check hostile.vorn >out.txt 2>err.txt
status=$?
[ "$status" == 1 ] || fail "status $status for the deep program, expected 1"
grep -q "hostile.vorn:4: 警告: 「もし終わり」がありません。" out.txt || fail "deep もし: $(head -c 300 out.txt)"
grep -q "hostile.vorn:5: 警告: 「 がこの行で閉じていません。" out.txt || fail "open quotes: $(head -c 300 out.txt)"

exit $failed
