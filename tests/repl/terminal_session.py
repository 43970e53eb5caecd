#!/usr/bin/env python3
"""The interactive mode on a terminal: prompts, line editing and the history (also in
a second session), Ctrl-C dropping an unfinished block and stopping a running loop,
Ctrl-D ending the session.

    terminal_session.py EXECUTABLE WORK_FOLDER
"""
import os
import pty
import re
import select
import sys
import time

UP = b"\x1b[A"
INTERRUPT = b"\x03"
END = b"\x04"
PROMPT = "vorn> "
CONTINUATION = "   .. "


class Session:
    def __init__(self, exe, history):
        env = dict(os.environ, VORNELIA_HISTORY=history, TERM="vt100",
                   QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(exe, [exe, "--repl"], env)
        self.seen = ""

    def send(self, data):
        os.write(self.fd, data if isinstance(data, bytes) else data.encode())

    def line(self, text):
        self.send(text.encode() + b"\r")

    def expect(self, pattern, what):
        """Reads until `pattern` (a regular expression) appears in what came since the
        last match; the deadline only keeps a broken session from hanging the test."""
        deadline = time.monotonic() + 20
        while True:
            match = re.search(pattern, self.seen)
            if match:
                self.seen = self.seen[match.end():]
                return
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{what}: no {pattern!r} in {self.seen!r}")
            ready, _, _ = select.select([self.fd], [], [], left)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                chunk = b""
            if not chunk:
                raise AssertionError(f"{what}: the session ended; it showed {self.seen!r}")
            self.seen += chunk.decode("utf-8", "replace")

    def prompt(self, what):
        self.expect(re.escape(PROMPT), what)

    def finish(self):
        self.send(END)
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def output(text):
    """A line the program printed (not the echo of a typed one)."""
    return r"(?m)^" + re.escape(text) + r"\r?$"


def main():
    exe, work = sys.argv[1], sys.argv[2]
    history = os.path.join(work, "history")

    s = Session(exe, history)
    s.expect(r"Vornelia 0\.88\.\d+", "banner")
    s.prompt("first prompt")
    s.line("Ａ＝5")
    s.prompt("after an assignment")
    s.line("Ａを表示")
    s.expect(output("5"), "a variable kept from the line before")
    s.prompt("after a display")

    # The line before comes back with the up arrow.
    s.line("Ｂ＝「recalled」")
    s.prompt("after a second assignment")
    s.line("Ｂを表示")
    s.expect(output("recalled"), "display")
    s.prompt("before recalling")
    s.send(UP + b"\r")
    s.expect(output("recalled"), "the recalled line ran again")
    s.prompt("after the recalled line")

    # Editing: the line is typed from its end, then its start is put in front (Ctrl-A).
    s.send("を表示".encode() + b"\x01" + "「edited」".encode() + b"\r")
    s.expect(output("edited"), "a line edited before it was entered")
    s.prompt("after the edited line")

    # A block asks for more lines; Ctrl-C drops it, and the next line runs on its own.
    s.line("もし　Ａ＝5　なら")
    s.expect(re.escape(CONTINUATION), "the prompt inside a block")
    s.line("　　「never」を表示")
    s.expect(re.escape(CONTINUATION), "the prompt inside a block")
    s.send(INTERRUPT)
    s.prompt("after dropping the block")
    s.line("「fresh」を表示")
    s.expect(output("fresh"), "a line after the dropped block")
    s.prompt("after the fresh line")
    if re.search(output("never"), s.seen):
        raise AssertionError("the dropped block ran")

    # Ctrl-C stops a loop that would run for ever; the session goes on in its state.
    # The interrupt goes once the loop says it runs.
    s.line("Ｎ＝0")
    s.prompt("after setting the counter")
    s.line("永遠に繰り返")
    s.line("　　Ｎ＝Ｎ＋1")
    s.line("　　もし　Ｎ＝3　なら　「running」を表示")
    s.line("　　休憩")
    s.line("繰り返し終わり")
    s.expect(output("running"), "the loop runs")
    s.send(INTERRUPT)
    s.prompt("after stopping the loop")
    s.line("「after stop」を表示")
    s.expect(output("after stop"), "a line after the stopped loop")
    s.prompt("before the end")
    status = s.finish()
    if status != 0:
        raise AssertionError(f"Ctrl-D ended the session with status {status}")

    # A new session reads the history the first one left.
    s = Session(exe, history)
    s.prompt("second session")
    s.send(UP + b"\r")
    s.expect(output("after stop"), "the last line of the first session, recalled")
    s.prompt("after the recalled line")
    status = s.finish()
    if status != 0:
        raise AssertionError(f"the second session ended with status {status}")
    print("terminal session: ok")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
