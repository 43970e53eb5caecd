#!/usr/bin/env bash
# The TextMate grammar of .vorn files: it is what editors/make_grammar.py writes from the
# dictionaries today, it is valid JSON, its patterns compile, and they take a sample
# program apart as an editor would show it.
#   grammar.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
source_dir=$(cd "$2/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$source_dir/editors/make_grammar.py" "$source_dir" "$work/vorn.tmLanguage.json" || exit 1
if ! diff -q "$source_dir/editors/vorn.tmLanguage.json" "$work/vorn.tmLanguage.json" >/dev/null; then
    echo "FAIL: editors/vorn.tmLanguage.json is not what make_grammar.py writes; run it again"
    exit 1
fi
python3 - "$source_dir/editors/vorn.tmLanguage.json" <<'PY'
import json, re, sys

grammar = json.load(open(sys.argv[1], encoding="utf-8"))
failed = False
def fail(text):
    global failed
    failed = True
    print("FAIL:", text)

rules = grammar["repository"]
patterns = {}
for name, rule in rules.items():
    for key in ("match", "begin", "end"):
        if key in rule:
            try:
                patterns[(name, key)] = re.compile(rule[key])
            except re.error as error:
                fail(f"{name}.{key} does not compile: {error}")
    for inner in rule.get("patterns", []):
        if "include" in inner and inner["include"].lstrip("#") not in rules:
            fail(f"{name} includes {inner['include']}, which is not in the repository")
for top in grammar["patterns"]:
    if top["include"].lstrip("#") not in rules:
        fail(f"the grammar includes {top['include']}, which is not in the repository")

def matches(name, text, whole=None):
    found = patterns[(name, "match")].search(text)
    if not found:
        fail(f"{name} does not match {text!r}")
    elif whole is not None and found.group(0) != whole:
        fail(f"{name} matches {found.group(0)!r} in {text!r}, expected {whole!r}")
    return found

head = matches("procedure", "手順は　二倍（［数］を）")
if head and head.group(2) != "二倍":
    fail(f"the procedure's name is {head.group(2)!r}")
matches("label", "開始：", "開始：")
if patterns[("label", "match")].search("「x：」を表示"):
    fail("a quoted text ending in ： is taken for a label")
matches("control", "繰り返し終わり", "繰り返し終わり")
matches("command", "「x」を表示", "表示")
matches("function", "文字数（Ａ）", "文字数")
matches("setting", "エラーは　続ける", "エラー")
matches("constant", "はい", "はい")
matches("number", "Ａ＝１２．５", "１２．５")
matches("comment", "Ａ＝1 ' note", "' note")

# The editor package around the grammar names it and its language as they are.
import os
folder = os.path.dirname(sys.argv[1])
package = json.load(open(os.path.join(folder, "package.json"), encoding="utf-8"))
language = package["contributes"]["languages"][0]
if ".vorn" not in language["extensions"]:
    fail("package.json does not claim .vorn files")
json.load(open(os.path.join(folder, language["configuration"]), encoding="utf-8"))
for entry in package["contributes"]["grammars"]:
    if entry["scopeName"] != grammar["scopeName"] or entry["language"] != language["id"]:
        fail(f"package.json names the grammar {entry}")
    if not os.path.exists(os.path.join(folder, entry["path"])):
        fail(f"package.json points to {entry['path']}, which is not there")
sys.exit(1 if failed else 0)
PY
