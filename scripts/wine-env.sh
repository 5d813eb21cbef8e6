# Sourced by the scripts: a 32-bit Wine prefix inside the build folder, a persistent wineserver,
# and an X display for tests that open windows.
# Wine's helper processes inherit whatever output they are started with; every start here
# redirects all three standard streams so that ctest never waits on a pipe they hold.

wine_env_up() {
  local build_dir
  build_dir=$(cd "$1" && pwd)
  export WINEPREFIX="$build_dir/wineprefix"
  export WINEARCH=win32
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

  if [ -z "${DISPLAY:-}" ]; then
    local n=99
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    WINE_ENV_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi

  mkdir -p "$WINEPREFIX"
  wine_env_start_server || return
  wine wineboot -i </dev/null >/dev/null 2>&1 || true
  # Prefix settings, applied once per prefix (the marker names their version).
  local marker="$WINEPREFIX/.project-settings-2"
  if [ ! -f "$marker" ]; then
    # Chinese UI fonts that the programs ask for by name map to the CJK font we install.
    local f
    for f in "SimSun" "宋体" "NSimSun" "新宋体" "Microsoft YaHei" "微软雅黑"; do
      wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$f" /t REG_SZ /d "WenQuanYi Micro Hei" /f \
        </dev/null >/dev/null 2>&1 || true
    done
    # Without a window manager, managed windows make Wine wait on every hide and destroy.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1 || true
    touch "$marker"
    # Processes that booted the prefix (its desktop among them) read the settings before they
    # existed: start the server and the prefix again so that every process sees them. Another
    # run's server is not ours to restart; its processes see the settings from their next start.
    if [ "$WINE_ENV_OWN_SERVER" = 1 ]; then
      wineserver -k </dev/null >/dev/null 2>&1 || true
      wineserver -w </dev/null >/dev/null 2>&1 || true
      wine_env_start_server || return
      wine wineboot </dev/null >/dev/null 2>&1 || true
    fi
  fi
}

# Starts a persistent wineserver for WINEPREFIX. When one already runs there (another test or
# demo run on the same build folder), says so and shares it: WINE_ENV_OWN_SERVER stays 0 and
# wine_env_down leaves that server alone.
wine_env_start_server() {
  WINE_ENV_OWN_SERVER=0
  local rc=0
  wineserver -p </dev/null >/dev/null 2>&1 || rc=$?
  case $rc in
    0) WINE_ENV_OWN_SERVER=1 ;;
    2)
      # wineserver's status when it finds a server of the prefix already running.
      echo "$(basename "$0"): a wineserver for $WINEPREFIX already runs (another run with this build folder?);" \
        "sharing it and leaving it running at the end" >&2
      ;;
    *)
      echo "$(basename "$0"): wineserver for $WINEPREFIX did not start (status $rc)" >&2
      return "$rc"
      ;;
  esac
}

# Ends only what wine_env_up started: the wineserver (with the prefix's processes) when it was
# ours, and our Xvfb.
wine_env_down() {
  if [ "${WINE_ENV_OWN_SERVER:-0}" = 1 ]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    WINE_ENV_OWN_SERVER=0
  fi
  if [ -n "${WINE_ENV_XVFB_PID:-}" ]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
  fi
}
