#!/usr/bin/env bash
# Hostile input at the edges of the start-up: program "files" that never end, --pack
# pointed at its own inputs, data files that are not files, a packed copy whose reader
# goes away, and the private folders of runs that were killed.
#   hostile_files.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
work=$(mktemp -d)
background=()
cleanup() {
    for pid in "${background[@]}"; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
failed=0
too_large="it holds more than 67108864 bytes"

fail() {
    echo "FAIL: $*"
    failed=1
}

# run WHAT EXPECTED_STATUS COMMAND… — runs with a time limit; stdout in $work/stdout,
# stderr in $work/stderr.
run() {
    local what=$1 want_status=$2
    shift 2
    timeout -k 5 60 "$@" >"$work/stdout" 2>"$work/stderr"
    local status=$?
    [ "$status" == "$want_status" ] || fail "$what: exit status $status, expected $want_status ($(head -c 300 "$work/stderr"))"
}

# stderr_has WHAT TEXT
stderr_has() {
    grep -qF -- "$2" "$work/stderr" || fail "$1: stderr lacks '$2': $(head -c 300 "$work/stderr")"
}

# wait_for_output FILE — until a program in the background has printed its first line.
wait_for_output() {
    for _ in $(seq 1 200); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

# ---- Program files that never end --------------------------------------------------------
run "a device as program" 2 "$exe" --console /dev/zero
stderr_has "a device as program" "vornelia: cannot read /dev/zero: $too_large"
run "a device after /run" 2 "$exe" --console /run /dev/zero
stderr_has "a device after /run" "$too_large"
run "an endless pipe as program" 2 bash -c "yes 「y」を表示 | '$exe' --console /dev/stdin"
stderr_has "an endless pipe as program" "vornelia: cannot read /dev/stdin: $too_large"
run "an empty device runs an empty program" 0 "$exe" --console /dev/null
[ -s "$work/stdout" ] && fail "an empty device printed: $(cat "$work/stdout")"

# A program from a pipe still runs, read once.
run "a program from a pipe" 0 bash -c "printf '「piped ran」を表示\\n' | '$exe' --console /dev/stdin"
[ "$(cat "$work/stdout")" == "piped ran" ] || fail "a program from a pipe printed '$(cat "$work/stdout")'"
run "a program from a process substitution" 0 bash -c "'$exe' --console <(printf '「substituted」を表示\\n')"
[ "$(cat "$work/stdout")" == "substituted" ] || fail "a process substitution printed '$(cat "$work/stdout")'"
# Exactly at the bound is still a program (of spaces, which run as nothing).
head -c 67108864 /dev/zero | tr '\0' ' ' >"$work/at_bound.vorn"
run "a program of exactly the bound" 0 "$exe" --console "$work/at_bound.vorn"
printf ' ' >>"$work/at_bound.vorn"
run "a program one byte past the bound" 2 "$exe" --console "$work/at_bound.vorn"
stderr_has "a program one byte past the bound" "$too_large"
rm -f "$work/at_bound.vorn"

# ---- --pack never destroys its input -------------------------------------------------------
mkdir -p "$work/pack/sub" "$work/rt" "$work/copies"
printf '「packed」を表示\n' >"$work/pack/prog.vorn"
printf 'data' >"$work/pack/data.txt"
ln -s "$work/pack/prog.vorn" "$work/pack/link.vorn"
ln "$work/pack/data.txt" "$work/pack/hard.txt"
program_sum=$(md5sum <"$work/pack/prog.vorn")
data_sum=$(md5sum <"$work/pack/data.txt")
while IFS='|' read -r what output; do
    run "--pack over $what" 2 "$exe" --pack "$work/pack/prog.vorn" -o "$output" "$work/pack/data.txt"
    stderr_has "--pack over $what" "vornelia: refusing to write $output: it is"
    [ "$(md5sum <"$work/pack/prog.vorn")" == "$program_sum" ] || fail "--pack over $what changed the program"
    [ "$(md5sum <"$work/pack/data.txt")" == "$data_sum" ] || fail "--pack over $what changed the data file"
done <<LIST
its program|$work/pack/prog.vorn
its program by another path|$work/pack/sub/../prog.vorn
its program through a link|$work/pack/link.vorn
a data file by another path|$work/pack/sub/../data.txt
a data file through a hard link|$work/pack/hard.txt
LIST
[ -L "$work/pack/link.vorn" ] || fail "--pack replaced the link to its program"
# The runtime's own image is an input too.
cp "$exe" "$work/rt/vornelia"
image_sum=$(md5sum <"$work/rt/vornelia")
run "--pack over the executable" 2 "$work/rt/vornelia" --pack "$work/pack/prog.vorn" -o "$work/rt/vornelia"
stderr_has "--pack over the executable" "it is the executable being copied"
[ "$(md5sum <"$work/rt/vornelia")" == "$image_sum" ] || fail "--pack over the executable changed it"

# Data files that are not regular files are refused by name, without waiting on them.
mkfifo "$work/pack/fifo"
while IFS='|' read -r what path reason; do
    run "--pack with $what" 2 "$exe" --pack "$work/pack/prog.vorn" -o "$work/pack/out" "$path"
    stderr_has "--pack with $what" "vornelia: cannot attach $path: $reason"
    [ -e "$work/pack/out" ] && fail "--pack with $what left an output"
done <<LIST
a device|/dev/null|it is not a regular file
a named pipe|$work/pack/fifo|it is not a regular file
a folder|$work/pack/sub|it is a folder
LIST
# A program may come from a pipe.
run "--pack from a pipe" 0 bash -c "printf '「from a pipe」を表示\\n' | '$exe' --pack /dev/stdin -o '$work/copies/piped' --console"
run "the copy packed from a pipe" 0 "$work/copies/piped"
[ "$(cat "$work/stdout")" == "from a pipe" ] || fail "the copy packed from a pipe printed '$(cat "$work/stdout")'"

# ---- A packed copy whose reader goes away (copies live apart from the programs: a
# NAME.vorn beside a copy would run instead of what is attached) ---------------------------------------------------
printf '「start」を表示\n永遠に繰り返\n　　「line」を表示\n繰り返し終わり\n' >"$work/pack/endless.vorn"
run "--pack endless" 0 "$exe" --pack "$work/pack/endless.vorn" -o "$work/copies/endless" --console "$work/pack/data.txt"
mkdir -p "$work/tmp_pipe"
out=$(TMPDIR="$work/tmp_pipe" timeout -k 5 30 "$work/copies/endless" 2>"$work/stderr" | head -n 3)
status=${PIPESTATUS[0]}
[ "$out" == $'start\nline\nline' ] || fail "the copy piped into head printed '$out'"
[ "$status" == 0 ] || fail "the copy piped into head: exit status $status ($(cat "$work/stderr"))"
[ -z "$(ls -A "$work/tmp_pipe")" ] || fail "the copy piped into head left: $(ls -A "$work/tmp_pipe")"

# ---- Private folders of runs that were killed --------------------------------------------
printf '「waiting」を表示\n60を待て\n' >"$work/pack/waits.vorn"
printf '「quick」を表示\n' >"$work/pack/quick.vorn"
run "--pack waits" 0 "$exe" --pack "$work/pack/waits.vorn" -o "$work/copies/waits" --console "$work/pack/data.txt"
run "--pack quick" 0 "$exe" --pack "$work/pack/quick.vorn" -o "$work/copies/quick" --console "$work/pack/data.txt"
tmp=$work/tmp_stale
mkdir -p "$tmp"
# What a cleaner must leave alone: a folder without a lock (a run just starting, or not
# ours), one others may read, and a link to a folder, with a lock file in each.
mkdir -m 700 "$tmp/vornelia-nolock" "$work/elsewhere"
mkdir -m 755 "$tmp/vornelia-public"
touch "$tmp/vornelia-public/.vornelia-lock" "$work/elsewhere/.vornelia-lock" "$work/elsewhere/keep"
chmod 700 "$work/elsewhere"
ln -s "$work/elsewhere" "$tmp/vornelia-linked"

# start_waiting — starts the waiting copy and leaves its pid in $pid and its folder in
# $folder.
start_waiting() {
    local before
    before=$(ls -d "$tmp"/vornelia-?????? 2>/dev/null | sort)
    : >"$work/waits.out"
    # Started directly, so that $pid is the copy itself (it ends by itself after 60 s).
    TMPDIR="$tmp" "$work/copies/waits" >"$work/waits.out" 2>&1 </dev/null &
    pid=$!
    background+=("$pid")
    wait_for_output "$work/waits.out" || fail "the waiting copy printed nothing"
    folder=$(comm -13 <(echo "$before") <(ls -d "$tmp"/vornelia-?????? 2>/dev/null | sort))
    [ -n "$folder" ] && [ -f "$folder/data.txt" ] || fail "the waiting copy made no folder"
}
start_waiting
killed=$folder
kill -9 "$pid"
wait "$pid" 2>/dev/null
[ -d "$killed" ] || fail "the killed run's folder went by itself (nothing to test)"
start_waiting
live=$folder
[ -d "$killed" ] && fail "the next copy left the killed run's folder $killed"
run "a quick copy beside a live one" 0 env TMPDIR="$tmp" "$work/copies/quick"
[ "$(cat "$work/stdout")" == quick ] || fail "the quick copy printed '$(cat "$work/stdout")'"
[ -f "$live/data.txt" ] || fail "a starting copy removed the live run's folder"
for kept in vornelia-nolock vornelia-public vornelia-linked; do
    [ -e "$tmp/$kept" ] || fail "a starting copy removed $kept"
done
[ -f "$work/elsewhere/keep" ] || fail "a starting copy followed the link into another folder"
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" == 0 ] || fail "the live copy stopped by SIGTERM: exit status $status"
[ -e "$live" ] && fail "the live copy stopped by SIGTERM left $live"

exit $failed
