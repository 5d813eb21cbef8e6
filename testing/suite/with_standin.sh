#!/bin/sh
# with_standin.sh COMMAND...: runs COMMAND next to the suite stand-in.
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../with_python_peer.sh" "suite stand-in" "$here/standin.py" - "$@"
