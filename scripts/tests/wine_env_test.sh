#!/usr/bin/env bash
# wine-env.sh against a wineserver that another run started for the same prefix: the script says
# so, shares it and leaves it running; a server the script started itself is ended at the end.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
export WINEPREFIX="$tmp/wineprefix" WINEARCH=win32 WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# True while a server runs for the prefix (wineserver -w waits for it to end).
running() { ! timeout 2 wineserver -w </dev/null >/dev/null 2>&1; }
cleanup() {
  wineserver -k </dev/null >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT

. "$root/scripts/wine-env.sh"

# Another run's server.
wineserver -p </dev/null >/dev/null 2>&1 || { echo "cannot start the other run's wineserver" >&2; exit 1; }
wine_env_start_server 2>"$tmp/err"
rc=$?
[ "$rc" = 0 ] || fail "sharing a running server returned $rc"
grep -q "already runs" "$tmp/err" || fail "no word about the running server: $(cat "$tmp/err")"
[ "$WINE_ENV_OWN_SERVER" = 0 ] || fail "the other run's server was taken as ours"
wine_env_down
running || fail "the clean-up ended the other run's server"
wineserver -k </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1

# Our own server.
wine_env_start_server 2>"$tmp/err"
rc=$?
[ "$rc" = 0 ] || fail "starting our server returned $rc"
[ ! -s "$tmp/err" ] || fail "unexpected words: $(cat "$tmp/err")"
[ "$WINE_ENV_OWN_SERVER" = 1 ] || fail "our server was not taken as ours"
running || fail "our server does not run"
wine_env_down
running && fail "the clean-up left our server running"

[ "$failures" = 0 ] && echo "wine-env: all checks passed"
exit $((failures != 0))
