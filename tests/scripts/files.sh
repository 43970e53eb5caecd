#!/usr/bin/env bash
# Files and folders end to end, on a tree this script builds: lists, searches and
# attributes over names it knows, and the bytes that 保存 and 追加保存 write compared
# with the fixtures beside the programs. Every program runs on the fast paths and on
# the general path, each time on a fresh copy of the tree.
#   files.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
here="$2/scripts/files"
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

make_tree() {
    local tree=$1
    mkdir -p "$tree/data/sub/deep" "$tree/data/サブ" "$tree/out"
    printf 'A\r\n' > "$tree/data/a.txt"
    printf 'n,1\r\n' > "$tree/data/B.CSV"
    : > "$tree/data/x,y.txt"
    : > "$tree/data/.hidden"
    : > "$tree/data/readme"
    : > "$tree/data/日本語.txt"
    : > "$tree/data/7x.dat"
    printf 'sub b\r\n' > "$tree/data/sub/b.txt"
    : > "$tree/data/sub/deep/c"
    : > "$tree/data/サブ/い.txt"
    ln -s .. "$tree/data/sub/loop"
    chmod 0444 "$tree/data/readme"
    touch -d "2024-01-02 03:04:05" "$tree/data/a.txt"
    local f=$here/fixtures
    cp "$f/in.euc" "$f/in.jis" "$f/bom.txt" "$tree/"
    cp "$f/saved_euc.txt" "$tree/saved_euc_in.txt"
    cp "$f/saved_jis.txt" "$tree/saved_jis_in.txt"
    cp "$f/saved_plain.txt" "$tree/plain.txt"
    python3 -c 'import sys; open(sys.argv[1], "wb").write(b"b" * 40000)' "$tree/long.euc"
    python3 -c 'import sys; open(sys.argv[1], "wb").write(b"\x1b$B" + b"\x24\x22" * 40000)' "$tree/long.jis"
    cp "$f/lines.txt" "$tree/out/lines_replaced.txt"
    cp "$f/lines.txt" "$tree/out/lines_added.txt"
    cp "$f/bom.txt" "$tree/out/appended_utf8.txt"
    cp "$f/cp.txt" "$tree/out/appended_cp932.txt"
    printf 'old\r\n' > "$tree/out/target.txt"
    chmod 0640 "$tree/out/target.txt"
    ln -s target.txt "$tree/out/link.txt"
}

# run_program NAME MODE [ENV…]: runs NAME.vorn in a fresh tree and compares its stdout.
run_program() {
    local name=$1 mode=$2
    shift 2
    local tree="$work/$name-$mode"
    make_tree "$tree"
    cp "$here/$name.vorn" "$tree/"
    (cd "$tree" && env "$@" timeout 60 "$exe" --console "$name.vorn" > "$work/stdout" 2> "$work/stderr")
    local status=$?
    [ "$status" == 0 ] || fail "$name ($mode): exit status $status: $(head -c 400 "$work/stderr")"
    diff -u --label expected --label actual "$here/$name.out" "$work/stdout" ||
        fail "$name ($mode): stdout differs"
}

for mode in program general; do
    general=()
    [ "$mode" == general ] && general=(VORNELIA_GENERAL_PATH=1)
    for name in lists search read; do
        run_program "$name" "$mode" "${general[@]}"
    done
    run_program drives "$mode" "${general[@]}" "VORNELIA_DRIVES=D=$work/drives-$mode/data;E=/"

    run_program formats "$mode" "${general[@]}"
    out="$work/formats-$mode/out"
    for fixture in "$here"/fixtures/saved_* "$here"/fixtures/lines_* "$here"/fixtures/appended_*; do
        name=$(basename "$fixture")
        cmp "$fixture" "$out/$name" || fail "formats ($mode): $name differs from its fixture"
    done
    # Saved through the link: the link is still one, the file it names holds the text
    # and kept its mode; an unknown encoding writes nothing.
    [ -L "$out/link.txt" ] || fail "formats ($mode): the link was replaced"
    [ "$(cat "$out/target.txt")" == $'上書き\r' ] || [ "$(iconv -f cp932 -t utf-8 "$out/target.txt")" == $'上書き\r' ] ||
        fail "formats ($mode): the link's target does not hold the saved text"
    [ "$(stat -c %a "$out/target.txt")" == 640 ] || fail "formats ($mode): the mode was not kept"
    [ ! -e "$out/saved_other.txt" ] || fail "formats ($mode): an unknown encoding wrote a file"
done
exit $failed
