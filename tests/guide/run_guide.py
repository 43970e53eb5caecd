#!/usr/bin/env python3
"""Runs every example of a guide page and compares what it printed.

    run_guide.py EXECUTABLE PAGE.md

An example is a fenced block with the info string `vorn` (the program), followed, with
only blank lines between, by an optional `入力` block (its standard input), a required
`出力` block (its exact standard output) and an optional `エラー` block (its exact
standard error; without one, standard error must be empty). The exit status may be 0
or 1 (1 when an error report was written); a start-up failure fails the example.

An example followed by a picture line `![…](images/NAME.png)` also renders the window
it left on screen (VORNELIA_SNAPSHOT): the picture on the page must exist and have the
rendered size. With VORNELIA_GUIDE_RENDER=1 the rendered picture replaces it.
"""
import difflib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(`{3,})\s*(\S*)\s*$")
FOLLOWERS = ("入力", "出力", "エラー")
PICTURE = re.compile(r"^!\[[^\]]*\]\((images/[^)\s]+\.png)\)\s*$")


def blocks(lines):
    """(info, text, first line number) of each fenced block, and the line after it."""
    i = 0
    while i < len(lines):
        match = FENCE.match(lines[i])
        if not match:
            i += 1
            continue
        fence, info, start = match.group(1), match.group(2), i + 1
        body = []
        i += 1
        while i < len(lines) and lines[i].rstrip() != fence:
            body.append(lines[i])
            i += 1
        yield info, "".join(body), start, i + 1
        i += 1


def examples(path):
    with open(path, encoding="utf-8") as page:
        lines = page.readlines()
    found = list(blocks(lines))
    problems = []
    result = []
    k = 0
    while k < len(found):
        info, text, start, end = found[k]
        k += 1
        if info in FOLLOWERS:
            problems.append(f"line {start}: a {info} block without a vorn block before it")
            continue
        if info != "vorn":
            continue
        parts = {}
        while k < len(found) and found[k][0] in FOLLOWERS:
            between = lines[end:found[k][2] - 1]
            if any(line.strip() for line in between):
                break
            name = found[k][0]
            # Each follower at most once and in its order; anything else ends the example.
            last = FOLLOWERS.index(list(parts)[-1]) if parts else -1
            if FOLLOWERS.index(name) <= last:
                break
            parts[name] = found[k][1]
            end = found[k][3]
            k += 1
        if "出力" not in parts:
            problems.append(f"line {start}: a vorn block without its 出力 block")
            continue
        rest = end
        while rest < len(lines) and not lines[rest].strip():
            rest += 1
        if rest < len(lines) and PICTURE.match(lines[rest]):
            parts["絵"] = PICTURE.match(lines[rest]).group(1)
        result.append((start, text, parts))
    return result, problems


def show_diff(label, expected, actual):
    diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                f"{label} (guide)", f"{label} (printed)")
    return "".join(line if line.endswith("\n") else line + "\n" for line in diff)


def run(executable, page, start, program, parts, work):
    source = os.path.join(work, "example.vorn")
    with open(source, "w", encoding="utf-8") as file:
        file.write(program)
    # Settings, the registry store and the system folder of an example are its own.
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
               XDG_CONFIG_HOME=os.path.join(work, ".config"),
               XDG_DATA_HOME=os.path.join(work, ".local"))
    env.pop("WINDIR", None)
    snapshot = os.path.join(work, "snapshot.png")
    if "絵" in parts:
        env["VORNELIA_SNAPSHOT"] = snapshot
    try:
        done = subprocess.run([executable, "--console", source], cwd=work, env=env,
                              input=parts.get("入力", "").encode(), capture_output=True,
                              timeout=30)
    except subprocess.TimeoutExpired:
        return f"{page}:{start}: the example did not end within 30 seconds\n"
    report = ""
    stdout = done.stdout.decode("utf-8", "replace")
    stderr = done.stderr.decode("utf-8", "replace")
    if stdout != parts["出力"]:
        report += show_diff("stdout", parts["出力"], stdout)
    if stderr != parts.get("エラー", ""):
        report += show_diff("stderr", parts.get("エラー", ""), stderr)
    if done.returncode not in (0, 1):
        report += f"exit status {done.returncode}\n"
    if "絵" in parts:
        report += check_picture(snapshot, os.path.join(os.path.dirname(page), parts["絵"]))
    if report:
        report = f"{page}:{start}: the example differs\n{program}{report}"
    return report


def png_size(path):
    with open(path, "rb") as file:
        head = file.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def check_picture(rendered, shown):
    """The page's picture against the one the example rendered (sizes: fonts differ)."""
    if not os.path.exists(rendered) or png_size(rendered) is None:
        return "the example rendered no picture\n"
    if os.environ.get("VORNELIA_GUIDE_RENDER") == "1":
        os.makedirs(os.path.dirname(shown), exist_ok=True)
        shutil.copyfile(rendered, shown)
        return ""
    if not os.path.exists(shown):
        return f"{shown} is missing (VORNELIA_GUIDE_RENDER=1 renders it)\n"
    if png_size(shown) != png_size(rendered):
        return f"{shown} is {png_size(shown)}, the window renders {png_size(rendered)}\n"
    return ""


def main():
    executable, page = os.path.abspath(sys.argv[1]), sys.argv[2]
    found, problems = examples(page)
    failures = [f"{page}: {problem}\n" for problem in problems]
    for start, program, parts in found:
        with tempfile.TemporaryDirectory() as work:
            report = run(executable, page, start, program, parts, work)
        if report:
            failures.append(report)
    for failure in failures:
        sys.stdout.write(failure + "\n")
    print(f"{page}: {len(found)} examples, {len(failures)} failed")
    if not found and not problems:
        print(f"{page}: no examples")
    return 1 if failures or not found else 0


if __name__ == "__main__":
    sys.exit(main())
