#!/bin/sh
# with_standin.sh COMMAND...: starts the suite stand-in, runs COMMAND, stops the stand-in and
# exits with COMMAND's status. The stand-in's output goes to a file, never to our caller's
# pipes, so a test runner that waits for them is not held up.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
start() {
  /usr/bin/python3 "$here/standin.py" --ready-file "$tmp/ready" </dev/null >"$tmp/standin.log" 2>&1 &
  pid=$!
}
start
cleanup() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
i=0
busy=0
while [ ! -f "$tmp/ready" ]; do
  # Another run on this machine holds the fixed ports: wait for it (up to 5 minutes).
  if ! kill -0 "$pid" 2>/dev/null && grep -q "Address already in use" "$tmp/standin.log" && [ "$busy" -lt 300 ]; then
    busy=$((busy + 1))
    i=0
    sleep 1
    start
    continue
  fi
  if ! kill -0 "$pid" 2>/dev/null || [ "$i" -ge 100 ]; then
    echo "suite stand-in did not start:" >&2
    cat "$tmp/standin.log" >&2
    exit 1
  fi
  i=$((i + 1))
  sleep 0.1
done
"$@"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "--- suite stand-in log ---" >&2
  cat "$tmp/standin.log" >&2
fi
exit "$rc"
