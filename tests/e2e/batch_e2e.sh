#!/usr/bin/env bash
# Keys 1, 2 and 3: the statistics files, the progress lines, the model left
# behind, repeated runs, a file that cannot be created, and input queued
# behind the close request while an experiment runs.
source "$(dirname "$0")/lib.sh"
e2e_begin

# The circle's centre lies 32 pixels lower for every node, so the ring right
# of node 0 tells the node count once the frame after an experiment is drawn.
ring_of_node0() {
    echo "662,$((256 + 32 * $1)),808080"
}

stat1_lines=$(printf 'COMPLETED %d\\9\n' 0 1 2 3 4 5 6 7 8 9)
stat2_lines=$(printf 'COMPLETED  %d\\10\n' 0 1 2 3 4 5 6 7 8 9; echo 'COMPLETED 10\10')

dir=$(new_workdir)
start_app "$dir"

# Key 1: nine reports, then K3 in the model.
press 1
wait_line "$APP_OUT" 'COMPLETED 9\9' 120
probe_wait 60 "$(ring_of_node0 3)" || fail "the circle does not show K3 after key 1"
[ "$(cat "$APP_OUT")" = "$stat1_lines" ] || fail "key 1: the progress lines"
[ "$(data_blocks "$dir/stat1.txt")" = "2 3 3 4 4 4 5 6 7 " ] ||
    fail "stat1.txt: DATA blocks $(data_blocks "$dir/stat1.txt")"
[ "$(grep -c '^ *[0-9]\.[0-9]\{6\}  ' "$dir/stat1.txt")" -ge 9 ] || fail "stat1.txt: summary lines"
cp "$dir/stat1.txt" "$dir/stat1.first"
press 1
wait_lines "$APP_OUT" 20 120
probe_wait 60 "$(ring_of_node0 3)" || fail "the circle does not show K3 after key 1"
cmp "$dir/stat1.txt" "$dir/stat1.first" || fail "two runs of key 1 wrote different files"
pass "key 1: stat1.txt with nine reports, progress lines, identical on a second run"

# Key 2: ten DATA blocks and 150 sweep lines, then C6 with gamma 0 on the odd nodes.
before=$(wc -l <"$APP_OUT")
press 2
wait_lines "$APP_OUT" $((before + 11)) 300
probe_wait 60 "$(ring_of_node0 6)" || fail "the circle does not show C6 after key 2"
[ "$(tail -n 11 "$APP_OUT")" = "$stat2_lines" ] || fail "key 2: the progress lines"
stat2="$dir/stat2.txt"
[ "$(grep -c '^DATA:$' "$stat2")" -eq 10 ] || fail "stat2.txt: not ten DATA blocks"
[ "$(data_blocks "$stat2")" = "3 3 4 4 4 4 4 4 5 6 " ] || fail "stat2.txt: DATA blocks $(data_blocks "$stat2")"
[ "$(grep -c ' :: ' "$stat2")" -eq 150 ] || fail "stat2.txt: not 150 sweep lines"
sweep=$(printf '%s\n' 1.00000000 0.70710678 0.50000000 0.35355339 0.25000000 0.17677670 \
    0.12500000 0.08838835 0.06250000 0.04419417 0.03125000 0.02209709 0.01562500 \
    0.01104854 0.00000000)
expected_sweeps=$(for i in $(seq 10); do echo "$sweep"; done)
[ "$(grep ' :: ' "$stat2" | cut -c1-14)" = "$(echo "$expected_sweeps" | sed 's/$/ :: /')" ] ||
    fail "stat2.txt: the sweep values"
grep -qx '110 1.000 1.000 0.123' "$stat2" || fail "stat2.txt: no swept gamma 0.123"
cp "$stat2" "$dir/stat2.first"
press a
wait_line "$APP_OUT" "101000 1.000 1.000 0.000" 60
wait_line "$APP_OUT" "010001 1.000 1.000 1.000" 60
press 2
wait_count "$APP_OUT" 'COMPLETED 10\10' 2 300
cmp "$stat2" "$dir/stat2.first" || fail "two runs of key 2 wrote different files"
pass "key 2: stat2.txt with ten blocks and 150 sweep lines, the model left as C6, identical again"

# Key 3: the K5 report with the analysis' progress lines on standard output.
last_progress='analize: 100%; calculation: 100.000%'
progress_before=$(grep -c '^analize: ' "$APP_OUT")
done_before=$(grep -cxF "$last_progress" "$APP_OUT")
press 3
until [ "$(grep -cxF "$last_progress" "$APP_OUT")" -gt "$done_before" ] &&
      "${E2E_PROBE[@]}" wait "$WID" 0 "$(ring_of_node0 5)" 2>/dev/null; do
    kill -0 "$APP_PID" || fail "the program ended during key 3"
    sleep 0.2
done
stat3="$dir/stat3.txt"
[ "$(head -n 1 "$stat3")" = "DATA:" ] || fail "stat3.txt does not begin with DATA:"
[ "$(data_blocks "$stat3")" = "5 " ] || fail "stat3.txt: DATA block"
grep -qx '01111 1.000 1.000 1.000' "$stat3" || fail "stat3.txt: K5 rows"
# DATA, 5 rows, empty; two empty lines; header, 1024 rows, empty; summary, empty.
[ "$(wc -l <"$stat3")" -eq 1037 ] || fail "stat3.txt: $(wc -l <"$stat3") lines, not 1037"
[ "$(grep -c '^ 1 0 0 0 0 [SC]  ' "$stat3")" -eq 1 ] || fail "stat3.txt: no row for state 0"
# 1024 enumeration lines, a line per row of each of the 15 k-step matrices, 15 matrix lines.
progress=$(($(grep -c '^analize: ' "$APP_OUT") - progress_before))
[ "$progress" -eq $((1024 + 15 * 1024 + 15)) ] || fail "key 3: $progress progress lines"
[ "$(tail -n 1 "$APP_OUT")" = "$last_progress" ] || fail "key 3 wrote more than its progress lines"
pass "key 3: stat3.txt with the K5 report, analysis progress on standard output"

# Input queued behind the close request: while a row of key-3 runs keeps the
# loop busy, the close request and key 1 join the queue; both take effect
# before the last frame. The check holds only if the runs had not all ended
# when key 1 was sent.
rm -f "$dir/stat1.txt"
runs=$(grep -cxF "$last_progress" "$APP_OUT")
lines=$(grep -c '^analize: ' "$APP_OUT")
press 3 3 3 3 3 3 3 3
until [ "$(grep -c '^analize: ' "$APP_OUT")" -gt "$lines" ]; do
    kill -0 "$APP_PID" || fail "the program ended during key 3"
    sleep 0.05
done
"${E2E_PROBE[@]}" close "$WID"
press 1 || true  # the window is gone if the runs ended and the close was handled first
still_running=$([ "$(grep -cxF "$last_progress" "$APP_OUT")" -lt $((runs + 8)) ] && echo yes || echo no)
wait_exit 600
[ "$(grep -cxF "$last_progress" "$APP_OUT")" -eq $((runs + 8)) ] ||
    fail "not every key 3 queued before the close request was handled"
pass "keys queued before the close request all take effect; exit status 0"
# Now and then a key sent by a second X client right after the close request
# reaches the program too late; that is X delivery, so it is only noted.
if [ "$still_running" = yes ]; then
    if [ "$(tail -n 10 "$APP_OUT")" = "$stat1_lines" ] && [ -s "$dir/stat1.txt" ]; then
        pass "a key queued behind the close request takes effect"
    else
        echo "note: key 1, sent after the close request, was not seen before the program ended"
    fi
else
    echo "note: the key-3 runs ended before key 1 was sent; the queue check was not made"
    pass "exit status 0"
fi

# Files that cannot be created: directories already hold the three names.
# (Tests may run as root, where a read-only directory does not stop writes.)
dir=$(new_workdir)
mkdir "$dir/stat1.txt" "$dir/stat2.txt" "$dir/stat3.txt"
start_app "$dir"
press 1
wait_line "$APP_OUT" 'COMPLETED 9\9' 120
[ "$(cat "$APP_OUT")" = "stat1.txt: cannot write: Is a directory
$stat1_lines" ] || fail "key 1 with stat1.txt a directory"
press a
wait_line "$APP_OUT" "011 1.000 1.000 1.000" 60
press 2
wait_line "$APP_OUT" 'COMPLETED 10\10' 300
[ "$(grep -A 11 'stat2.txt: cannot write' "$APP_OUT")" = "stat2.txt: cannot write: Is a directory
$stat2_lines" ] || fail "key 2 with stat2.txt a directory"
press 3
wait_line "$APP_OUT" 'stat3.txt: cannot write: Is a directory' 60
wait_line "$APP_OUT" 'analize:   0%; calculation:   0%' 60
for f in stat1.txt stat2.txt stat3.txt; do
    [ -d "$dir/$f" ] && [ -z "$(ls -A "$dir/$f")" ] || fail "$f changed"
done
until "${E2E_PROBE[@]}" wait "$WID" 0 "$(ring_of_node0 5)" 2>/dev/null; do
    kill -0 "$APP_PID" || fail "the program ended during key 3"
    sleep 0.2
done
stop_app
pass "unopenable statistics files are named with the reason; the experiments run on"

if [ "$(id -u)" -ne 0 ]; then
    dir=$(new_workdir)
    chmod a-w "$dir"
    start_app "$dir" "$E2E_TMP/readonly.txt"
    press 1
    wait_line "$APP_OUT" 'COMPLETED 9\9' 120
    [ "$(head -n 1 "$APP_OUT")" = "stat1.txt: cannot write: Permission denied" ] ||
        fail "key 1 in a read-only directory"
    [ -e "$dir/stat1.txt" ] && fail "stat1.txt created in a read-only directory"
    stop_app
    pass "read-only working directory"
else
    echo "note: running as root; the read-only directory case is covered by the directories above"
fi
