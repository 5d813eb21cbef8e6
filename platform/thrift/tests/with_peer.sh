#!/bin/sh
# with_peer.sh COMMAND...: starts the Thrift peer, runs COMMAND with THRIFT_PEER_PORT set to the
# peer's control port, stops the peer and exits with COMMAND's status. The peer's output goes to
# a file, never to our caller's pipes, so a test runner that waits for them is not held up.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
/usr/bin/python3 "$here/thrift_peer.py" --ready-file "$tmp/ready" </dev/null >"$tmp/peer.log" 2>&1 &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
i=0
while [ ! -f "$tmp/ready" ]; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$i" -ge 100 ]; then
    echo "thrift peer did not start:" >&2
    cat "$tmp/peer.log" >&2
    exit 1
  fi
  i=$((i + 1))
  sleep 0.1
done
THRIFT_PEER_PORT=$(cat "$tmp/ready")
export THRIFT_PEER_PORT
"$@"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "--- thrift peer log ---" >&2
  cat "$tmp/peer.log" >&2
fi
exit "$rc"
