#!/usr/bin/env bash
# scripts/run's start of the office server, against the real office-server: it returns once the server
# listens; with the port taken it stops with a message naming OFFICE_PORT and leaves no server behind.
# Usage: test_office_start.sh BUILD_DIR
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="$1"
source "$ROOT/scripts/office.sh"

WORK="$(mktemp -d)"
FIRST=""
cleanup() {
  [ -n "$FIRST" ] && kill "$FIRST" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
source "$ROOT/tests/scripts/checks.sh"
answers() { # answers PORT: something accepts connections on the port
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A free port: the server listens before the call returns, and the message names its port.
start_office_server 0 "$WORK/first" >"$WORK/first.out" 2>&1
check "a free port starts the server" test $? -eq 0
FIRST="$OFFICE_SERVER_PID"
PORT="$(sed -n 's/^Office server on 127\.0\.0\.1:\([0-9]*\) .*/\1/p' "$WORK/first.out")"
check "the announcement names the port: $(cat "$WORK/first.out")" test -n "$PORT"
check "the server answers at once on port $PORT" answers "$PORT"
check "the server is running" kill -0 "$FIRST"

# The same port again: the call fails, names OFFICE_PORT, and no second server stays behind.
start_office_server "$PORT" "$WORK/second" >"$WORK/second.out" 2>&1
check "a taken port is reported as a failure" test $? -eq 1
check "the message names OFFICE_PORT: $(cat "$WORK/second.out")" grep -q "OFFICE_PORT" "$WORK/second.out"
check "nothing announces a started server" bash -c "! grep -q '^Office server on' '$WORK/second.out'"
check "no pid of a second server is left" test -z "$OFFICE_SERVER_PID"
check "no second server runs" bash -c "! grep -qs -- '$WORK/secon[d]' /proc/[0-9]*/cmdline"
check "the first server still answers" answers "$PORT"

checks_done
