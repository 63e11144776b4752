#!/usr/bin/env bash
# The display taken from under the program, at rest and while key 3 runs: one
# line names the display, the exit status is 1, and the end comes within a
# few seconds; a statistics file being written is still written whole.
source "$(dirname "$0")/lib.sh"
e2e_begin

# lose_display SECONDS [COMMAND...]: ends the X server and runs COMMAND; the
# program must then end within SECONDS with status 1 and a last line naming
# the display. Sets ELAPSED to the seconds from the server's end to the program's.
lose_display() {
    local limit=$1 display=$DISPLAY start status
    shift
    start=$EPOCHREALTIME
    end_display
    "$@"
    while kill -0 "$APP_PID" 2>/dev/null; do
        awk -v start="$start" -v now="$EPOCHREALTIME" -v limit="$limit" 'BEGIN { exit !(now - start > limit) }' &&
            fail "the program still runs $limit s after the display went away"
        sleep 0.01
    done
    ELAPSED=$(awk -v start="$start" -v now="$EPOCHREALTIME" 'BEGIN { printf "%.2f", now - start }')
    status=0
    wait "$APP_PID" || status=$?
    APP_PID=
    [ "$status" -eq 1 ] || fail "exit status $status after the display went away"
    # A reader of a pipe may still be copying the last lines.
    local i
    for i in $(seq 1 100); do
        [ "$(tail -n 1 "$APP_OUT")" = "lost the display: $display" ] && break
        sleep 0.05
    done
    [ "$(tail -n 1 "$APP_OUT")" = "lost the display: $display" ] ||
        fail "the last line is \"$(tail -n 1 "$APP_OUT")\", not \"lost the display: $display\""
    [ "$(grep -c '^lost the display' "$APP_OUT")" -eq 1 ] || fail "more than one line on the loss"
}

dir=$(new_workdir)
start_app "$dir"
lose_display 5
[ "$(wc -l <"$APP_OUT")" -eq 1 ] || fail "more output than the line on the loss"
pass "display lost at rest: \"$(cat "$APP_OUT")\", status 1 after $ELAPSED s"

# While key 3 waits on a slow reader of its progress lines, the server goes;
# the experiment runs to its end, and the next look for events sees the loss.
e2e_begin
dir=$(new_workdir)
start_app_slowly "$dir"
press 3
wait_write 30
lose_display 30 touch "$READER_GATE"
# 1024 enumeration lines, a line per row of each of the 15 k-step matrices, 15 matrix lines.
[ "$(grep -c '^analize: ' "$APP_OUT")" -eq $((1024 + 15 * 1024 + 15)) ] ||
    fail "key 3: $(grep -c '^analize: ' "$APP_OUT") progress lines"
[ "$(tail -n 2 "$APP_OUT" | head -n 1)" = "analize: 100%; calculation: 100.000%" ] ||
    fail "the line before the loss is not key 3's last"
[ "$(wc -l <"$dir/stat3.txt")" -eq 1037 ] && [ "$(data_blocks "$dir/stat3.txt")" = "5 " ] ||
    fail "stat3.txt is not whole"
pass "display lost during key 3: the experiment ends, its file whole, status 1 after $ELAPSED s"
