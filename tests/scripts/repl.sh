#!/usr/bin/env bash
# The interactive mode fed on stdin: every tests/repl/NAME.in must print exactly
# NAME.out on stdout and NAME.err on stderr (empty without one) and end with status 0,
# on the fast paths and on the general path; then a session on a terminal
# (tests/repl/terminal_session.py: prompts, editing, history, Ctrl-C, Ctrl-D) and
# signals to a session on a pipe.
#   repl.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
cases=$(realpath -s "$2")/repl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# A session without a terminal neither reads nor writes a history.
export VORNELIA_HISTORY="$work/no-history"
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

for input in "$cases"/*.in; do
    name=$(basename "$input" .in)
    for general in "" 1; do
        what="$name${general:+ (general path)}"
        (cd "$work" && VORNELIA_GENERAL_PATH=$general timeout 30 "$exe" --repl \
            <"$input" >"$work/stdout" 2>"$work/stderr")
        status=$?
        [ "$status" == 0 ] || fail "$what: exit status $status"
        diff -u --label expected --label actual "$cases/$name.out" "$work/stdout" ||
            fail "$what: stdout differs"
        expected_err=/dev/null
        [ -f "$cases/$name.err" ] && expected_err=$cases/$name.err
        diff -u --label expected --label actual "$expected_err" "$work/stderr" ||
            fail "$what: stderr differs"
    done
done
[ -e "$VORNELIA_HISTORY" ] && fail "a session on a pipe wrote a history"

# --repl runs no file.
timeout 30 "$exe" --repl "$cases/end.in" </dev/null >"$work/stdout" 2>"$work/stderr"
status=$?
[ "$status" == 2 ] || fail "--repl FILE: exit status $status"
grep -q -- "--repl takes no program file" "$work/stderr" || fail "--repl FILE: $(cat "$work/stderr")"

# Signals to a session on a pipe: SIGINT stops the loop that runs and the session goes
# on; SIGTERM stops it and ends the session.
loop='Ｎ＝0
永遠に繰り返
　　Ｎ＝Ｎ＋1
　　もし　Ｎ＝3　なら　「running」を表示
　　休憩
繰り返し終わり'
# wait_for TEXT: until the session's output holds the line TEXT (the bound only keeps a
# broken session from hanging the test).
wait_for() {
    local tries=0
    until grep -qx "$1" "$work/signal.out"; do
        tries=$((tries + 1))
        [ $tries -gt 200 ] && return 1
        sleep 0.1
    done
}
for signal in INT TERM; do
    rm -f "$work/in" "$work/signal.out"
    mkfifo "$work/in"
    timeout 60 "$exe" --repl <"$work/in" >"$work/signal.out" 2>&1 &
    pid=$!
    exec 3>"$work/in"
    printf '%s\n' "$loop" >&3
    if ! wait_for running; then
        fail "SIG$signal: the loop did not start"
    else
        kill -s "$signal" "$pid"
        printf '「after」を表示\n' >&3
    fi
    exec 3>&-
    wait "$pid"
    status=$?
    [ "$status" == 0 ] || fail "SIG$signal: exit status $status"
    case $signal in
        INT) grep -qx after "$work/signal.out" || fail "SIGINT ended the session" ;;
        TERM) grep -qx after "$work/signal.out" && fail "SIGTERM did not end the session" ;;
    esac
done

# SIGTERM while the session waits for a line ends it at once.
rm -f "$work/in" "$work/signal.out"
mkfifo "$work/in"
timeout 60 "$exe" --repl <"$work/in" >"$work/signal.out" 2>&1 &
pid=$!
exec 3>"$work/in"
printf '「ready」を表示\n' >&3
if wait_for ready; then
    sleep 0.2
    kill -s TERM "$pid"
fi
wait "$pid"
status=$?
exec 3>&-
[ "$status" == 0 ] || fail "SIGTERM while reading: exit status $status"

mkdir "$work/terminal"
timeout 100 python3 "$cases/terminal_session.py" "$exe" "$work/terminal" || fail "terminal session"
exit $failed
