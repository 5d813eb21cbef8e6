#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds every native fuzz target (clang, libFuzzer, address and
# undefined-behaviour sanitizers), runs each over its seed corpus, then fuzzes each for SECONDS
# (default 20; 0 = seeds only). Targets run side by side. Exits non-zero when any target fails.
# FUZZ_BUILD_DIR chooses the build folder; new inputs and crash reproducers land there, never in
# the seed corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}

packages=(clang libclang-rt-14-dev cmake ninja-build nlohmann-json3-dev zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" != 0 ]; then
    echo "fuzz: missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  echo "fuzz: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build_dir" -G Ninja --log-level=WARNING \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc)"

mapfile -t targets < <(find "$build_dir" -maxdepth 1 -name '*_fuzz' -type f -executable -printf '%f\n' | sort)
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets" >&2
  exit 1
fi

# One target: its seed corpus once, then fuzzing. The verdict goes to status/<name>, so that the
# report below comes out whole and in order however the parallel runs interleave.
run_one() {
  local target=$1 seconds=$2 root=$3 build_dir=$4
  local name=${target%_fuzz}
  local seeds="$root/fuzz/corpus/$name" work="$build_dir/work/$name" artifacts="$build_dir/artifacts/$name/"
  local log="$build_dir/logs/$name.log" status="$build_dir/status/$name"
  rm -rf "$artifacts"  # reproducers of an earlier run would be mistaken for this run's
  mkdir -p "$work" "$artifacts" "$(dirname "$log")" "$(dirname "$status")"
  [ -d "$seeds" ] || seeds=$work
  local opts=(-rss_limit_mb=2048 -timeout=10 -artifact_prefix="$artifacts")
  if ! "$build_dir/$target" "${opts[@]}" -runs=0 "$seeds" >"$log" 2>&1; then
    echo "seed corpus" >"$status"
  elif [ "$seconds" -gt 0 ] &&
    ! "$build_dir/$target" "${opts[@]}" -max_total_time="$seconds" "$work" "$seeds" >>"$log" 2>&1; then
    echo "fuzzing" >"$status"
  else
    echo ok >"$status"
  fi
}
export -f run_one

rm -rf "$build_dir/status"
printf '%s\n' "${targets[@]}" |
  xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$root" "$build_dir" || true

failed=0
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  verdict=$(cat "$build_dir/status/$name" 2>/dev/null || echo "no verdict")
  if [ "$verdict" = ok ]; then
    echo "ok   $name"
    continue
  fi
  failed=1
  echo "FAIL $name ($verdict), log $build_dir/logs/$name.log"
  grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$build_dir/logs/$name.log" | head -5 | sed 's/^/     /' || true
  for crash in "$build_dir/artifacts/$name"/*; do
    if [ -e "$crash" ]; then echo "     reproduce: $build_dir/$target $crash"; fi
  done
done
exit $failed
