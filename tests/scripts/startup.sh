#!/usr/bin/env bash
# The start-up forms: /run, the runtime under its own name, copies under other names
# (a program beside them, or one attached to them), asking for the file, and --pack;
# attached files appear in the run's private folder only, and are gone afterwards.
#   startup.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
work=$(mktemp -d)
etc_probe=/etc/vornelia-startup-test-x
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# Qt would make its runtime folder in TMPDIR otherwise.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# check WHAT EXPECTED_STDOUT EXPECTED_STATUS COMMAND… — stderr must be empty unless the
# status is 2.
check() {
    local what=$1 want_out=$2 want_status=$3
    shift 3
    local out status
    out=$(timeout 30 "$@" 2>"$work/stderr" </dev/null)
    status=$?
    [ "$out" == "$want_out" ] || fail "$what: stdout '$out', expected '$want_out'"
    [ "$status" == "$want_status" ] || fail "$what: exit status $status, expected $want_status"
    if [ "$want_status" != 2 ] && [ -s "$work/stderr" ]; then
        fail "$what: unexpected stderr: $(cat "$work/stderr")"
    fi
}

# private_files TMPDIR — the names in the run's private folder, or "none"; the run's
# lock file is checked and left out.
private_files() {
    local folders=("$1"/vornelia-*)
    [ -d "${folders[0]}" ] || { echo none; return; }
    [ -f "${folders[0]}/.vornelia-lock" ] || echo "(no lock file)"
    (cd "${folders[0]}" && ls -A | grep -vx '\.vornelia-lock' | tr '\n' ' ')
}

# wait_for_output FILE — waits until a program in the background has printed its first
# line, which it does after the files were extracted and before it ends.
wait_for_output() {
    for _ in $(seq 1 200); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

mkdir -p "$work/bin" "$work/elsewhere" "$work/out" "$work/outside"
printf '「a ran」を表示\n' >"$work/a.vorn"
printf '「my prog ran」を表示\n' >"$work/my prog.vorn"
printf '「game.vorn ran」を表示\n' >"$work/bin/game.vorn"
printf 'コマンドラインを表示\n' >"$work/bin/args.vorn"

# ---- /run and the runtime under its own name -------------------------------------------
check "/run" "a ran" 0 "$exe" --console /run "$work/a.vorn"
check "/RUN" "a ran" 0 "$exe" --console /RUN "$work/a.vorn"
check "/rUn" "a ran" 0 "$exe" --console /rUn "$work/a.vorn"
check "/run keeps quotes, so nothing is found" "" 0 "$exe" --console /run "$work/my prog.vorn"
check "/run with an unquoted name with spaces" "my prog ran" 0 "$exe" --console /run $work/my prog.vorn
check "/run with a missing file runs an empty program" "" 0 "$exe" --console /run "$work/none.vorn"
check "own name, quoted name with spaces" "my prog ran" 0 "$exe" --console "$work/my prog.vorn"
check "own name, missing file" "" 2 "$exe" --console "$work/none.vorn"
grep -q "^vornelia: cannot read $work/none.vorn" "$work/stderr" || fail "own name, missing file: no message"
for name in Vornel.EXE VORNELIA vornel; do
    ln -s "$exe" "$work/bin/$name"
    check "own name as $name" "my prog ran" 0 "$work/bin/$name" --console "$work/my prog.vorn"
done
check "/run in a copy" "a ran" 0 "$work/bin/vornel" --console /run "$work/a.vorn"

# ---- Asking for the file -----------------------------------------------------------------
prompt="Vorneliaプログラムファイル名を入力してください。"
out=$(printf '%s\n' "$work/a.vorn" | timeout 30 "$exe" --console 2>&1)
[ "$out" == "$prompt"$'\n'"a ran" ] || fail "asked for the file: '$out'"
out=$(timeout 30 "$exe" --console </dev/null 2>&1)
status=$?
[ "$out" == "$prompt" ] && [ "$status" == 0 ] || fail "nothing typed: '$out', status $status"

# ---- Copies with a program beside them ---------------------------------------------------
ln -s "$exe" "$work/bin/game"
ln -s "$exe" "$work/bin/GAME"
ln -s "$exe" "$work/bin/other"
ln -s "$exe" "$work/bin/args"
check "game runs game.vorn" "game.vorn ran" 0 "$work/bin/game" --console one "two words"
check "GAME runs game.vorn" "game.vorn ran" 0 "$work/bin/GAME" --console
check "a copy reads its command line" 'one "two words"' 0 "$work/bin/args" --console one "two words"
check "a quoted command line loses its quotes" 'a b' 0 "$work/bin/args" --console "a b"
check "game from another folder" "game.vorn ran" 0 bash -c "cd '$work/elsewhere' && '$work/bin/game' --console"
check "a copy with nothing attached runs an empty program" "" 0 "$work/bin/other" --console
check "--console later is the program's" "game.vorn ran" 0 "$work/bin/game" --console x --console

# ---- A copy with a program and files attached ----------------------------------------------
# attach EXECUTABLE PROGRAM_TEXT NAME DATA NAME DATA … — appends a tail by hand.
attach() {
    python3 - "$@" <<'PY'
import sys
exe, text, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
digits = "".join(f"{b:02X}" for b in text.replace("\n", "\x04").encode("cp932"))[::-1]
tail = b"INFO:" + digits.encode() + b"\0\0"
for name, data in zip(rest[0::2], rest[1::2]):
    tail += b"//FILE:" + name.encode("cp932") + b"," + str(len(data.encode())).encode() + b"/\\" + data.encode() + b"/END/"
with open(exe, "ab") as f:
    f.write(tail)
PY
}

mkdir -p "$work/attached" "$work/tmp1"
cp "$exe" "$work/attached/game"
attach "$work/attached/game" $'「attached ran」を表示\n1を待て\n「done」を表示\n' one.txt "first" 'sub\two.bin' "second"
TMPDIR="$work/tmp1" timeout 30 "$work/attached/game" --console >"$work/attached.out" 2>&1 </dev/null &
pid=$!
if wait_for_output "$work/attached.out"; then
    [ "$(private_files "$work/tmp1")" == "one.txt two.bin " ] || fail "attached files: $(private_files "$work/tmp1")"
    private=$(echo "$work"/tmp1/vornelia-*)
    [ "$(stat -c %a "$private")" == 700 ] || fail "private folder mode $(stat -c %a "$private")"
    [ "$(cat "$private/one.txt")" == first ] || fail "one.txt holds '$(cat "$private/one.txt")'"
    [ "$(cat "$private/two.bin")" == second ] || fail "two.bin holds '$(cat "$private/two.bin")'"
else
    fail "the attached files never appeared"
fi
wait $pid
status=$?
[ "$status" == 0 ] || fail "attached program: exit status $status"
[ "$(cat "$work/attached.out")" == $'attached ran\ndone' ] || fail "attached program printed '$(cat "$work/attached.out")'"
[ "$(private_files "$work/tmp1")" == none ] || fail "left after the run: $(private_files "$work/tmp1")"

# Hostile names: reduced to their last part or refused, nothing written outside, and a
# link where a reduced name would have pointed is not followed.
mkdir -p "$work/tmp2"
ln -s "$work/outside/target" "$work/tmp2/x"
cp "$exe" "$work/attached/hostile"
attach "$work/attached/hostile" $'「hostile ran」を表示\n1を待て\n' "../x" "up" "$etc_probe" "absolute" ".." "dots" "" "empty" 'a\..' "dots2"
TMPDIR="$work/tmp2" timeout 30 "$work/attached/hostile" --console >"$work/hostile.out" 2>&1 </dev/null &
pid=$!
if wait_for_output "$work/hostile.out"; then
    [ "$(private_files "$work/tmp2")" == "vornelia-startup-test-x x " ] || fail "hostile names gave: $(private_files "$work/tmp2")"
else
    fail "the hostile tail extracted nothing"
fi
wait $pid
[ -e "$etc_probe" ] && { fail "wrote $etc_probe"; rm -f "$etc_probe"; }
[ -L "$work/tmp2/x" ] || fail "the planted link was replaced"
[ -e "$work/outside/target" ] && fail "wrote through the planted link"
[ "$(ls -A "$work/tmp2" | tr '\n' ' ')" == "x " ] || fail "left in the temporary folder: $(ls -A "$work/tmp2")"

# A tail cut short and one with a huge size: no crash, nothing outside.
cp "$exe" "$work/attached/broken"
attach "$work/attached/broken" $'「broken ran」を表示\n' ok.txt "fine"
printf '//FILE:big.bin,99999999999999999999/\\abc' >>"$work/attached/broken"
mkdir -p "$work/tmp3"
TMPDIR="$work/tmp3" check "a truncated tail" "broken ran" 0 "$work/attached/broken" --console
[ "$(ls -A "$work/tmp3")" == "" ] || fail "left after a truncated tail: $(ls -A "$work/tmp3")"

# ---- --pack ------------------------------------------------------------------------------
printf '「packed ran」を表示\n1を待て\n「packed done」を表示\n' >"$work/packed.vorn"
printf 'data one' >"$work/d1.txt"
printf 'data two' >"$work/d2.bin"
check "--pack" "" 0 "$exe" --pack "$work/packed.vorn" -o "$work/out/game" --console "$work/d1.txt" "$work/d2.bin"
[ -x "$work/out/game" ] && [ "$(stat -c %a "$work/out/game")" == 755 ] || fail "packed copy is not mode 0755"
mkdir -p "$work/tmp4"
(cd "$work/elsewhere" && TMPDIR="$work/tmp4" timeout 30 "$work/out/game" >"$work/packed.out" 2>&1 </dev/null) &
pid=$!
if wait_for_output "$work/packed.out"; then
    [ "$(private_files "$work/tmp4")" == "d1.txt d2.bin " ] || fail "packed files: $(private_files "$work/tmp4")"
    private=$(echo "$work"/tmp4/vornelia-*)
    [ "$(cat "$private/d1.txt")" == "data one" ] || fail "d1.txt holds '$(cat "$private/d1.txt")'"
    [ "$(cat "$private/d2.bin")" == "data two" ] || fail "d2.bin holds '$(cat "$private/d2.bin")'"
else
    fail "the packed files never appeared"
fi
wait $pid
[ "$(cat "$work/packed.out")" == $'packed ran\npacked done' ] || fail "packed copy printed '$(cat "$work/packed.out")'"
[ "$(private_files "$work/tmp4")" == none ] || fail "left after the packed run: $(private_files "$work/tmp4")"

# A windowed pack runs in the console when asked; a .vorn beside a copy comes first.
printf '「windowed pack」を表示\n' >"$work/windowed.vorn"
check "--pack windowed" "" 0 "$exe" --pack "$work/windowed.vorn" -o "$work/out/win"
check "a windowed pack with --console" "windowed pack" 0 "$work/out/win" --console
printf '「beside ran」を表示\n' >"$work/out/win.vorn"
check "the file beside a copy comes first" "beside ran" 0 "$work/out/win" --console

check "--pack without the program" "" 2 "$exe" --pack "$work/none.vorn" -o "$work/out/x"
grep -q "^vornelia: cannot read $work/none.vorn" "$work/stderr" || fail "--pack missing program: $(cat "$work/stderr")"
check "--pack with a missing data file" "" 2 "$exe" --pack "$work/packed.vorn" -o "$work/out/x" "$work/none.txt"
grep -q "^vornelia: cannot read $work/none.txt" "$work/stderr" || fail "--pack missing data: $(cat "$work/stderr")"
check "--pack to an unwritable place" "" 2 "$exe" --pack "$work/packed.vorn" -o "$work/no/such/folder/x"
grep -q "^vornelia: cannot write $work/no/such/folder/x" "$work/stderr" || fail "--pack unwritable: $(cat "$work/stderr")"
check "--pack without -o" "" 2 "$exe" --pack "$work/packed.vorn"
[ -e "$work/out/x" ] && fail "a failed --pack left $work/out/x"

exit $failed
