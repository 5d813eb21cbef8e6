#!/usr/bin/env bash
# Snapshot build benchmark. Generates three trees and measures, in one run on the same warm data:
#   large  (LARGE_GIB GiB in files of up to 1 GiB): the build in mode 0 against the read ceiling (the
#          fastest pure read pass of the same files with the same open flags on 1 to 8 threads), a native
#          single-thread zlib crc32 pass and md5sum;
#   small  (SMALL_FILES files of 1 byte to 64 KiB): the build against a walk (listing, then open, read
#          and close) on as many threads as the build reads with, then compare mode against a bare
#          directory walk;
#   medium (MEDIUM_FILES files of 2 MiB): compare mode against a bare directory walk.
# Every figure is taken RUNS times (at least 5) and printed as median [min - max]. Exits non-zero when a
# segment CRC of the build differs from zlib's.
# Environment: BENCH_DATA (fixture folder, default build/bench-data), LARGE_GIB (default 4),
# SMALL_FILES (default 20000), MEDIUM_FILES (default 1000), RUNS (default 5); BENCH_TINY=1 shrinks
# every tree for a quick check of the script itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
runs=${RUNS:-5}
((runs < 5)) && runs=5
if [ "${BENCH_TINY:-0}" = 1 ]; then
  data=${BENCH_DATA:-$BUILD_DIR/bench-data-tiny}
  large_mib=96 small_files=300 medium_files=20
else
  data=${BENCH_DATA:-$BUILD_DIR/bench-data}
  large_mib=$((${LARGE_GIB:-4} * 1024)) small_files=${SMALL_FILES:-20000} medium_files=${MEDIUM_FILES:-1000}
fi

"$root/scripts/setup.sh"
"$root/scripts/build.sh" >/dev/null

python3 - "$data" "$large_mib" "$small_files" "$medium_files" <<'PY'
import os, sys
data, large_mib, small_files, medium_files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
block = os.urandom(64 << 20)
def fill(path, size, tag):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    with open(path, "wb") as f:
        left, n = size, 0
        while left:
            piece = min(left, len(block))
            f.write((tag.to_bytes(4, "little") + n.to_bytes(4, "little") + block[8:piece])[:piece])
            left -= piece
            n += 1
large = os.path.join(data, "large")
os.makedirs(large, exist_ok=True)
left, i = large_mib << 20, 0
while left > 0:
    size = min(left, 1 << 30)
    fill(os.path.join(large, f"pak{i:02d}.bin"), size + 12345 * i, i)
    left -= size
    i += 1
for tree, count, size_of in (("small", small_files, lambda k: 1 + (k * 7919) % 65536),
                             ("medium", medium_files, lambda k: 2 << 20)):
    marker = os.path.join(data, f"{tree}.{count}.complete")
    if os.path.exists(marker):
        continue
    for k in range(count):
        folder = os.path.join(data, tree, f"d{k // 100:03d}")
        os.makedirs(folder, exist_ok=True)
        size = size_of(k)
        start = (k * 104729) % (len(block) - size)
        with open(os.path.join(folder, f"f{k:05d}.dat"), "wb") as f:
            f.write(k.to_bytes(4, "little") + block[start + 4:start + size])
    open(marker, "w").close()
PY
out="$data/out"
mkdir -p "$out"
rm -f "$out"/*.txt

# Warm the page cache so that every pass below reads the same cached data.
cat "$data"/large/* >/dev/null
find "$data/small" -type f -exec cat {} + >/dev/null

for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  md5sum "$data"/large/* >/dev/null
  echo "large.md5sum $(python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$(date +%s.%N)")"
done >"$out/md5.txt"

. "$root/scripts/wine-env.sh"
trap wine_env_down EXIT
wine_env_up "$BUILD_DIR"
winpath() { echo "Z:$(echo "$1" | sed 's|/|\\|g')"; }
wine "$BUILD_DIR/bin/Crc32Pass.exe" "$(winpath "$data/large")" "$runs" "$(winpath "$out/large.zlib")" \
  </dev/null >"$out/crc.txt" 2>/dev/null || { cat "$out/crc.txt"; echo "Crc32Pass failed"; exit 1; }
wine "$BUILD_DIR/bin/SnapshotBench.exe" "$(winpath "$data/large")" "$(winpath "$data/small")" \
  "$(winpath "$data/medium")" "$(winpath "$out")" "$runs" </dev/null >"$out/bench.txt" 2>/dev/null ||
  { cat "$out/bench.txt"; echo "SnapshotBench failed"; exit 1; }

python3 - "$out" <<'PY'
import re, statistics, sys
out = sys.argv[1]
runs, extra = {}, {}
for name in ("bench.txt", "crc.txt", "md5.txt"):
    for line in open(f"{out}/{name}"):
        parts = line.split()
        if not parts:
            continue
        if parts[0] == "error":
            print(line.strip())
            continue
        if len(parts) < 2:
            continue
        try:
            seconds = float(parts[1])
        except ValueError:
            continue
        runs.setdefault(parts[0], []).append(seconds)
        extra[parts[0]] = dict(re.findall(r"(\w+)=(\d+)", line))
# The build's segment CRCs must equal zlib's.
def crcs(path):
    return {l.split()[0].replace("\\", "/"): l.split()[1:] for l in open(path) if l.strip()}
ours, theirs = crcs(f"{out}/large.crc"), crcs(f"{out}/large.zlib")
if ours != theirs:
    print("CRC MISMATCH between the snapshot build and zlib's crc32")
    sys.exit(1)
GiB = float(1 << 30)
def trio(values, fmt):
    return f"{fmt(statistics.median(values))} [{fmt(min(values))} - {fmt(max(values))}]"
def rate(name, nbytes):
    return [nbytes / s / GiB for s in runs[name]]
def ratio(a, b):
    return [x / y for x, y in zip(a, b)]
large_bytes = int(extra["large.build"]["bytes"])
print(f"segment CRCs of {len(ours)} large files match zlib's crc32")
print(f"large tree: {large_bytes / GiB:.2f} GiB in {extra['large.build']['files']} files, warm, mode 0"
      f"  (GiB/s, median [min - max] of {len(runs['large.build'])} runs)")
build = rate("large.build", large_bytes)
gibs = lambda v: f"{v:6.2f}"
print(f"  snapshot build               {trio(build, gibs)}")
reads = {t: rate(f"large.read{t}", large_bytes) for t in range(1, 9)}
for t in range(1, 9):
    print(f"  pure read pass, {t} thread{'s' if t > 1 else ' '}    {trio(reads[t], gibs)}")
best = max(reads, key=lambda t: statistics.median(reads[t]))
crc = rate("crc32", large_bytes)
md5 = rate("large.md5sum", large_bytes)
print(f"  zlib crc32, 1 thread (Wine) {trio(crc, gibs)}")
print(f"  md5sum (native)              {trio(md5, gibs)}")
x = lambda v: f"{v:5.2f}"
print(f"  build / read ceiling ({best} threads)   {trio(ratio(build, reads[best]), x)}   goal >= 0.80")
print(f"  build / zlib crc32 pass            {trio(ratio(build, crc), x)}   goal >= 2.00")
print(f"  build / md5sum                     {trio(ratio(build, md5), x)}")
ms = lambda v: f"{v * 1000:8.1f}"
print(f"small tree: {extra['small.build']['files']} files, {int(extra['small.build']['bytes']) / 2**20:.1f} MiB"
      f"  (ms, median [min - max])")
print(f"  snapshot build               {trio(runs['small.build'], ms)}")
print(f"  list+open-read-close walk, {int(runs['small.readers'][0])} thr. {trio(runs['small.walk'], ms)}")
print(f"  build / walk                       {trio(ratio(runs['small.build'], runs['small.walk']), x)}   goal <= 1.10")
for tree in ("small", "medium"):
    print(f"{tree} tree, compare mode with nothing changed: {extra[f'{tree}.compare']['files']} files,"
          f" {extra[f'{tree}.listing']['entries']} entries  (ms, median [min - max])")
    print(f"  compare-mode build           {trio(runs[f'{tree}.compare'], ms)}")
    print(f"  bare directory walk          {trio(runs[f'{tree}.listing'], ms)}")
    print(f"  compare / walk                     {trio(ratio(runs[f'{tree}.compare'], runs[f'{tree}.listing']), x)}   goal <= 1.50")
PY
