#!/usr/bin/env python3
"""Runs `vornelia --check` over every program the project ships and knows to be right.

    check_corpus.py EXECUTABLE SOURCE_DIR

The programs: tests/programs/**/*.vorn, examples/**/*.vorn and the `vorn` examples of
docs/guide/*.md. A correct program must get no warning at all. A program whose expected
standard error shows a fault of the script (a report "［N行目　…］" in its .err file or
its guide エラー block) may warn only on those lines: the checker is to find faults the
run reports, not to invent others. The faults some programs hold on purpose without a
report (deliberate_warnings.txt) must be found, each where the list says.
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "guide"))
import run_guide  # noqa: E402  (the guide's own reading of its examples)

FAULT_LINE = re.compile(r"［(\d+)行目")
WARNING = re.compile(r"^(.*):(\d+): 警告: (.*)$")


def fault_lines(stderr_text):
    return {int(n) for n in FAULT_LINE.findall(stderr_text or "")}


def check(exe, path):
    """The warnings as (line, message), and a problem text when the run itself failed."""
    result = subprocess.run([exe, "--check", path], capture_output=True, text=True, timeout=60)
    warnings = []
    for line in result.stdout.splitlines():
        match = WARNING.match(line)
        if not match or match.group(1) != path:
            return warnings, f"a line that is no warning: {line!r}"
        warnings.append((int(match.group(2)), match.group(3)))
    expected_status = 1 if warnings else 0
    if result.returncode != expected_status:
        return warnings, f"exit status {result.returncode}, expected {expected_status}"
    if result.stderr:
        return warnings, f"stderr: {result.stderr!r}"
    return warnings, None


def corpus(source):
    """(name, path or text, allowed lines) of every program."""
    for folder in ("tests/programs", "examples"):
        for root, _, files in os.walk(os.path.join(source, folder)):
            for name in sorted(files):
                if not name.endswith(".vorn"):
                    continue
                path = os.path.join(root, name)
                err = path[:-5] + ".err"
                allowed = set()
                if os.path.exists(err):
                    with open(err, encoding="utf-8", errors="replace") as f:
                        allowed = fault_lines(f.read())
                yield os.path.relpath(path, source), path, None, allowed
    guide = os.path.join(source, "docs", "guide")
    for page in sorted(os.listdir(guide)):
        if not page.endswith(".md"):
            continue
        found, _ = run_guide.examples(os.path.join(guide, page))
        for start, text, parts in found:
            allowed = fault_lines(parts.get("エラー"))
            yield f"docs/guide/{page}:{start}", None, text, allowed


def deliberate(source):
    """{(program, line): the beginning of its warning} from deliberate_warnings.txt."""
    listed = {}
    with open(os.path.join(os.path.dirname(__file__), "deliberate_warnings.txt"),
              encoding="utf-8") as f:
        for entry in f:
            if not entry.strip() or entry.startswith("#"):
                continue
            where, start, _why = entry.rstrip("\n").split("\t")
            program, line = where.rsplit(":", 1)
            listed[(program, int(line))] = start
    return listed


def main():
    exe, source = sys.argv[1], sys.argv[2]
    listed = deliberate(source)
    failures = 0
    count = 0
    with tempfile.TemporaryDirectory() as work:
        for name, path, text, allowed in corpus(source):
            if path is None:
                path = os.path.join(work, "example.vorn")
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            count += 1
            warnings, problem = check(exe, path)
            wrong = [w for w in warnings
                     if w[0] not in allowed and not w[1].startswith(listed.get((name, w[0]), "\0"))]
            missing = [(line, start) for (program, line), start in listed.items()
                       if program == name and not any(w[0] == line and w[1].startswith(start)
                                                      for w in warnings)]
            for line, start in missing:
                print(f"FAIL {name}: line {line}: no warning beginning {start}")
            failures += bool(missing)
            if problem or wrong:
                failures += 1
                print(f"FAIL {name}: {problem or ''}")
                for line, message in wrong:
                    print(f"  line {line}: {message}")
    seen = {name for name, *_ in corpus(source)}
    for program, line in listed:
        if program not in seen:
            print(f"FAIL deliberate_warnings.txt names {program}, which is no program")
            failures += 1
    if count == 0:
        print("no programs found")
        return 1
    print(f"{count} programs checked, {failures} with unexpected warnings")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
