#!/usr/bin/env bash
# `cmake --install` into a folder of its own: the executable runs from there and carries
# no path of the build; the desktop entry, the MIME type and the icons are where the
# desktop looks, the caches know .vorn files; the edit action finds an editor the ways
# it should (with stand-ins for the desktop's tools).
#   install_tree.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
build=$(dirname "$(dirname "$exe")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
prefix=$work/prefix
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

for file in bin/vornelia bin/vornelia-edit share/applications/vornelia.desktop \
    share/mime/packages/vornelia.xml share/icons/hicolor/scalable/apps/vornelia.svg \
    share/icons/hicolor/scalable/mimetypes/text-x-vornelia.svg share/doc/vornelia/README.md \
    share/doc/vornelia/examples/hello.vorn share/doc/vornelia/guide/README.md; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
[ -x "$prefix/bin/vornelia-edit" ] || fail "vornelia-edit is not executable"

# The installed program runs as the built one does.
hello=$prefix/share/doc/vornelia/examples/hello.vorn
expected=$(timeout 30 "$exe" --console "$hello" 2>&1)
actual=$(timeout 30 "$prefix/bin/vornelia" --console "$hello" 2>&1)
{ [ -n "$expected" ] && [ "$actual" == "$expected" ]; } || fail "installed run printed '$actual'"
if command -v readelf >/dev/null; then
    readelf -d "$prefix/bin/vornelia" | grep -qF "$build" && fail "the executable names the build tree"
fi

desktop=$prefix/share/applications/vornelia.desktop
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop entry: desktop-file-validate"
fi
grep -qx 'Exec=vornelia %f' "$desktop" || fail "the entry does not run the file"
grep -qx 'MimeType=text/x-vornelia;' "$desktop" || fail "the entry does not take .vorn files"
grep -qx 'Exec=vornelia-edit %f' "$desktop" || fail "the entry has no edit action"
if command -v xmllint >/dev/null; then
    for xml in share/mime/packages/vornelia.xml share/icons/hicolor/scalable/apps/vornelia.svg; do
        xmllint --noout "$prefix/$xml" || fail "$xml is not well-formed"
    done
fi
# The icon renders at the sizes a desktop asks for: the size asked, a drawn centre and
# more than one colour (a broken drawing comes out empty or in one flat colour).
if command -v rsvg-convert >/dev/null; then
    for size in 48 256; do
        png=$work/icon-$size.png
        if ! rsvg-convert -w $size -h $size "$prefix/share/icons/hicolor/scalable/apps/vornelia.svg" \
            -o "$png"; then
            fail "the icon does not render at $size px"
            continue
        fi
        python3 - "$png" $size <<'PYTHON' || fail "the icon at $size px: see above"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
size = int(sys.argv[2])
width, height, depth, kind = struct.unpack(">IIBB", data[16:26])
if (width, height, depth, kind) != (size, size, 8, 6):
    sys.exit(f"{width}x{height}, depth {depth}, colour type {kind}")
raw, at = b"", 8
while at < len(data):
    length, chunk = struct.unpack(">I4s", data[at:at + 8])
    if chunk == b"IDAT":
        raw += data[at + 8:at + 8 + length]
    at += 12 + length
raw = zlib.decompress(raw)
stride, rows, previous = width * 4, [], bytearray(width * 4)
for y in range(height):
    line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
    kind, row = line[0], bytearray(line[1:])
    for x in range(stride):
        a = row[x - 4] if x >= 4 else 0
        b = previous[x]
        c = previous[x - 4] if x >= 4 else 0
        if kind == 1: row[x] = (row[x] + a) & 255
        elif kind == 2: row[x] = (row[x] + b) & 255
        elif kind == 3: row[x] = (row[x] + (a + b) // 2) & 255
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(row)
    previous = row
centre = rows[size // 2][size // 2 * 4:size // 2 * 4 + 4]
colours = {bytes(row[x:x + 4]) for row in rows for x in range(0, stride, 4) if row[x + 3] == 255}
if centre[3] != 255:
    sys.exit("the centre is not drawn")
if len(colours) < 3:
    sys.exit(f"only {len(colours)} opaque colours")
PYTHON
    done
fi

# The caches were brought up to date by the install (where their tools exist).
if command -v update-mime-database >/dev/null; then
    grep -qx 'text/x-vornelia:\*.vorn' <(cut -d: -f2- "$prefix/share/mime/globs2") ||
        fail "the MIME database does not know *.vorn"
    grep -qx 'text/x-vornelia text/plain' "$prefix/share/mime/subclasses" ||
        fail ".vorn files are not plain text to the MIME database"
fi
if command -v update-desktop-database >/dev/null; then
    grep -qx 'text/x-vornelia=vornelia.desktop;' "$prefix/share/applications/mimeinfo.cache" ||
        fail "the desktop database does not open .vorn files with the entry"
fi

# The edit action, with stand-ins for the desktop's tools: each records how it was
# called. PATH holds only them, so nothing of the machine answers instead.
fake=$work/fake
mkdir -p "$fake" "$work/data/applications"
program=$work/prog.vorn
: >"$program"
stand_in() {
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$1" "$work/calls" >"$fake/$1"
    chmod +x "$fake/$1"
}
default_text_app() {
    printf '#!/bin/sh\n[ "$*" = "query default text/plain" ] && echo %s\n' "$1" >"$fake/xdg-mime"
    chmod +x "$fake/xdg-mime"
}
: >"$work/data/applications/editor.desktop"
edit() {
    rm -f "$work/calls"
    (cd "$work" && env -i PATH="$fake" HOME="$work" XDG_DATA_HOME="$work/data" "$@" \
        "$prefix/bin/vornelia-edit" "$program" </dev/null >/dev/null 2>"$work/edit.err")
    status=$?
    calls=$(cat "$work/calls" 2>/dev/null)
}
# name | tools | default text app | environment | expected call
cases=(
    "desktop app|gtk-launch gio|editor.desktop||gtk-launch editor.desktop $program"
    "desktop app through gio|gio|editor.desktop||gio launch $work/data/applications/editor.desktop $program"
    "never the runner itself|gtk-launch x-terminal-emulator|vornelia.desktop|VISUAL=ed -w|x-terminal-emulator -e ed -w $program"
    "EDITOR in a terminal window|x-terminal-emulator||EDITOR=nano|x-terminal-emulator -e nano $program"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name tools app environment call <<<"$entry"
    rm -f "$fake"/*
    for tool in $tools; do stand_in "$tool"; done
    default_text_app "$app"
    if [ -n "$environment" ]; then edit "$environment"; else edit; fi
    [ "$status" == 0 ] || fail "edit, $name: status $status ($(cat "$work/edit.err"))"
    [ "$calls" == "$call" ] || fail "edit, $name: called '$calls', expected '$call'"
done
# On a terminal the terminal's editor comes first, whatever the desktop would choose.
# (The interpreter itself, not a wrapper that needs a PATH.)
python=$(python3 -c 'import sys; print(sys.executable)')
on_terminal=$(cd "$work" && env -i PATH="$fake" VISUAL="/bin/echo visual:" "$python" -c '
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
out = b""
while True:
    try:
        chunk = os.read(fd, 1024)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
os.waitpid(pid, 0)
sys.stdout.write(out.decode().strip())
' "$prefix/bin/vornelia-edit" "$program")
[ "$on_terminal" == "visual: $program" ] || fail "edit on a terminal printed '$on_terminal'"

rm -f "$fake"/*
default_text_app ""
edit
[ "$status" == 1 ] || fail "edit with no editor anywhere: status $status"
grep -q "no editor found" "$work/edit.err" || fail "edit with no editor: '$(cat "$work/edit.err")'"
env -i PATH="$fake" "$prefix/bin/vornelia-edit" </dev/null 2>/dev/null
[ $? == 2 ] || fail "edit without a file: not the usage status 2"
exit $failed
