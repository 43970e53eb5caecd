#!/usr/bin/env python3
"""Writes o_list_10000_files.vorn, its python3 twin and a folder of 10,000 empty files
into the folder given as argument.

The program lists the folder with a pattern of two parts (ファイル一覧 with
"*.txt;f1*"), ten times, and prints the length of the last list; the twin lists, sorts
by name without regard to case and matches the same patterns in lower case with
fnmatchcase, as the language's rules have it.
"""
import sys
from pathlib import Path

NAME = "o_list_10000_files"
FILES = 10000
ROUNDS = 10

TWIN = '''\
import fnmatch
import os
from pathlib import Path

folder = Path(__file__).parent / "o_files"
patterns = "*.txt;f1*".lower().split(";")
for _ in range(%d):
    names = sorted(os.listdir(folder), key=lambda n: (n.lower(), n))
    taken = []
    for name in names:
        if (folder / name).is_dir():
            continue
        lower = name.lower()
        for pattern in patterns:
            if fnmatch.fnmatchcase(lower, pattern):
                taken.append(name)
    text = ",".join(taken)
print(len(text))
''' % ROUNDS


def main():
    folder = Path(sys.argv[1]).resolve()
    files = folder / "o_files"
    files.mkdir(exist_ok=True)
    for i in range(FILES):
        extension = "TXT" if i % 3 == 0 else ("txt" if i % 3 == 1 else "dat")
        (files / f"F{i:05d}.{extension}").touch()
    program = (
        f"{ROUNDS}回繰り返\n"
        f"　Ａ＝ファイル一覧（「{files}/*.txt;f1*」）\n"
        "繰り返し終わり\n"
        "文字数（Ａ）を表示\n"
    )
    (folder / f"{NAME}.vorn").write_text(program, encoding="utf-8")
    (folder / f"{NAME}.py").write_text(TWIN, encoding="utf-8")


if __name__ == "__main__":
    main()
