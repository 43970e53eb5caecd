#!/usr/bin/env bash
# The editor protocol through the real executable: malformed lines, a run that waits,
# a host event answered as an editor would, a stop, the security policy an editor
# chooses for untrusted code, and the end of input.
#   serve.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$1
export QT_QPA_PLATFORM=offscreen

coproc SERVER { timeout 60 "$exe" --serve 2>/dev/null; }
to_server=${SERVER[1]}
from_server=${SERVER[0]}
failed=0

send() { printf '%s\n' "$1" >&"$to_server"; }

# Reads the next line and compares it with a glob pattern; the id it carries is left in
# $last_id, for answering a request of the engine.
last_id=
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
    last_id=
    [[ $line =~ ^\{\"id\":([0-9]+) ]] && last_id=${BASH_REMATCH[1]}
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

# Untrusted code with the policy an editor chose. "refuse": the native call is refused
# with its message and the program goes on; "ask": the editor is asked, and its No
# refuses without a message; an unknown policy is a wrong parameter.
native='libc.so.6のgetpidで呼び出せ'
send '{"id":7,"method":"run","params":{"text":"'"$native"'\n「after」を表示","security":"refuse"}}'
expect '{"id":*,"method":"showError","params":{*セキュリティが有効です。*'"$native"'*エラー番号99］*'
send '{"id":'"$last_id"',"result":1}'
expect '{"id":*,"method":"showMessage","params":{*"text":"after"*'
send '{"id":'"$last_id"',"result":1}'
expect '{"id":7,"result":*}'
send '{"id":8,"method":"run","params":{"text":"'"$native"'\n「after」を表示","security":"ask"}}'
expect '{"id":*,"method":"showMessage","params":{*"text":"次の命令を実行しますか？*'"$native"'"*'
send '{"id":'"$last_id"',"result":7}'
expect '{"id":*,"method":"showMessage","params":{*"text":"after"*'
send '{"id":'"$last_id"',"result":1}'
expect '{"id":8,"result":*}'
send '{"id":9,"method":"runComnd","params":{"text":"'"$native"'","security":"refuse"}}'
expect '{"id":*,"method":"showError","params":{*エラー番号99］*'
send '{"id":'"$last_id"',"result":1}'
expect '{"id":9,"result":*}'
send '{"id":10,"method":"run","params":{"text":"","security":"maybe"}}'
expect '*"code":-32602*security*"id":10}'

# The end of input ends the server.
exec {to_server}>&-
wait "$SERVER_PID"
status=$?
if [ "$status" != 0 ]; then
    echo "exit status $status, expected 0"
    failed=1
fi
exit $failed
