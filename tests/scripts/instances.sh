#!/usr/bin/env bash
# 起動中: another instance of the same executable running when this one started. Each
# instance holds a lock file in the per-user runtime folder; the scenarios run real
# processes side by side.
#   instances.sh EXECUTABLE SOURCE_TESTS_DIR
set -u
exe=$(realpath -s "$1")
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
locks="$XDG_RUNTIME_DIR/vornelia-instances"
failed=0

fail() {
    echo "FAIL: $*"
    failed=1
}

printf '「［起動中］」を表示\n' >"$work/check.vorn"
# Tells, then stays until it is ended.
printf '「［起動中］」を表示\n60を待て\n' >"$work/stay.vorn"

check() { # EXECUTABLE EXPECTED WHAT
    local got
    got=$(timeout 30 "$1" --console "$work/check.vorn" 2>&1 </dev/null)
    [ "$got" == "$2" ] || fail "$3: 起動中 gave '$got', expected $2"
}

# stay NAME — starts an instance that stays (at most a minute); its output goes to
# NAME.out, its process id to $last (the instance itself, so a signal reaches it).
stay() {
    (exec "$exe" --console "$work/stay.vorn" >"$work/$1.out" 2>&1 </dev/null) &
    pids+=($!)
    last=$!
}

ready() { # NAME — waits until the instance has told (so it registered).
    local i
    for ((i = 0; i < 300; i++)); do
        [ -s "$work/$1.out" ] && return 0
        sleep 0.05
    done
    fail "$1 never started"
    return 1
}

lock_files() { find "$locks" -name '*.lock' 2>/dev/null | wc -l; }

check "$exe" 0 "alone"

# One that runs: the next start finds it; a copy of the executable elsewhere is an
# executable of its own.
stay first
first=$last
ready first
[ "$(cat "$work/first.out")" == 0 ] || fail "the first instance found another: $(cat "$work/first.out")"
check "$exe" 1 "beside a running instance"
mkdir "$work/copy"
cp "$exe" "$work/copy/vornelia"
check "$work/copy/vornelia" 0 "a copy elsewhere beside the original"

# Ended normally, it takes its lock file with it.
kill -TERM "$first"
wait "$first" 2>/dev/null
[ "$(lock_files)" == 0 ] || fail "an instance that ended left $(lock_files) lock files"
check "$exe" 0 "after the running instance ended"

# Killed, it leaves its file behind, which counts for nothing and goes at the next start.
stay killed
killed=$last
ready killed
kill -KILL "$killed"
wait "$killed" 2>/dev/null
[ "$(lock_files)" == 1 ] || fail "a killed instance should leave its lock file ($(lock_files))"
check "$exe" 0 "after an instance was killed"
[ "$(lock_files)" == 0 ] || fail "the stale lock file was not removed"

# Started together, exactly one of two finds the other.
for round in 1 2 3; do
    stay "a$round"
    a=$last
    stay "b$round"
    b=$last
    ready "a$round" && ready "b$round"
    told=$(cat "$work/a$round.out" "$work/b$round.out" | sort | tr -d '\n')
    [ "$told" == "01" ] || fail "round $round: two that started together told '$told'"
    kill -TERM "$a" "$b"
    wait "$a" "$b" 2>/dev/null
done

# A lock folder that is not ours alone is not used: no instance is counted and
# nothing is written through a link.
rm -rf "$locks"
mkdir -m 700 "$work/elsewhere"
ln -s "$work/elsewhere" "$locks"
stay linked
linked=$last
ready linked
check "$exe" 0 "a lock folder that is a link"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "lock files were written through a link"
kill -TERM "$linked"
wait "$linked" 2>/dev/null
rm "$locks"
mkdir -m 777 "$locks"
chmod 777 "$locks"
stay open
open=$last
ready open
check "$exe" 0 "a lock folder others may write"
[ "$(lock_files)" == 0 ] || fail "lock files were written into a folder others may write"
kill -TERM "$open"
wait "$open" 2>/dev/null

exit $failed
