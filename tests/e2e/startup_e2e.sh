#!/usr/bin/env bash
# Start-up, the analysis report of key A, SDL_QUIT, a pointer set by a right
# click, the image following window resizes, and the close request.
source "$(dirname "$0")/lib.sh"
e2e_begin

dir=$(new_workdir)
start_app "$dir"

# Panel of four unjoined nodes: grid lines (0xC0000000 over the 0xC0C0C0
# background, at half weight: a line 2 pixels wide has every pixel centre half
# a pixel from an edge), knobs at the right ends of their tracks, the speed
# knob at the left end; the circle of four rings (0x80404040) and no edge
# between nodes 0 and 1.
probe_wait 20 \
    600,100,C0C0C0 47,150,787878 48,150,787878 175,150,787878 30,111,787878 180,150,C0C0C0 \
    270,109,202020 350,141,202020 16,240,202020 \
    662,384,808080 534,512,808080 406,384,808080 534,256,808080 576,448,C0C0C0 ||
    fail "the start-up picture"
pass "start-up panel and circle"

# Key A on the start-up network: the whole report on standard output.
expected="$dir/expected.txt"
{
    echo "DATA:"
    for i in 1 2 3 4; do echo "0000 1.000 1.000 1.000"; done
    echo
    echo "analize: 100%; calculation:   0%"
    echo
    for k in $(seq 1 15); do
        awk -v k="$k" 'BEGIN { printf "analize: 100%%; calculation: %7.3f%%\n", 100 * k / 15 }'
    done
    echo
    printf '%12s%s  \n' "" "-1-1-1-1"
    printf '%s\n' "-1-1-1-1 S  1.000000  "
    echo
    printf '%12s' ""; for c in $(seq 0 16); do printf '%8d  ' "$c"; done; echo
    printf '%s' "-1-1-1-1 S  "; for c in $(seq 0 16); do printf '1.000000  '; done; echo
    echo
    printf '%12s' ""; for c in $(seq 0 16); do printf '1.000000  '; done; echo
    echo
} >"$expected"
press a
wait_lines "$APP_OUT" "$(wc -l <"$expected")" 30
diff "$expected" "$APP_OUT" || fail "key A: the report differs from the expected one (diff above)"
pass "key A report"

# SIGINT makes SDL queue SDL_QUIT, which the program ignores.
kill -INT "$APP_PID"
sleep 1
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended on SDL_QUIT"

# ...and it still answers: a right click on the cell of row 0, column 1 sets
# node 0's pointer and target to 1, a faint blue ring under a dark red one.
click 100 100 3
probe_wait 20 108,96,7F1E2A 84,96,7F1E2A || fail "the rings of a pointer set by a right click"
pass "SDL_QUIT ignored; right click sets a pointer"

# The image follows the window: grown, the new area is cleared by the frame
# (not left black); shrunk, the frame still fills the window.
xdotool windowsize --sync "$WID" 1200 900
probe_wait 20 1150,850,C0C0C0 1199,899,C0C0C0 1030,100,C0C0C0 48,150,787878 662,384,808080 ||
    fail "the picture after growing the window to 1200 x 900"
xdotool windowsize --sync "$WID" 800 600
[ "$("${E2E_PROBE[@]}" size "$WID")" = "800 600" ] || fail "the window did not take 800 x 600"
probe_wait 20 790,590,C0C0C0 799,599,C0C0C0 48,150,787878 662,384,808080 534,512,808080 ||
    fail "the picture after shrinking the window to 800 x 600"
pass "resize"

stop_app
[ "$(wc -l <"$APP_OUT")" -eq "$(wc -l <"$expected")" ] || fail "unexpected output after key A"
pass "close request: exit status 0"
