#!/usr/bin/env bash
# ＨＴＴＰでダウンロード against local servers: python's http.server for plain HTTP and a
# TLS server with a certificate made here with openssl. Plain and Japanese bodies (CP932,
# and UTF-8 when marked or named), https
# with the test certificate trusted (and refused without it), a 404, redirects (followed,
# and a loop ended by the bound), a body past the size limit, a server that stalls past
# the time limit, a proxy named by http_proxy, and an address of another scheme.
#   download.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
tests=$2
for tool in python3 openssl; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Only the proxy case may use a proxy.
unset http_proxy https_proxy all_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY no_proxy NO_PROXY
unset VORNELIA_CA_FILE VORNELIA_DOWNLOAD_MAX_BYTES VORNELIA_DOWNLOAD_TIMEOUT
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

www=$work/www
mkdir -p "$www/sub" "$www/http:/vornelia-proxy.invalid"
printf 'hello' >"$www/hello.txt"
printf '\x93\xfa\x96\x7b\x8c\xea' >"$www/sjis.txt"           # 日本語 in CP932
printf '\xef\xbb\xbf\xe6\x97\xa5\xe6\x9c\xac' >"$www/bom.txt"   # 日本 in UTF-8 with the mark
printf 'ab\0cd' >"$www/zero.txt"
printf 'index of sub' >"$www/sub/index.html"
head -c 5000 /dev/zero | tr '\0' x >"$www/big.txt"
printf 'through the proxy' >"$www/http:/vornelia-proxy.invalid/page.txt"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" \
    >/dev/null 2>&1 || { fail "openssl could not make the certificate"; exit 1; }

# start_server NAME COMMAND… — starts a server that prints its port first; sets PORT.
start_server() {
    local name=$1
    shift
    "$@" >"$work/$name.port" 2>"$work/$name.log" &
    pids+=($!)
    for _ in $(seq 1 200); do
        PORT=$(grep -m1 -oE '[0-9]+' "$work/$name.port" 2>/dev/null | head -1)
        [ -n "$PORT" ] && return 0
        sleep 0.05
    done
    fail "$name did not start: $(cat "$work/$name.log")"
    exit 1
}
# http.server prints "Serving HTTP on 127.0.0.1 port N …"; the port is its second number
# after the address, so read it from the words.
start_http_server() {
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$www" >"$work/http.port" 2>"$work/http.log" &
    pids+=($!)
    for _ in $(seq 1 200); do
        PORT=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/http.port" 2>/dev/null | head -1)
        [ -n "$PORT" ] && return 0
        sleep 0.05
    done
    fail "http.server did not start: $(cat "$work/http.log")"
    exit 1
}
start_http_server
plain=$PORT
start_server tls python3 -u "$tests/scripts/download/server.py" "$www" "$work/cert.pem" "$work/key.pem"
tls=$PORT
start_server own python3 -u "$tests/scripts/download/server.py" "$www"
own=$PORT

# check WHAT URL WANT_STDOUT WANT_IN_STDERR [ENV=VALUE…] — runs ＨＴＴＰでダウンロード of
# the URL; the body is shown between brackets. With WANT_IN_STDERR empty the run must
# be clean (status 0, no stderr); otherwise stderr must hold that text (the reason, which
# VORNELIA_DOWNLOAD_LOG writes), message 204 must be reported naming the address alone,
# and the status be 1.
check() {
    local what=$1 url=$2 want_out=$3 want_err=$4
    shift 4
    # Assigned first: in a 表示 statement the で of the name would mark its で-argument.
    printf 'Ｂは、ＨＴＴＰでダウンロード（「%s」）\n「[」＆Ｂ＆「]」を表示\n' "$url" >"$work/case.vorn"
    local out status
    out=$(env VORNELIA_DOWNLOAD_LOG=1 "$@" timeout 60 "$exe" --console "$work/case.vorn" \
        2>"$work/stderr" </dev/null)
    status=$?
    [ "$out" == "$want_out" ] || fail "$what: stdout '$out', expected '$want_out'"
    if [ -z "$want_err" ]; then
        [ "$status" == 0 ] || fail "$what: exit status $status"
        [ -s "$work/stderr" ] && fail "$what: unexpected stderr: $(cat "$work/stderr")"
    else
        [ "$status" == 1 ] || fail "$what: exit status $status, expected 1"
        grep -qF -- "$want_err" "$work/stderr" || fail "$what: stderr lacks '$want_err': $(cat "$work/stderr")"
        grep -qF "エラー番号204］" "$work/stderr" || fail "$what: not message 204: $(cat "$work/stderr")"
        grep -qxF -- "${url}が見つかりません。" "$work/stderr" ||
            fail "$what: the report does not name the address alone: $(cat "$work/stderr")"
    fi
}

base=http://127.0.0.1:$plain
check "plain" "$base/hello.txt" "[hello]" ""
check "Japanese in the system code page" "$base/sjis.txt" "[日本語]" ""
check "UTF-8 with the byte-order mark" "$base/bom.txt" "[日本]" ""
check "UTF-8 named by the server" "http://127.0.0.1:$own/utf8" "[日本語]" ""
check "a 0 byte ends the text of its piece" "$base/zero.txt" "[ab]" ""
check "404" "$base/missing.txt" "[]" "サーバーの答えは 404 でした"
check "redirect of http.server" "$base/sub" "[index of sub]" ""
check "redirect of our own server" "http://127.0.0.1:$own/moved" "[hello]" ""
check "redirect loop" "http://127.0.0.1:$own/loop" "[]" "転送先への移動が上限の 10 回を超えました"
check "size limit" "$base/big.txt" "[]" "大きさの上限 1000 バイトを超えました" VORNELIA_DOWNLOAD_MAX_BYTES=1000
check "within the size limit" "$base/big.txt" "[$(cat "$www/big.txt")]" "" VORNELIA_DOWNLOAD_MAX_BYTES=5000
check "stall" "http://127.0.0.1:$own/stall" "[]" "時間の上限 2 秒を過ぎました" VORNELIA_DOWNLOAD_TIMEOUT=2
check "https with the test certificate" "https://127.0.0.1:$tls/hello.txt" "[hello]" "" \
    VORNELIA_CA_FILE="$work/cert.pem"
check "https without it" "https://127.0.0.1:$tls/hello.txt" "[]" "サーバーの証明書を確かめられません"
check "https with a certificate file that is missing" "https://127.0.0.1:$tls/hello.txt" "[]" \
    "VORNELIA_CA_FILE の証明書のファイル $work/none.pem を読めません" VORNELIA_CA_FILE="$work/none.pem"
check "proxy" "http://vornelia-proxy.invalid/page.txt" "[through the proxy]" "" \
    http_proxy="http://127.0.0.1:$plain"
check "another scheme" "ftp://127.0.0.1:$plain/hello.txt" "[]" "http: か https: で始まるアドレスではありません"

# Without VORNELIA_DOWNLOAD_LOG the report is the message alone, byte for byte.
printf 'Ｂは、ＨＴＴＰでダウンロード（「%s」）\n「[」＆Ｂ＆「]」を表示\n' "$base/missing.txt" >"$work/case.vorn"
out=$(env -u VORNELIA_DOWNLOAD_LOG timeout 60 "$exe" --console "$work/case.vorn" 2>"$work/stderr" </dev/null)
printf '%sが見つかりません。\nファイル名に「\\」が含まれる場合カッコ（「 」）でファイル名を囲う必要があります。\n［1行目　エラー番号204］\n' \
    "$base/missing.txt" >"$work/want"
[ "$out" == "[]" ] || fail "quiet report: stdout '$out'"
cmp -s "$work/stderr" "$work/want" || fail "quiet report: stderr $(od -c "$work/stderr" | head -20)"

exit $failed
