#!/usr/bin/env python3
"""Writes j_long_line_20mb.vorn and its python3 twin into the folder given as argument.

The program's second line is 20 MB (UTF-8) of short sentences joined by "。",
each an assignment of a sum, so it measures the sentence split of one long line rather
than the work of the sentences; the third is one sentence of 900,000 characters
whose particles, separators and operators all sit inside 「」, for the scans of a
single huge statement. Too large to keep in the repository, it is made anew for each
bench run.
"""
import sys
from pathlib import Path

NAME = "j_long_line_20mb"
LINE_BYTES = 20 * 1000 * 1000
SENTENCES = ("Ａ＝Ａ＋１", "Ｂ＝Ｂ＋２")
HUGE_SENTENCE = "Ｓ＝「" + "をへには、で＝,+" * 100000 + "」"

TWIN = '''\
from pathlib import Path

DIGITS = str.maketrans("０１２３４５６７８９", "0123456789")
values = {}


def value(text):
    text = text.strip(" \\u3000")
    if "＋" in text:
        left, right = text.split("＋", 1)
        return value(left) + value(right)
    if text in values:
        return values[text]
    return int(text.translate(DIGITS))


for line in Path(__file__).with_suffix(".vorn").read_text(encoding="utf-8").splitlines():
    for sentence in line.split("。"):
        sentence = sentence.strip(" \\u3000")
        if sentence.startswith("Ｓ＝「"):
            values["Ｓ"] = sentence[len("Ｓ＝「") : -1]
        elif "＝" in sentence:
            name, expression = sentence.split("＝", 1)
            values[name] = value(expression)
        elif sentence == "文字数（Ｓ）を表示":
            print(len(values["Ｓ"]))
        elif sentence.endswith("を表示"):
            print(value(sentence[: -len("を表示")]))
'''


def main():
    folder = Path(sys.argv[1])
    pair = "。".join(SENTENCES) + "。"
    repeats = LINE_BYTES // len(pair.encode("utf-8"))
    line = (pair * repeats).rstrip("。")
    program = f"Ａ＝０。Ｂ＝０\n{line}\n{HUGE_SENTENCE}\nＡを表示。Ｂを表示。文字数（Ｓ）を表示\n"
    (folder / f"{NAME}.vorn").write_text(program, encoding="utf-8")
    (folder / f"{NAME}.py").write_text(TWIN, encoding="utf-8")


if __name__ == "__main__":
    main()
