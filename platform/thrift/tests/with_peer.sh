#!/bin/sh
# with_peer.sh COMMAND...: runs COMMAND next to the Thrift peer, with THRIFT_PEER_PORT set to the
# peer's control port.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../../../testing/with_python_peer.sh" "thrift peer" "$here/thrift_peer.py" THRIFT_PEER_PORT "$@"
