#!/usr/bin/env bash
# The panel and the circle view under real X input: an edge toggled in the
# grid, SPACE, RETURN, BACKSPACE, TAB, a parameter slider, the speed band, the
# resize grip, a node dragged, and a left press that a node takes from the panel.
# The model is read back through the "DATA:" block that key A prints.
source "$(dirname "$0")/lib.sh"
e2e_begin

dir=$(new_workdir)
start_app "$dir"

counters=(480 48 400 160)  # "count:" and the four "chance:" lines
startCounters=$(region_hash "${counters[@]}")
cell01=(82 82 28 28)       # inside the cell of row 0, column 1
cell10=(50 114 28 28)      # inside the cell of row 1, column 0
zeroDigit=$(region_hash "${cell01[@]}")

# A left press on the cell of row 0, column 1 joins nodes 0 and 1: the edge
# (0x80000000, width 4) appears between their circles and both cells show 1.
click 100 100 1
probe_wait 20 576,448,606060 || fail "no edge between nodes 0 and 1 after the grid click"
region_wait 20 "${cell01[@]}" differ "$zeroDigit" || fail "the cell still shows 0"
[ "$(region_hash "${cell01[@]}")" = "$(region_hash "${cell10[@]}")" ] ||
    fail "the two cells of the edge 0-1 differ"
press a
wait_line "$APP_OUT" "0100 1.000 1.000 1.000" 30
wait_line "$APP_OUT" "1000 1.000 1.000 1.000" 30
pass "grid click toggles an edge"

# SPACE: one step gives both nodes their only neighbour as target: dark red
# target rings in the panel and dark red arrows over the edge in the view.
press space
probe_wait 20 108,96,913030 76,128,913030 615,408,791818 536,487,791818 ||
    fail "the targets after one step"
region_wait 20 "${counters[@]}" differ "$startCounters" || fail "the counter after SPACE"
afterSpace=$(region_hash "${counters[@]}")
press Return
region_wait 20 "${counters[@]}" differ "$afterSpace" || fail "the counter after RETURN"
press BackSpace
region_wait 20 "${counters[@]}" same "$startCounters" || fail "the counters after BACKSPACE"
pass "SPACE, RETURN and BACKSPACE"

# TAB switches anti-aliasing off and on: the edges of node 2's ring change and come back.
node2=(354 354 60 60)
smooth=$(region_hash "${node2[@]}")
press Tab
region_wait 20 "${node2[@]}" differ "$smooth" || fail "TAB did not change the drawing"
press Tab
region_wait 20 "${node2[@]}" same "$smooth" || fail "a second TAB did not restore the drawing"
pass "TAB"

# The alpha slider of the row for all nodes, dragged to its middle: every knob
# of the column moves to x = 240 while the button is held.
move_to 208 60
button_down 1
move_to 240 60
probe_wait 20 239,78,202020 239,110,202020 260,78,606060 || fail "the alpha knobs during the drag"
button_up 1
press a
wait_line "$APP_OUT" "0100 0.500 1.000 1.000" 30
pass "parameter slider"

# The speed band: held and moved to x = 80 the speed is 4 (one step per 60
# frames); the counter then runs on its own. Back to 0 afterwards.
move_to 16 240
button_down 1
move_to 80 240
probe_wait 20 79,240,202020 15,240,!202020 || fail "the speed knob during the drag"
button_up 1
running=$(region_hash "${counters[@]}")
region_wait 30 "${counters[@]}" differ "$running" || fail "no automatic steps at speed 4"
move_to 80 236
button_down 1
move_to 0 236
probe_wait 20 15,240,202020 || fail "the speed knob back at 0"
button_up 1
pass "speed band"

# The resize grip dragged to (240, 272) makes six nodes; the circle is laid out
# again around (512, 448). Dragged back to (180, 212), four nodes again.
# (Node 0's ring is highlighted or not by its last automatic step.)
move_to 176 208
button_down 1
move_to 240 272
probe_wait 20 662,448,!C0C0C0 || fail "the circle of six nodes during the grip drag"
button_up 1
press a
wait_line "$APP_OUT" "010000 0.500 1.000 1.000" 30
wait_line "$APP_OUT" "000000 0.500 1.000 1.000" 30
move_to 240 272
button_down 1
move_to 180 212
probe_wait 20 662,384,!C0C0C0 662,448,C0C0C0 || fail "the circle of four nodes after the second grip drag"
button_up 1
pass "resize grip"

# Node 2 dragged from (384, 384) to (300, 600); it stays there after the release.
move_to 384 384
button_down 1
move_to 300 600
probe_wait 20 322,600,808080 406,384,C0C0C0 || fail "node 2 did not follow the mouse"
button_up 1
move_to 700 700
probe_wait 20 322,600,808080 || fail "node 2 did not stay where it was dropped"
pass "node drag"

# Node 3 dropped on the cell of row 2, column 3: a left press there grabs the
# node, so the panel does not toggle the edge 2-3; the cell above, 32 pixels
# from the node's centre, does toggle the edge 1-3.
move_to 512 256
button_down 1
move_to 160 160
probe_wait 20 182,160,808080 534,256,C0C0C0 || fail "node 3 did not follow the mouse"
button_up 1
click 160 160 1
click 160 128 1
press a
wait_line "$APP_OUT" "1001 0.500 1.000 1.000" 30
# The fourth report's progress ends after its whole DATA block.
wait_count "$APP_OUT" "analize: 100%; calculation: 100.000%" 4 30
grep -q "^0001 " "$APP_OUT" && fail "a press on a node reached the panel"
pass "a left press goes to the view first"

stop_app
pass "close request: exit status 0"
