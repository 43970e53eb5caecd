#!/usr/bin/env python3
"""Writes n_text_file_100mb.vorn, its python3 twin and their 100 MB data file into the
folder given as argument.

The program reads a CP932 text of 100 MB with 開け, saves it under another name with
保存 (one atomic write) and reads the copy back, printing the lengths; the twin does
the same with Python's own codec. Too large to keep in the repository, it is made anew
for each bench run.
"""
import sys
from pathlib import Path

NAME = "n_text_file_100mb"
TARGET_BYTES = 100 * 1000 * 1000
LINE = "日本語のテキスト行、番号つき 0123456789 ABCDEFGHIJ abcdefghij\r\n"

TWIN = '''\
from pathlib import Path

folder = Path(__file__).parent
text = (folder / "n_source.txt").read_bytes().decode("cp932")
print(len(text))
(folder / "n_copy_py.txt").write_bytes((text + "\\r\\n").encode("cp932"))
print(len((folder / "n_copy_py.txt").read_bytes().decode("cp932")))
'''


def main():
    folder = Path(sys.argv[1]).resolve()
    line = LINE.encode("cp932")
    with open(folder / "n_source.txt", "wb") as data:
        data.write(line * (TARGET_BYTES // len(line)))
    source = folder / "n_source.txt"
    copy = folder / "n_copy.txt"
    program = (
        f"Ａ＝開け（「{source}」）\n"
        "文字数（Ａ）を表示\n"
        f"Ａを「{copy}」へ保存\n"
        f"Ｂ＝開け（「{copy}」）\n"
        "文字数（Ｂ）を表示\n"
    )
    (folder / f"{NAME}.vorn").write_text(program, encoding="utf-8")
    (folder / f"{NAME}.py").write_text(TWIN, encoding="utf-8")


if __name__ == "__main__":
    main()
