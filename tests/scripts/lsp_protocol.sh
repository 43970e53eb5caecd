#!/usr/bin/env bash
# The language server's framing on stdin and stdout, byte by byte: headers in any case
# and with extra fields, a body that is no JSON, a message cut off by the end of input,
# and the exit statuses (0 after shutdown and exit, 1 when the input ends first).
#   lsp_protocol.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
python3 - "$exe" <<'PY'
import json, subprocess, sys

exe = sys.argv[1]
failed = False
def fail(text):
    global failed
    failed = True
    print("FAIL:", text)

def frame(body, header="Content-Length"):
    data = body.encode("utf-8")
    return f"{header}: {len(data)}\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n".encode() + data

def message(obj, header="Content-Length"):
    return frame(json.dumps(obj, ensure_ascii=False), header)

def answers(output):
    found = []
    while output:
        head, sep, rest = output.partition(b"\r\n\r\n")
        if not sep:
            fail(f"output without a header end: {output[:80]!r}")
            break
        length = int(head.decode().split(":")[1])
        found.append(json.loads(rest[:length].decode("utf-8")))
        output = rest[length:]
    return found

program = "手順は　挨拶\n　　「やあ」を表示\n終わり\n挨拶する\n"
stream = b"".join([
    message({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {}}, "content-length"),
    message({"jsonrpc": "2.0", "method": "initialized", "params": {}}),
    frame("{not json"),
    message({"jsonrpc": "2.0", "method": "textDocument/didOpen",
             "params": {"textDocument": {"uri": "file:///p.vorn", "languageId": "vorn",
                                         "version": 1, "text": program}}}),
    message({"jsonrpc": "2.0", "id": 2, "method": "textDocument/hover",
             "params": {"textDocument": {"uri": "file:///p.vorn"},
                        "position": {"line": 1, "character": 8}}}),
    message({"jsonrpc": "2.0", "id": 3, "method": "shutdown"}),
    message({"jsonrpc": "2.0", "method": "exit"}),
])
run = subprocess.run([exe, "--lsp"], input=stream, capture_output=True, timeout=30)
if run.returncode != 0:
    fail(f"status {run.returncode} after shutdown and exit")
got = answers(run.stdout)
ids = [a.get("id") for a in got]
if ids != [1, None, None, 2, 3]:
    fail(f"answers in the order {ids}")
else:
    if got[1].get("error", {}).get("code") != -32700:
        fail(f"no parse error for a body that is no JSON: {got[1]}")
    diagnostics = got[2]["params"]["diagnostics"]
    if len(diagnostics) != 1 or diagnostics[0]["range"]["start"]["line"] != 3 \
            or "挨拶する" not in diagnostics[0]["message"]:
        fail(f"diagnostics {diagnostics}")
    hover = ((got[3].get("result") or {}).get("contents") or {}).get("value", "")
    if "命令「表示」" not in hover:
        fail(f"hover {hover!r}")

# The input ends in the middle of a message: the server stops with 1, having answered
# what came whole.
cut = message({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {}})
cut += message({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})[:-5]
run = subprocess.run([exe, "--lsp"], input=cut, capture_output=True, timeout=30)
if run.returncode != 1:
    fail(f"status {run.returncode} when the input ends first, expected 1")
if [a.get("id") for a in answers(run.stdout)] != [1]:
    fail(f"answers before the cut: {run.stdout[:200]!r}")
sys.exit(1 if failed else 0)
PY
