#!/usr/bin/env bash
# Conditions a user meets: no display, statistics files on a full device or a
# full disk, standard descriptors closed at start, a reader of standard output
# that goes away; and two rules of the loop: a held key repeats its action,
# and one frame is drawn after the close request.
source "$(dirname "$0")/lib.sh"
e2e_begin

stat1_lines=$(printf 'COMPLETED %d\\9\n' 0 1 2 3 4 5 6 7 8 9)
stat1_blocks="2 3 3 4 4 4 5 6 7 "

# wait_file FILE SECONDS: until FILE exists, the program running meanwhile.
wait_file() {
    local deadline=$((SECONDS + $2))
    until [ -e "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no $1 after $2 s"
        kill -0 "$APP_PID" 2>/dev/null || fail "the program ended while $1 was awaited"
        sleep 0.05
    done
}

# No display: one line with SDL's reason and status 1, not a loop without a
# window. The named display is one no server can serve, whatever else runs
# here: it holds no display number, so Xlib asks no server at all.
for display in "" ":none"; do
    dir=$(new_workdir)
    if [ -n "$display" ]; then environment=(env DISPLAY="$display"); else environment=(env -u DISPLAY); fi
    status=0
    (cd "$dir" && exec "${environment[@]}" timeout -s KILL 30 "$E2E_BIN" >"$dir/stdout.txt" 2>"$dir/stderr.txt") ||
        status=$?
    [ "$status" -eq 1 ] || fail "DISPLAY=\"$display\": exit status $status, not 1"
    [ "$(wc -l <"$dir/stdout.txt")" -eq 1 ] && grep -q '^cannot open the window: .' "$dir/stdout.txt" ||
        fail "DISPLAY=\"$display\": standard output is \"$(cat "$dir/stdout.txt")\""
done
pass "no display: \"$(cat "$dir/stdout.txt")\", exit status 1"

# Standard output closed at start, alone or with the other two: key A's report
# must not reach the X connection, and key 1 still writes its file.
APP_OUT=
APP_ERR=
for closed in "1" "0 1 2"; do
    dir=$(new_workdir)
    if [ "$closed" = 1 ]; then
        launch "$dir" exec "$E2E_BIN" >&-
    else
        launch "$dir" exec "$E2E_BIN" <&- >&- 2>&-
    fi
    press a
    press 1
    wait_file "$dir/stat1.txt" 120
    [ "$(data_blocks "$dir/stat1.txt")" = "$stat1_blocks" ] || fail "stat1.txt with descriptors $closed closed"
    stop_app
done
reference="$E2E_TMP/stat1.reference"
cp "$dir/stat1.txt" "$reference"
pass "standard descriptors closed at start: the program answers and ends with 0"

# A reader of standard output that goes away after one line: the writes that
# follow fail, the program runs on and still writes stat1.txt whole.
dir=$(new_workdir)
mkfifo "$dir/stdout.fifo"
head -n 1 <"$dir/stdout.fifo" >"$dir/head.txt" &
reader=$!
launch "$dir" exec "$E2E_BIN" >"$dir/stdout.fifo"
press a
wait "$reader"
[ "$(cat "$dir/head.txt")" = "DATA:" ] || fail "the reader saw \"$(cat "$dir/head.txt")\""
press 1
wait_file "$dir/stat1.txt" 120
cmp "$dir/stat1.txt" "$reference" || fail "stat1.txt after the reader went away"
stop_app
pass "a vanished reader of standard output: the program runs on"

# stat1.txt a link to a full device: the failure is named, the link stays.
dir=$(new_workdir)
ln -s /dev/full "$dir/stat1.txt"
start_app "$dir" "$E2E_TMP/full-device.txt"
press 1
wait_line "$APP_OUT" "stat1.txt: cannot write: No space left on device" 120
[ "$(cat "$APP_OUT")" = "$stat1_lines
stat1.txt: cannot write: No space left on device" ] || fail "key 1 with stat1.txt a link to /dev/full"
[ "$(readlink "$dir/stat1.txt")" = /dev/full ] || fail "stat1.txt is no longer the link to /dev/full"
stop_app
pass "a link to /dev/full: named with the reason, the link kept"

# A disk too small for stat1.txt: the failure is named and the previous file stays.
dir=$(mktemp -d "$E2E_TMP/disk.XXXXXX")
if mount -t tmpfs -o size=32k tmpfs "$dir" 2>"$E2E_TMP/mount.txt"; then
    E2E_MOUNTS+=("$dir")
    ln -s "$E2E_FONT" "$dir/Ubuntu-R.ttf"
    echo "the previous run's statistics" >"$dir/stat1.txt"
    cp "$dir/stat1.txt" "$E2E_TMP/stat1.previous"
    start_app "$dir" "$E2E_TMP/full-disk.txt"
    press 1
    wait_line "$APP_OUT" "stat1.txt: cannot write: No space left on device" 120
    [ "$(cat "$APP_OUT")" = "$stat1_lines
stat1.txt: cannot write: No space left on device" ] || fail "key 1 on a full disk"
    cmp "$dir/stat1.txt" "$E2E_TMP/stat1.previous" || fail "the previous stat1.txt changed"
    [ "$(LC_ALL=C ls -A "$dir" | tr '\n' ' ')" = "Ubuntu-R.ttf stat1.txt " ] ||
        fail "files left on the full disk: $(ls -A "$dir" | tr '\n' ' ')"
    stop_app
    pass "a full disk: named with the reason, the previous stat1.txt kept"
else
    echo "note: a small tmpfs cannot be mounted here ($(cat "$E2E_TMP/mount.txt")); the full-disk case is skipped"
fi

# A held key repeats its action: A held for two seconds prints a report for
# the press and one for every repeat the X server sends.
dir=$(new_workdir)
start_app "$dir"
move_to 600 600
xdotool keydown a
sleep 2
xdotool keyup a
wait_line "$APP_OUT" "analize: 100%; calculation: 100.000%" 30
sleep 1
reports=$(grep -cx 'DATA:' "$APP_OUT")
[ "$reports" -ge 3 ] || fail "A held for 2 s printed $reports reports"
pass "A held: $reports reports"

stop_app

# One frame after the close request, drawn once every key queued before the
# request has taken effect. Key 3 writes stat3.txt, here a pipe that nobody
# reads until the request is queued behind the eight presses; every present
# damages the whole window, so those damages after the last output count the
# frames after the last key 3.
dir=$(new_workdir)
mkfifo "$dir/stat3.txt"
start_app "$dir"
press 3 3 3 3 3 3 3 3
deadline=$((SECONDS + 30))
until grep -q wait_for_partner "/proc/$APP_PID/wchan" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "key 3 did not wait for a reader of stat3.txt"
    sleep 0.05
done
"${E2E_PROBE[@]}" close-counting "$WID" 600 "$dir/close-sent" >"$dir/damages.txt" &
probe=$!
E2E_PIDS+=("$probe")
deadline=$((SECONDS + 30))
until [ -e "$dir/close-sent" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the close request was not sent"
    sleep 0.05
done
# Every run opens the pipe again.
/usr/bin/python3 -c 'import sys; [open(sys.argv[1], "rb").read() for run in range(8)]' "$dir/stat3.txt" &
E2E_PIDS+=("$!")
wait "$probe" || fail "the window did not end after the close request"
wait_exit 600
last_progress='analize: 100%; calculation: 100.000%'
[ "$(grep -cxF "$last_progress" "$APP_OUT")" -eq 8 ] || fail "not every key 3 took effect"
last_output=$(stat -c %.9Y "$APP_OUT")
frames=$(awk -v output="$last_output" '$1 > output { n++ } END { print n + 0 }' "$dir/damages.txt")
[ "$frames" -eq 1 ] || fail "$frames frames after the last key 3 and the close request, not 1"
pass "one frame after the close request and the keys before it; exit status 0"
