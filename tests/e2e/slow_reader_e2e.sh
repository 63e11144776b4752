#!/usr/bin/env bash
# Ctrl+C and SIGTERM while a write waits for a slow reader of standard output:
# the program runs on, and every line still reaches the reader, key 3's
# progress and a later key A report alike.
source "$(dirname "$0")/lib.sh"
e2e_begin

# The same keys with standard output a plain file: the lines the reader must see.
dir=$(new_workdir)
start_app "$dir"
press 3
wait_line "$APP_OUT" "analize: 100%; calculation: 100.000%" 60
press a
wait_count "$APP_OUT" "analize: 100%; calculation: 100.000%" 2 120
# The close request is handled once the report is written whole.
"${E2E_PROBE[@]}" close "$WID"
wait_exit 120
reference="$E2E_TMP/reference.txt"
cp "$APP_OUT" "$reference"

dir=$(new_workdir)
start_app_slowly "$dir"
press 3
wait_write 30
kill -INT "$APP_PID"
sleep 0.5
wait_write 5
kill -TERM "$APP_PID"
sleep 0.5
wait_write 5
touch "$READER_GATE"
wait_line "$APP_OUT" "analize: 100%; calculation: 100.000%" 60
press a
wait_lines "$APP_OUT" "$(wc -l <"$reference")" 120
stop_app
cmp "$APP_OUT" "$reference" || fail "the reader did not get every line"
pass "SIGINT and SIGTERM during a waiting write: the program runs on, no line lost"
