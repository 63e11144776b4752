# Shared by the end-to-end scripts: a private X server, the program started in
# a fresh working directory, real X input, and waits with timeouts.
#
# A script sources this file with the program and the font as $1 and $2, then
# calls e2e_begin.

set -euo pipefail

E2E_BIN=$(realpath "$1")
E2E_FONT=$(realpath "$2")
E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_PROBE=(/usr/bin/python3 "$E2E_HERE/xprobe.py")
E2E_TMP=$(mktemp -d /tmp/brivoke-e2e.XXXXXX)
E2E_XVFB_PID=
APP_PID=
APP_DIR=
APP_OUT=
APP_ERR=
WID=
START_STATUS=
E2E_MOUNTS=()  # file systems a script mounted, unmounted at the end
E2E_PIDS=()    # helper processes a script started, ended at the end

# SDL's own choices, not the program's: the X11 video driver, no sound device.
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$APP_OUT" ] && [ -f "$APP_OUT" ]; then
        echo "--- last lines of the program's standard output:" >&2
        tail -n 20 "$APP_OUT" >&2 || true
        echo "--- its standard error:" >&2
        tail -n 20 "$APP_ERR" >&2 || true
    fi
    exit 1
}

pass() {
    echo "ok: $*"
}

e2e_cleanup() {
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill -KILL "$APP_PID" 2>/dev/null || true
    fi
    if [ -n "$E2E_XVFB_PID" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    local pid mount
    for pid in "${E2E_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for mount in "${E2E_MOUNTS[@]}"; do
        umount "$mount" 2>/dev/null || true
    done
    chmod -R u+w "$E2E_TMP" 2>/dev/null || true
    rm -rf "$E2E_TMP"
}

# Our own X server on the first free display; the screen is large enough that
# a grown window stays on it and can still be read back. Without -noreset the
# server resets whenever its last client leaves, as every probe here does, and
# a program that connects during a reset can lose its connection.
e2e_begin() {
    trap e2e_cleanup EXIT
    # A timeout's signal must still reach the cleanup, or a mount stays behind.
    trap 'exit 1' TERM INT
    local displayfile="$E2E_TMP/display"
    # A script that lost its server begins again: the old number must not be read.
    rm -f "$displayfile"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$displayfile" 2>"$E2E_TMP/xvfb.log" &
    E2E_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        [ -s "$displayfile" ] && break
        sleep 0.1
    done
    [ -s "$displayfile" ] || { cat "$E2E_TMP/xvfb.log" >&2; fail "Xvfb did not start"; }
    export DISPLAY=":$(head -n 1 "$displayfile")"
}

# end_display: our X server ends, as a session that ends or a server that
# crashes takes the display from under its clients.
end_display() {
    kill -TERM "$E2E_XVFB_PID"
    wait "$E2E_XVFB_PID" 2>/dev/null || true
    E2E_XVFB_PID=
}

# A fresh working directory holding only the font.
new_workdir() {
    local dir
    dir=$(mktemp -d "$E2E_TMP/work.XXXXXX")
    cp "$E2E_FONT" "$dir/Ubuntu-R.ttf"
    echo "$dir"
}

# start_app DIR [LOG]: runs the program in DIR, its standard output into
# LOG.stdout (default DIR/stdout.txt) and its standard error beside it.
start_app() {
    APP_OUT=${2:-"$1/stdout.txt"}
    APP_ERR="${APP_OUT%.txt}.stderr.txt"
    launch "$1" exec_logged
}

exec_logged() {
    exec "$E2E_BIN" >"$APP_OUT" 2>"$APP_ERR"
}

# start_app_slowly DIR: as start_app, but standard output goes through
# slow_reader to DIR/stdout.txt, slowly until the file $READER_GATE (DIR/gate)
# exists.
start_app_slowly() {
    APP_OUT="$1/stdout.txt"
    APP_ERR="$1/stderr.txt"
    READER_GATE="$1/gate"
    launch "$1" exec_slowly
}

# exec_slowly: as exec_logged, but standard output is a pipe to a reader
# slower than the program, until the file $READER_GATE exists.
exec_slowly() {
    exec "$E2E_BIN" > >(slow_reader "$READER_GATE" >"$APP_OUT") 2>"$APP_ERR"
}

# slow_reader GATE: copies standard input to standard output, one line every
# 20 ms while the file GATE does not exist, then at full speed. It gives up
# once the directory of GATE is gone, so a failed script leaves no reader.
slow_reader() {
    /usr/bin/python3 -c '
import os, sys, time
source, gate = sys.stdin.buffer, sys.argv[1]
while not os.path.exists(gate):
    if not os.path.isdir(os.path.dirname(gate)):
        sys.exit(1)
    line = source.readline()
    if not line:
        sys.exit(0)
    os.write(1, line)
    time.sleep(0.02)
while True:
    chunk = source.read1(65536)
    if not chunk:
        break
    os.write(1, chunk)
' "$1"
}

# wait_write SECONDS: until the program waits in a write to a pipe.
wait_write() {
    local deadline=$((SECONDS + $1))
    until grep -q pipe_write "/proc/$APP_PID/wchan" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not wait in a write within $1 s"
        kill -0 "$APP_PID" 2>/dev/null || fail "the program ended while its write was awaited"
        sleep 0.05
    done
}

# launch DIR COMMAND...: the program in DIR, started by COMMAND (an exec with
# its redirections), then its window. On a loaded machine SDL now and then
# loses the X server at start; the program then ends with status 1 and says so
# on APP_OUT, and gets two more tries. Any other end at start fails at once.
launch() {
    APP_DIR=$1
    shift
    local attempt
    for attempt in 1 2 3; do
        (cd "$APP_DIR" && "$@") &
        APP_PID=$!
        window_or_exit && break
        if [ "$attempt" -lt 3 ] && [ -n "$APP_OUT" ] &&
           grep -qE '^(cannot open the window|lost the display): ' "$APP_OUT"; then
            echo "note: start $attempt found no display (\"$(head -n 1 "$APP_OUT")\"); starting again"
            continue
        fi
        APP_PID=
        fail "the program ended at start with exit status $START_STATUS"
    done
    await_window
}

# window_or_exit: true once the program has a window, false if it ends first
# (its exit status is then in START_STATUS).
window_or_exit() {
    local i
    for i in $(seq 1 300); do
        xdotool search --onlyvisible --name '^brivoke app$' >/dev/null 2>&1 && return 0
        if ! kill -0 "$APP_PID" 2>/dev/null; then
            START_STATUS=0
            wait "$APP_PID" 2>/dev/null || START_STATUS=$?
            return 1
        fi
        sleep 0.1
    done
    return 0
}

# await_window: the window of the program started as APP_PID, and its first frame.
await_window() {
    WID=$(timeout 30 xdotool search --sync --onlyvisible --name '^brivoke app$' | head -n 1) ||
        fail "no window titled \"brivoke app\" appeared"
    [ -n "$WID" ] || fail "no window titled \"brivoke app\" appeared"
    # The first picture: the panel's first vertical grid line is drawn.
    probe_wait 20 48,150,787878 || fail "the first frame was not drawn"
}

# stop_app: the window manager's close request; the program must end with 0.
stop_app() {
    "${E2E_PROBE[@]}" close "$WID"
    wait_exit
}

# wait_exit [SECONDS]: the program must end, within 10 s or the given time, with 0.
wait_exit() {
    local i status limit=${1:-10}
    for i in $(seq 1 $((limit * 20))); do
        kill -0 "$APP_PID" 2>/dev/null || break
        sleep 0.05
    done
    kill -0 "$APP_PID" 2>/dev/null && fail "the program is still running $limit s after the close request"
    status=0
    wait "$APP_PID" || status=$?
    APP_PID=
    [ "$status" -eq 0 ] || fail "exit status $status after the close request"
}

press() {
    xdotool key --window "$WID" "$@"
}

# click X Y BUTTON, at window coordinates.
click() {
    xdotool mousemove --window "$WID" "$1" "$2" click "$3"
}

move_to() {
    xdotool mousemove --window "$WID" "$1" "$2"
}

button_down() {
    xdotool mousedown "$1"
}

button_up() {
    xdotool mouseup "$1"
}

# probe_wait SECONDS PROBE...: see xprobe.py.
probe_wait() {
    "${E2E_PROBE[@]}" wait "$WID" "$@"
}

region_hash() {
    "${E2E_PROBE[@]}" hash "$WID" "$@"
}

# region_wait SECONDS X Y W H same|differ DIGEST
region_wait() {
    "${E2E_PROBE[@]}" wait-hash "$WID" "$@"
}

# data_blocks FILE: the row counts of the "DATA:" blocks of a report file, space-separated.
data_blocks() {
    awk '/^DATA:$/ { if (inBlock) printf "%d ", rows; inBlock = 1; rows = 0; next }
         inBlock && /^$/ { printf "%d ", rows; inBlock = 0; next }
         inBlock { rows++ }' "$1"
}

# wait_lines FILE COUNT SECONDS: until FILE has at least COUNT lines.
wait_lines() {
    local file=$1 count=$2 deadline=$((SECONDS + $3))
    while [ "$(wc -l <"$file" 2>/dev/null || echo 0)" -lt "$count" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$file: fewer than $count lines after $3 s"
        kill -0 "$APP_PID" 2>/dev/null || fail "the program ended while $file was awaited"
        sleep 0.05
    done
}

# wait_line FILE TEXT SECONDS: until a line of FILE is exactly TEXT.
wait_line() {
    local file=$1 text=$2 deadline=$((SECONDS + $3))
    until grep -qxF -- "$text" "$file" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$file: no line \"$text\" after $3 s"
        kill -0 "$APP_PID" 2>/dev/null || fail "the program ended while \"$text\" was awaited"
        sleep 0.05
    done
}

# wait_count FILE TEXT COUNT SECONDS: until COUNT lines of FILE are exactly TEXT.
wait_count() {
    local file=$1 text=$2 count=$3 deadline=$((SECONDS + $4))
    until [ "$(grep -cxF -- "$text" "$file" 2>/dev/null)" -ge "$count" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "$file: fewer than $count lines \"$text\" after $4 s"
        kill -0 "$APP_PID" 2>/dev/null || fail "the program ended while \"$text\" was awaited"
        sleep 0.05
    done
}
