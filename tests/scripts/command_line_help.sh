#!/usr/bin/env bash
# --help, -h and --version under the runtime's own name, unknown options, and the same
# words reaching the program when they follow the file or a copy's name.
#   command_line_help.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

# run COMMAND… — sets out, err and status.
run() {
    out=$(timeout 30 "$@" 2>"$work/stderr" </dev/null)
    status=$?
    err=$(cat "$work/stderr")
}

# The usage names every form and every exit status.
usage_complete() {
    local text=$1 word
    for word in "--console" "/run FILE" "--pack" "--serve" "--security" "--repl" "--check" "--lsp" "--help" "-h" "--version" \
        "another" "name" "  0  " "  1  " "  2  "; do
        grep -qF -- "$word" <<<"$text" || { echo "missing '$word'"; return 1; }
    done
}

for option in --help -h; do
    for prefix in "" --console; do
        run "$exe" $prefix $option
        what="${prefix:+$prefix }$option"
        [ "$status" == 0 ] || fail "$what: exit status $status"
        [ -z "$err" ] || fail "$what: stderr '$err'"
        [[ "$out" == "usage: vornelia "* ]] || fail "$what: stdout starts '${out:0:40}'"
        missing=$(usage_complete "$out") || fail "$what: usage $missing"
    done
done

ln -s "$exe" "$work/VORNEL"
run "$work/VORNEL" --help
[ "$status" == 0 ] && [[ "$out" == "usage: vornelia "* ]] || fail "--help under VORNEL: status $status"

version=$(printf 'ＶＯＲＮのバージョンを表示\n' >"$work/v.vorn" && timeout 30 "$exe" --console "$work/v.vorn")
run "$exe" --version
[ "$status" == 0 ] || fail "--version: exit status $status"
[ "$out" == "vornelia $version" ] || fail "--version printed '$out', the engine says '$version'"
[ -z "$err" ] || fail "--version: stderr '$err'"

# Unknown options: the reason and the whole usage on stderr, nothing on stdout, status 2.
for option in --bogus -x --hel --console=1; do
    run "$exe" $option "$work/v.vorn"
    [ "$status" == 2 ] || fail "$option: exit status $status"
    [ -z "$out" ] || fail "$option: stdout '$out'"
    [ "$(head -n 1 <<<"$err")" == "vornelia: unknown option $option" ] || fail "$option: stderr '$err'"
    missing=$(usage_complete "$err") || fail "$option: usage on stderr $missing"
done

# After the file, and in a copy under another name, the words are the program's.
printf 'コマンドラインを表示\n' >"$work/args.vorn"
run "$exe" --console "$work/args.vorn" --help --version
[ "$status" == 0 ] && [ "$out" == "--help --version" ] || fail "after the file: '$out', status $status"
mkdir "$work/bin"
cp "$work/args.vorn" "$work/bin/game.vorn"
ln -s "$exe" "$work/bin/game"
for arguments in "--help" "-h" "--version" "--bogus x"; do
    run "$work/bin/game" --console $arguments
    [ "$status" == 0 ] || fail "copy with $arguments: exit status $status"
    [ "$out" == "$arguments" ] || fail "copy with $arguments: the program saw '$out'"
    [ -z "$err" ] || fail "copy with $arguments: stderr '$err'"
done

exit $failed
