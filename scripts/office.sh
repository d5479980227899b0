# Starting the office server for scripts/run; sourced, with BUILD_DIR set.

# start_office_server PORT DATA_DIR: starts $BUILD_DIR/bin/office-server with its demonstration data in
# the background and returns once it listens, with OFFICE_SERVER_PID set. When the server ends before
# it listens (another program holds the port), or does not listen within OFFICE_START_SECONDS (60), it
# says so, leaves no server running and returns 1.
start_office_server() {
  local port="$1" data="$2" out line
  local tries=$((${OFFICE_START_SECONDS:-60} * 10))
  mkdir -p "$data"
  out="$(mktemp)"
  "$BUILD_DIR/bin/office-server" --port "$port" --data "$data" --demo >"$out" &
  OFFICE_SERVER_PID=$!
  while [ "$tries" -gt 0 ]; do
    line="$(grep -m1 '^listening on ' "$out" || true)"
    if [ -n "$line" ]; then
      rm -f "$out"
      echo "Office server on ${line#listening on } (account 1, device 1)"
      return 0
    fi
    if ! kill -0 "$OFFICE_SERVER_PID" 2>/dev/null; then
      rm -f "$out"
      OFFICE_SERVER_PID=""
      echo "The office server did not start on 127.0.0.1:$port; the program was not started." >&2
      echo "When another program uses that port, choose a free one with OFFICE_PORT," \
        "for example: OFFICE_PORT=8097 scripts/run" >&2
      return 1
    fi
    sleep 0.1
    tries=$((tries - 1))
  done
  kill "$OFFICE_SERVER_PID" 2>/dev/null || true
  wait "$OFFICE_SERVER_PID" 2>/dev/null || true
  OFFICE_SERVER_PID=""
  rm -f "$out"
  echo "The office server did not report listening on 127.0.0.1:$port within ${OFFICE_START_SECONDS:-60}" \
    "seconds; the program was not started." >&2
  return 1
}
