#!/usr/bin/env bash
# Labels, もし blocks, loops and procedures far down a long program (beyond 32,767 lines,
# where 16-bit line numbers end), on the fast and the general path alike.
#   long_programs.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
failed=0

program=$work/long.vorn
{
    printf '「start」を表示\n'
    printf '遠くの手順\n'
    printf '遠く：へ飛べ\n'
    printf '「never」を表示\n'
    printf '戻り：\n'
    printf '5を二倍\n'
    printf 'Ｋ＝０\n'
    printf '回る：\n'
    printf 'Ｋ＝Ｋ＋１\n'
    printf 'もし　Ｋ＜３　なら　回るへ飛べ\n'
    printf '「［Ｋ］回」を表示\n'
    printf '終点へ飛べ\n'
    # Filler: 40,000 lines of comments and blank lines the walk passes over.
    for ((i = 0; i < 20000; i++)); do printf "’ filler %d\n\n" "$i"; done
    printf '手順は　遠くの手順\n'
    printf '　　もし　1＝1　なら\n'
    printf '　　　　もし　2＝3　なら\n'
    printf '　　　　　　「wrong」を表示\n'
    printf '　　　　他なら\n'
    printf '　　　　　　「far procedure」を表示\n'
    printf '　　　　もし終わり\n'
    printf '　　もし終わり\n'
    printf '終わり\n'
    printf '手順は　二倍（［数］を）\n'
    printf '　　Ｉに1から2まで繰り返\n'
    printf '　　　　「［数＊Ｉ］」を表示\n'
    printf '　　繰り返し終わり\n'
    printf '終わり\n'
    printf '遠く：\n'
    printf '「far label」を表示\n'
    printf '戻りへ飛べ\n'
    printf '終点：\n'
    printf '「end」を表示\n'
} > "$program"

expected=$'start\nfar procedure\nfar label\n5\n10\n3回\nend'
for general in 0 1; do
    out=$(VORNELIA_GENERAL_PATH=$general timeout 60 "$exe" --console "$program" 2>"$work/stderr" </dev/null)
    if [ "$out" != "$expected" ]; then
        echo "FAIL (general path $general): stdout"; diff <(echo "$expected") <(echo "$out"); failed=1
    fi
    if [ -s "$work/stderr" ]; then
        echo "FAIL (general path $general): stderr: $(cat "$work/stderr")"; failed=1
    fi
done
[ $failed = 0 ] && echo "long programs: ok"
exit $failed
