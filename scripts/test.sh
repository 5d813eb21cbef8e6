#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test under Wine.
# Exits non-zero on any failure.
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
