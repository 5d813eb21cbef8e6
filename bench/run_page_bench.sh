#!/usr/bin/env bash
# Resource page model benchmark: run_page_bench.sh [ROWS (20000)] [RUNS (7)]. Prints the median
# full rebuild and search keystroke times; exits non-zero when the shown rows are wrong.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
"$root/scripts/build.sh" >/dev/null
. "$root/scripts/wine-env.sh"
trap wine_env_down EXIT
wine_env_up "$BUILD_DIR"
wine "$BUILD_DIR/bin/PageModelBench.exe" "${1:-20000}" "${2:-7}"
