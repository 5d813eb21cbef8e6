#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test under Wine.
# Then, on a full run, runs every native fuzz target over its seeds and fuzzes each briefly
# (FUZZ_SECONDS, default 20; 0 skips fuzzing). Exits non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

. "$root/scripts/wine-env.sh"
trap wine_env_down EXIT
wine_env_up "$BUILD_DIR"

cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@" </dev/null

if (($# == 0)) && [ "${FUZZ_SECONDS:-20}" != 0 ]; then
  "$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-20}"
fi
