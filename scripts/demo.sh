#!/usr/bin/env bash
# The demo: sets up what is missing, builds, starts the suite stand-in with a small demo cafe and
# ServerConsole against it. On a display the operator logs in with the password printed below;
# without one the script logs in by itself and writes screenshots of the login dialog, the
# main window and the resource page. Everything started here is stopped at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)

server=127.0.0.2
password=velora
interactive=0
[ -n "${DISPLAY:-}" ] && interactive=1

# The console's folder: the program, the monitor-centre host stand-in with the monitor pages
# beside it, and the resource page. Its settings file offers the demo server at
# the login.
demo="$BUILD_DIR/demo"
shots="$demo/screenshots"
rm -rf "$demo/console"
mkdir -p "$demo/console/Config" "$shots"
cp "$BUILD_DIR/bin/ServerConsole.exe" "$BUILD_DIR/bin/standins/MonitorHub.dll" "$demo/console/"
# The resource page imports DiskToolHelper.dll, so the two go together.
cp "$BUILD_DIR/bin/GameResPanel.dll" "$BUILD_DIR/bin/DiskToolHelper.dll" "$demo/console/"
for page in HomePanel HomePanelClassic TemperaturePanel HardwarePanel LanSpeedPanel SecurityLogPanel; do
  cp "$BUILD_DIR/bin/$page.dll" "$demo/console/"
done
printf '[config]\r\nMainServerIP=%s\r\n' "$server" >"$demo/console/Config/Config.ini"
# The suite's reporting library beside it ("Manager\" of the install folder, which is the
# console folder's parent here), for the click reports of the classic home page.
mkdir -p "$demo/Manager"
cp "$BUILD_DIR/bin/standins/Tallyfin.dll" "$demo/Manager/"

standin_pid=
console_pid=
. "$root/scripts/wine-env.sh"
cleanup() {
  set +e
  if [ -n "$console_pid" ] && kill -0 "$console_pid" 2>/dev/null; then kill "$console_pid"; wait "$console_pid"; fi
  if [ -n "$standin_pid" ] && kill -0 "$standin_pid" 2>/dev/null; then kill "$standin_pid"; wait "$standin_pid" 2>/dev/null; fi
  [ -n "${WINEPREFIX:-}" ] && rm -f "$WINEPREFIX/dosdevices/e:" "$WINEPREFIX/dosdevices/f:"
  wine_env_down
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_standin() {
  rm -f "$demo/standin.ready"
  /usr/bin/python3 "$root/testing/suite/standin.py" --host "$server" --fixtures "$root/testing/suite/demo" \
    --ready-file "$demo/standin.ready" </dev/null >"$demo/standin.log" 2>&1 &
  standin_pid=$!
}
start_standin
busy=0
tries=0
while [ ! -f "$demo/standin.ready" ]; do
  if ! kill -0 "$standin_pid" 2>/dev/null; then
    # A test run on this machine holds the fixed ports: wait for it (up to 5 minutes; the
    # stand-in also waits a while by itself).
    if grep -q "Address already in use" "$demo/standin.log" && [ "$busy" -lt 300 ]; then
      if [ "$busy" = 0 ]; then echo "demo: waiting for the service ports held by another run ..."; fi
      busy=$((busy + 1))
      sleep 1
      start_standin
      continue
    fi
    echo "demo: the suite stand-in did not start:" >&2
    cat "$demo/standin.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  [ "$tries" -le 3000 ] || { echo "demo: the suite stand-in did not get ready" >&2; exit 1; }
  sleep 0.1
done

wine_env_up "$BUILD_DIR"
# The demo cafe's game disks (its download service lists E: and F:) are folders of the demo, so a
# local game folder can be added and snapshotted there; the drives go again at the end.
for d in e f; do
  mkdir -p "$demo/disks/$d"
  ln -sfn "$demo/disks/$d" "$WINEPREFIX/dosdevices/$d:"
done
# The suite's version, as its installation records it; the click reports carry it.
wine reg add 'HKLM\Software\Larkspur Network\velora' /v ProductVersion /d 3.2.1.8 /f >/dev/null 2>&1 || true
export TZ=${TZ:-Asia/Shanghai}
echo "demo: cafe 星海网咖 served at $server; ServerConsole in $demo/console"
(cd "$demo/console" && exec wine ServerConsole.exe </dev/null >"$demo/console.log" 2>&1) &
console_pid=$!

driver() { wine "$BUILD_DIR/bin/ConsoleDriver.exe" "$@" </dev/null 2>>"$demo/console.log"; }
screenshot() {
  xwd -root -silent -display "$DISPLAY" | convert xwd:- "png:$1"
  echo "demo: screenshot $1"
}

if [ "$interactive" = 1 ]; then
  echo "demo: log in to server $server with the password: $password"
  echo "demo: close the console to end the demo"
  wait "$console_pid" || true
  console_pid=
  exit 0
fi

driver wait-login || { echo "demo: the login dialog did not appear" >&2; exit 1; }
screenshot "$shots/login.png"
driver login "$password" || { echo "demo: could not log in" >&2; exit 1; }
driver wait-main || { echo "demo: the main window did not show the monitor centre" >&2; exit 1; }
sleep 5  # the home page's first load: services, account, servers and disks
screenshot "$shots/main.png"
driver open-resources || { echo "demo: the resource page did not show its lists" >&2; exit 1; }
screenshot "$shots/resources.png"
driver close
for _ in $(seq 300); do kill -0 "$console_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$console_pid" 2>/dev/null; then
  echo "demo: ServerConsole did not end after closing" >&2
  exit 1
fi
wait "$console_pid" || true
console_pid=
echo "demo: done; screenshots in $shots"
