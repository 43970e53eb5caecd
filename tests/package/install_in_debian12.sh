#!/usr/bin/env bash
# Builds the Debian package and installs it into a clean Debian 12 root made with
# debootstrap in a folder of its own, never into the machine that runs the test; there it
# runs a program, the interactive mode and the edit helper's usage, checks that the
# desktop knows .vorn files, removes the package and checks that they are gone again.
# Needs root (debootstrap, chroot) and the network (the Debian mirror), so it is not part
# of `ctest`; status 77 when it cannot run here.
#   tests/package/install_in_debian12.sh [--keep] [BUILD_DIR]
# BUILD_DIR is build/ of the source tree unless told. MIRROR chooses the Debian mirror
# (http://deb.debian.org/debian); VORNELIA_DEBOOTSTRAP_CACHE keeps the downloaded
# packages of the root between runs. --keep leaves the root behind and says where.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
keep=0
if [ "${1:-}" == "--keep" ]; then
    keep=1
    shift
fi
build=$(realpath -m "${1:-$source_dir/build}")
mirror=${MIRROR:-http://deb.debian.org/debian}

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root (debootstrap and chroot)"
command -v debootstrap >/dev/null || skip "needs debootstrap (apt-get install debootstrap)"
command -v cpack >/dev/null || skip "needs cpack"

echo "== building the package in $build"
[ -f "$build/CMakeCache.txt" ] || cmake --preset default -S "$source_dir" >/dev/null
cmake --build "$build" -j4 --target vornelia_exe
(cd "$build" && rm -f vornelia_*.deb && cpack -G DEB >/dev/null)
package=$(ls "$build"/vornelia_*.deb)
echo "   $package"

root=$(mktemp -d /var/tmp/vornelia-debian12.XXXXXX)
mounted=()
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    local status=$?
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
    done
    if [ "$keep" == 1 ]; then
        echo "the root stays in $root"
    else
        rm -rf --one-file-system "$root"
    fi
    exit "$status"
}
trap cleanup EXIT

echo "== debootstrap bookworm into $root"
cache=()
if [ -n "${VORNELIA_DEBOOTSTRAP_CACHE:-}" ]; then
    mkdir -p "$VORNELIA_DEBOOTSTRAP_CACHE"
    cache=(--cache-dir="$(realpath "$VORNELIA_DEBOOTSTRAP_CACHE")")
fi
debootstrap --variant=minbase "${cache[@]}" bookworm "$root" "$mirror" >"$root.log" 2>&1 || {
    tail -20 "$root.log"
    rm -f "$root.log"
    echo "FAIL: debootstrap"
    exit 1
}
rm -f "$root.log"
mount -t proc proc "$root/proc" && mounted+=("$root/proc")
mount --bind /dev "$root/dev" && mounted+=("$root/dev")
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$package" "$root/tmp/"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
# expect WHAT EXPECTED COMMAND…: the command's stdout must be EXPECTED.
expect() {
    local what=$1 expected=$2 actual
    shift 2
    actual=$(in_root "$@" 2>&1) || true
    if [ "$actual" == "$expected" ]; then echo "ok: $what"; else fail "$what: '$actual'"; fi
}

echo "== apt-get install ./$(basename "$package")"
in_root apt-get update -qq
in_root apt-get install -y -qq "/tmp/$(basename "$package")" >/dev/null ||
    { echo "FAIL: the package does not install"; exit 1; }

# shellcheck disable=SC2016 # the format is dpkg's, not the shell's
expect "installed" "install ok installed" dpkg-query -W -f='${Status}' vornelia
expect "on the PATH" "/usr/bin/vornelia" sh -c 'command -v vornelia'
expect "a program runs" "$(printf 'こんにちは、Vorneliaへようこそ！\n１２＋３０は42です')" \
    sh -c 'cd /tmp && vornelia --console /usr/share/doc/vornelia/examples/hello.vorn'
expect "the interactive mode runs" "6" \
    sh -c "printf 'Ａ＝２\nＡ＊３を表示\n' | vornelia --repl"
expect "the edit helper says its usage" "usage: vornelia-edit FILE …" sh -c 'vornelia-edit 2>&1'
expect "the MIME database knows *.vorn" "text/x-vornelia:*.vorn" \
    sh -c 'cut -d: -f2- /usr/share/mime/globs2 | grep -x "text/x-vornelia:\*.vorn"'
expect "the desktop opens .vorn files with vornelia" "vornelia.desktop" \
    xdg-mime query default text/x-vornelia
expect "the icon is in the theme" "/usr/share/icons/hicolor/scalable/apps/vornelia.svg" \
    sh -c 'ls /usr/share/icons/hicolor/scalable/apps/vornelia.svg'

echo "== apt-get remove vornelia"
in_root apt-get remove -y -qq vornelia >/dev/null || fail "the package does not remove"
expect "the program is gone" "" sh -c 'command -v vornelia || true'
expect "the MIME type is gone" "0" sh -c 'grep -c "x-vornelia" /usr/share/mime/globs2 || true'

[ "$failed" == 0 ] && echo "PASS: the package installs into a clean Debian 12 and works there"
exit $failed
