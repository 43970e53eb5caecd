#!/usr/bin/env bash
# Hostile programs end with messages or silence, never with a crash or a hang:
# random bytes, unbalanced brackets, a 100,000-character line, deep nesting. The exit
# status is 0, or 1 when the program's errors were reported.
#   robustness.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, sys
d = sys.argv[1]
rnd = random.Random(20261220)
def put(name, text=None, data=None):
    with open(f"{d}/{name}.vorn", "wb") as f:
        f.write(data if data is not None else text.encode("utf-8"))
put("random_bytes", data=bytes(rnd.randrange(256) for _ in range(20000)))
put("random_cp932", data=bytes(rnd.choice([0x81, 0x82, 0x83, 0x88, 0x5c, 0x0d, 0x0a, 0x40, 0x9f, 0xe0])
                               for _ in range(20000)))
put("unbalanced", "「（［(「あ（を）」へ\n）））」」」を表示\n「「「「を表示\nもし　（（（　なら\n［［［］を表示\n")
put("long_line", "「" + "あ" * 100000 + "」を表示\n" + "ＡのＢを" * 25000 + "\n" + "、" * 100000 + "を表示\n")
put("deep_concat", "Ａ＝" + "＆".join(["「x」"] * 30000) + "\n文字数（Ａ）を表示\n")
put("deep_parens", "Ａ＝" + "（" * 50000 + "1" + "）" * 50000 + "\nＡを表示\n")
put("deep_arith", "Ａ＝" + "＋".join(["1"] * 50000) + "\nＡを表示\n")
put("deep_function", "Ａ＝" + "左（" * 5000 + "「abc」" + "，1）" * 5000 + "\nＡを表示\n")
put("deep_interpolation", "「" + "［" * 20000 + "x" + "］" * 20000 + "」を表示\n")
put("deep_if_blocks", "もし　1＝1　なら\n" * 500 + "「in」を表示\n" + "もし終わり\n" * 500)
put("many_sentences", "「a」を表示。" * 20000 + "\n")
PY

failed=0
for program in "$work"/*.vorn; do
    name=$(basename "$program" .vorn)
    timeout 60 "$exe" --console "$program" < /dev/null > "$work/$name.stdout" 2> "$work/$name.stderr"
    status=$?
    if [ "$status" -gt 1 ]; then
        echo "$name: exit status $status"
        tail -c 2000 "$work/$name.stderr"
        failed=1
    fi
done
exit $failed
