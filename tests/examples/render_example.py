#!/usr/bin/env python3
"""Renders an example program's window offscreen and checks its controls.

    render_example.py EXECUTABLE EXAMPLE.vorn LAYOUT OUT.png

The example waits for events; the run adds a timer of its own that, once the window
is up, prints where each control of the layout file is and ends the run, so the
window it leaves is saved (VORNELIA_SNAPSHOT) to OUT.png. Each layout line is
`NAME X Y WIDTH HEIGHT`; the line `ウィンドウ - - WIDTH HEIGHT` is the picture's size.
The check fails when a control is elsewhere or of another size, when the picture has
another size, is one colour, or shows one colour where a control should be drawn.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

ENDING_TIMER = "タイマー99"


def read_layout(path):
    window, controls = None, []
    with open(path, encoding="utf-8") as file:
        for line in file:
            if not line.strip():
                continue
            name, x, y, width, height = line.split()
            if name == "ウィンドウ":
                window = (int(width), int(height))
            else:
                controls.append((name, int(x), int(y), int(width), int(height)))
    return window, controls


def wrapped_program(example, controls):
    shows = "".join(f"　　「{name} 」＆{name}の位置＆「 」＆{name}の大きさを表示\n"
                    for name, *_ in controls)
    return (f"{ENDING_TIMER}の時間は、300\n{example}\n"
            f"手順は　{ENDING_TIMER}が時間になった\n{shows}　　終了\n終わり\n")


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def decode_png(path):
    """(width, height, rows of pixel tuples) of an 8-bit, non-interlaced RGB(A) PNG."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"unexpected PNG format (depth {depth}, colour type {colour})")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upleft = previous[i - channels] if i >= channels else 0
            line[i] = (line[i] + (0, left, up, (left + up) // 2,
                                  paeth(left, up, upleft))[kind]) & 0xFF
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return width, height, rows


def colours_in(rows, x, y, width, height):
    return {pixel for row in rows[y:y + height] for pixel in row[x:x + width]}


def main():
    executable, example_path, layout_path, picture = map(os.path.abspath, sys.argv[1:5])
    window, controls = read_layout(layout_path)
    with open(example_path, encoding="utf-8") as file:
        example = file.read()
    problems = []
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "example.vorn")
        with open(source, "w", encoding="utf-8") as file:
            file.write(wrapped_program(example, controls))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VORNELIA_SNAPSHOT=picture,
                   XDG_CONFIG_HOME=os.path.join(work, ".config"),
                   XDG_DATA_HOME=os.path.join(work, ".local"))
        os.makedirs(os.path.dirname(picture), exist_ok=True)
        if os.path.exists(picture):
            os.remove(picture)
        done = subprocess.run([executable, "--console", source], cwd=work, env=env,
                              capture_output=True, timeout=60)
    stdout = done.stdout.decode("utf-8", "replace")
    stderr = done.stderr.decode("utf-8", "replace")
    expected = "".join(f"{name} {x}，{y} {w}，{h}\n" for name, x, y, w, h in controls)
    if done.returncode != 0 or stderr:
        problems.append(f"the run ended with status {done.returncode}:\n{stderr}")
    if stdout != expected:
        problems.append(f"controls expected:\n{expected}printed:\n{stdout}")
    if not os.path.exists(picture):
        problems.append("no picture was saved")
    else:
        width, height, rows = decode_png(picture)
        if window and (width, height) != window:
            problems.append(f"picture is {width}x{height}, the window {window[0]}x{window[1]}")
        if len(colours_in(rows, 0, 0, width, height)) < 2:
            problems.append("the picture is blank")
        for name, x, y, w, h in controls:
            if len(colours_in(rows, x, y, w, h)) < 2:
                problems.append(f"{name} is not drawn at {x},{y} ({w}x{h})")
    for problem in problems:
        print(f"{example_path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
