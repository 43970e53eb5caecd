#!/usr/bin/env bash
# The editor protocol through the real executable: malformed lines, a run that waits,
# a host event answered as an editor would, a stop, and the end of input.
#   serve.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$1
export QT_QPA_PLATFORM=offscreen

coproc SERVER { timeout 60 "$exe" --serve 2>/dev/null; }
to_server=${SERVER[1]}
from_server=${SERVER[0]}
failed=0

send() { printf '%s\n' "$1" >&"$to_server"; }

# Reads the next line and compares it with a glob pattern.
expect() {
    local line
    if ! IFS= read -r -t 10 line <&"$from_server"; then
        echo "no line where one matching $1 was expected"
        exit 1
    fi
    # shellcheck disable=SC2053
    if [[ $line != $1 ]]; then
        echo "expected: $1"
        echo "actual:   $line"
        failed=1
    fi
}

send 'not json'
expect '*"code":-32700*"id":null}'
send '[1,2]'
expect '*"code":-32600*"id":null}'
send '{"id":1,"method":"launch"}'
expect '*"code":-32601*"id":1}'
send '{"id":2,"method":"run","params":{"text":7}}'
expect '*"code":-32602*"id":2}'

# A run whose first statement is for the host and whose second waits for events.
send '{"id":3,"method":"run","params":{"text":"呼び出し元の保存を実行\r\n待機"}}'
expect '{"id":1,"method":"OnRunCmd","params":{"doush":"実行","meish":"保存"}}'
send '{"id":1,"result":{"notFound":false}}'
send '{"id":4,"method":"status"}'
expect '{"id":4,"result":0}'
send '{"id":5,"method":"stop"}'
expect '{"id":5,"result":null}'
expect '{"id":3,"result":1}'
send '{"id":6,"method":"getSetInfo","params":{"kind":"バージョン"}}'
expect '{"id":6,"result":"0.88.*"}'

# The end of input ends the server.
exec {to_server}>&-
wait "$SERVER_PID"
status=$?
if [ "$status" != 0 ]; then
    echo "exit status $status, expected 0"
    failed=1
fi
exit $failed
