#!/usr/bin/env bash
# Start-up guards seen from outside: the program started with standard error
# closed, and on a machine where sound cannot start.
source "$(dirname "$0")/lib.sh"
e2e_begin

exec_without_standard_error() {
    exec "$E2E_BIN" >"$APP_OUT" 2>&-
}

exec_without_sound() {
    SDL_AUDIODRIVER=no-such-driver exec "$E2E_BIN" >"$APP_OUT" 2>"$APP_ERR"
}

# Descriptor 2 closed at start must become /dev/null, or the next file opened
# takes it (the connection to the X server among them) and anything written to
# standard error lands there.
dir=$(new_workdir)
APP_OUT="$dir/stdout.txt"
APP_ERR="$dir/stderr.txt"  # never written; the failure report reads it
: >"$APP_ERR"
launch "$dir" exec_without_standard_error
descriptor=$(readlink "/proc/$APP_PID/fd/2") || fail "descriptor 2 of the program is not open"
[ "$descriptor" = /dev/null ] || fail "descriptor 2 of the program is $descriptor, not /dev/null"
press a
wait_line "$APP_OUT" "DATA:" 30
stop_app
pass "descriptor 2 closed at start is /dev/null; the window answers"

# An audio driver that cannot start fails SDL_Init of all its subsystems; the
# window must open all the same, from video started alone.
dir=$(new_workdir)
APP_OUT="$dir/stdout.txt"
APP_ERR="$dir/stderr.txt"
launch "$dir" exec_without_sound
press a
wait_line "$APP_OUT" "DATA:" 30
stop_app
pass "the window opens where sound cannot start"
