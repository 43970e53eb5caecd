#!/usr/bin/env python3
"""Writes the TextMate grammar of .vorn files from the keyword dictionaries.

    make_grammar.py SOURCE_DIR [OUTPUT]

The command, function, setting and constant words come from resources/101, 102, 103
and 205 (Shift_JIS), so the grammar names exactly the words the runtime knows; the
output is editors/vorn.tmLanguage.json unless another file is given. The test
tests/scripts/grammar.sh checks that the committed grammar is what this writes.
"""
import json
import os
import re
import sys


def words(source, number):
    """The keys of a dictionary whose number is not negative, longest first."""
    with open(os.path.join(source, "resources", f"{number}.txt"), "rb") as f:
        text = f.read().decode("cp932")
    found = set()
    for line in text.splitlines():
        key, equals, value = line.partition("=")
        if equals and key and not value.startswith("-"):
            found.add(key)
    return sorted(found, key=lambda w: (-len(w), w))


def alternation(items):
    return "(?:" + "|".join(re.escape(w) for w in items) + ")"


CONTROL = ["繰り返し終わり", "もし終わり", "他でもし", "でないなら", "他なら", "もし", "なら",
           "繰り返", "くりかえ", "ぬける", "抜ける", "飛べ", "終了", "終わり", "おわり", "永遠"]
OPERATORS = "＋－＊×／÷＾％￥＆＝＜＞+\\-*/^%\\\\&=<>"


def grammar(source):
    control = set(CONTROL)
    commands = [w for w in words(source, 101) if w not in control]
    functions = words(source, 102)
    settings = words(source, 103)
    constants = words(source, 205)
    return {
        "$schema": "https://raw.githubusercontent.com/martinring/tmlanguage/master/tmlanguage.json",
        "name": "Vornelia",
        "scopeName": "source.vorn",
        "fileTypes": ["vorn"],
        "patterns": [
            {"include": "#procedure"},
            {"include": "#label"},
            {"include": "#string"},
            {"include": "#comment"},
            {"include": "#kind"},
            {"include": "#control"},
            {"include": "#command"},
            {"include": "#function"},
            {"include": "#setting"},
            {"include": "#constant"},
            {"include": "#number"},
            {"include": "#operator"},
            {"include": "#particle"},
        ],
        "repository": {
            "procedure": {
                "match": "^[ 　]*(手順は)[ 　]+([^（(\\r\\n]+)",
                "captures": {"1": {"name": "storage.type.function.vorn"},
                             "2": {"name": "entity.name.function.vorn"}},
            },
            "label": {"match": "^[ 　]*[^ 　\\r\\n「」]+：[ 　]*$", "name": "entity.name.label.vorn"},
            "string": {
                "begin": "「", "end": "」", "name": "string.quoted.other.vorn",
                "patterns": [{"include": "#interpolation"}, {"include": "#string"}],
            },
            "interpolation": {
                "begin": "［", "end": "］", "name": "meta.interpolation.vorn",
                "beginCaptures": {"0": {"name": "punctuation.section.interpolation.begin.vorn"}},
                "endCaptures": {"0": {"name": "punctuation.section.interpolation.end.vorn"}},
                "patterns": [{"include": "#function"}, {"include": "#number"},
                             {"include": "#operator"},
                             {"match": "[^］＋－＊×／÷＾％￥＆（）()、，,]+",
                              "name": "variable.other.vorn"}],
            },
            "comment": {"match": "[’'].*$", "name": "comment.line.vorn"},
            "kind": {"match": "\"[^\"\\r\\n]*\"", "name": "string.regexp.vorn"},
            "control": {"match": alternation(CONTROL), "name": "keyword.control.vorn"},
            "command": {"match": alternation(commands), "name": "keyword.other.command.vorn"},
            "function": {"match": alternation(functions), "name": "support.function.vorn"},
            "setting": {"match": alternation(settings), "name": "support.variable.setting.vorn"},
            "constant": {"match": alternation(constants), "name": "constant.language.vorn"},
            "number": {"match": "[0-9０-９]+(?:[.．][0-9０-９]+)?", "name": "constant.numeric.vorn"},
            "operator": {"match": "[" + OPERATORS + "]", "name": "keyword.operator.vorn"},
            "particle": {"match": "(?:として|から|まで|を|へ|に|で|と|は)", "name": "keyword.other.particle.vorn"},
        },
    }


def main():
    source = sys.argv[1]
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(source, "editors", "vorn.tmLanguage.json")
    with open(output, "w", encoding="utf-8") as f:
        json.dump(grammar(source), f, ensure_ascii=False, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
