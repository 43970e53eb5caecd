#!/usr/bin/env python3
"""Writes n_sort_numbers_1m.vorn and n_sort_names_1m.vorn, with their python3 twins,
into the folder given as argument.

Each program holds a list of 1,000,000 entries in one assignment (random numbers, many of
them equal; random words of letters, many of them equal), sorts it with 並び替え (by
小さい順 and by 名前順) and shows the length and the first entries of the result. The
twins read the same list from the program text, sort it and show the same.
"""
import random
import sys
from pathlib import Path

COUNT = 1_000_000

TWIN = '''\
from pathlib import Path

text = Path(__file__).with_suffix(".vorn").read_text(encoding="utf-8")
start = text.index("「") + 1
entries = text[start : text.index("」", start)].split(",")
entries.sort(key={key})
joined = ",".join(entries)
print(len(joined))
print(joined[:40])
'''


def write(folder, name, entries, order, key):
    program = (f"Ｌは、「{','.join(entries)}」\n"
               f"Ｌを{order}に並び替え\n"
               "文字数（Ｌ）を表示\n"
               "左（Ｌ，40）を表示\n")
    (folder / f"{name}.vorn").write_text(program, encoding="utf-8")
    (folder / f"{name}.py").write_text(TWIN.format(key=key), encoding="utf-8")


def main():
    folder = Path(sys.argv[1])
    rng = random.Random(1000000)
    numbers = [str(rng.randint(-500000, 500000)) for _ in range(COUNT)]
    write(folder, "n_sort_numbers_1m", numbers, "小さい順", "float")
    letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
    words = ["".join(rng.choice(letters) for _ in range(rng.randint(1, 4))) for _ in range(COUNT)]
    write(folder, "n_sort_names_1m", words, "名前順", "None")


if __name__ == "__main__":
    main()
