#!/bin/sh
# with_python_peer.sh NAME SCRIPT VAR COMMAND...: starts the Python peer SCRIPT (Debian's python3),
# waits until it has written its ready file, runs COMMAND with VAR set to the ready file's text
# (VAR "-": nothing is set), stops the peer and exits with COMMAND's status. The peer's output goes
# to a file, never to our caller's pipes, so a test runner that waits for them is not held up.
set -u
name=$1 script=$2 var=$3
shift 3
tmp=$(mktemp -d)
start() {
  /usr/bin/python3 "$script" --ready-file "$tmp/ready" </dev/null >"$tmp/peer.log" 2>&1 &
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
  # Another run on this machine holds a fixed port: wait for it (up to 5 minutes).
  if ! kill -0 "$pid" 2>/dev/null && grep -q "Address already in use" "$tmp/peer.log" && [ "$busy" -lt 300 ]; then
    busy=$((busy + 1))
    i=0
    sleep 1
    start
    continue
  fi
  if ! kill -0 "$pid" 2>/dev/null || [ "$i" -ge 100 ]; then
    echo "$name did not start:" >&2
    cat "$tmp/peer.log" >&2
    exit 1
  fi
  i=$((i + 1))
  sleep 0.1
done
if [ "$var" != "-" ]; then
  eval "$var=\$(cat \"\$tmp/ready\")"
  export "$var"
fi
"$@"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "--- $name log ---" >&2
  cat "$tmp/peer.log" >&2
fi
exit "$rc"
