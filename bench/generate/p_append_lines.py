#!/usr/bin/env python3
"""Writes p_append_20k.vorn and p_append_40k.vorn and their python3 twins into the
folder given as argument.

The program starts a log file with 保存 and adds 20,000 (40,000) lines to it with
追加保存, one statement a line, as a logging loop does, and prints the length of the
file read back; the twin opens the file for appending, writes and closes it for every
line. Both stay linear: each line costs
its own bytes, not the file's, so the larger program takes about twice as long (the
summary of bench/run shows the growth).
"""
import sys
from pathlib import Path

SIZES = {"p_append_20k": 20000, "p_append_40k": 40000}

TWIN = '''\
from pathlib import Path

log = Path(__file__).with_suffix(".log")
log.write_bytes("最初の行\\r\\n".encode("cp932"))
for i in range(1, %d + 1):
    with open(log, "ab") as file:
        file.write(("記録の行 %%d\\r\\n" %% i).encode("cp932"))
print(len(log.read_bytes().decode("cp932")))
'''


def main():
    folder = Path(sys.argv[1]).resolve()
    for name, lines in SIZES.items():
        # Every run starts the log anew, so each one appends to the same file size.
        log = folder / f"{name}.txt"
        program = (
            f"Ｌ＝「{log}」\n"
            "「最初の行」をＬへ保存\n"
            f"Ｉに1から{lines}まで繰り返\n"
            "　「記録の行 ［Ｉ］」をＬへ追加保存\n"
            "繰り返し終わり\n"
            "文字数（開け（Ｌ））を表示\n"
        )
        (folder / f"{name}.vorn").write_text(program, encoding="utf-8")
        (folder / f"{name}.py").write_text(TWIN % lines, encoding="utf-8")


if __name__ == "__main__":
    main()
