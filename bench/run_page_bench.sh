#!/usr/bin/env bash
# Resource page model benchmark: run_page_bench.sh [ROWS (20000)] [RUNS (7, at least 5)].
# Measures, in one run on the same generated cloud list, the model's full rebuild and one search
# keystroke beside a read pass over the same data (touching every field the work reads, nothing
# else) and the plain way (a std::vector filtered with std::wstring::find and put in order with
# std::sort). Every figure is printed as median [min - max] of the runs. Exits non-zero when the
# model shows wrong rows (not all rows without a search, out of order, or another number of
# matches than the plain filter).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build}
rows=${1:-20000}
runs=${2:-7}
((runs < 5)) && runs=5
"$root/scripts/build.sh" >/dev/null
out=$(mktemp)
. "$root/scripts/wine-env.sh"
trap 'rm -f "$out"; wine_env_down' EXIT
wine_env_up "$BUILD_DIR"
status=0
wine "$BUILD_DIR/bin/PageModelBench.exe" "$rows" "$runs" </dev/null >"$out" 2>/dev/null || status=$?

python3 - "$out" "$status" <<'PY'
import re, statistics, sys
out, status = sys.argv[1], int(sys.argv[2])
runs, extra, errors = {}, {}, []
for line in open(out, encoding="utf-8", errors="replace"):
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "error":
        errors.append(line.strip())
        continue
    extra[parts[0]] = dict(re.findall(r"(\w+)=(\d+)", line))
    if len(parts) > 1:
        try:
            runs.setdefault(parts[0], []).append(float(parts[1]))
        except ValueError:
            pass
for e in errors:
    print(e)
needed = ("model.rebuild", "model.keystroke", "read.rebuild", "plain.rebuild", "read.keystroke", "plain.keystroke")
if status != 0 or errors or any(k not in runs for k in needed):
    if not errors:
        print(f"PageModelBench failed (exit code {status})")
    sys.exit(1)
def trio(values, fmt):
    return f"{fmt(statistics.median(values))} [{fmt(min(values))} - {fmt(max(values))}]"
def ratio(a, b):
    return [x / y for x, y in zip(runs[a], runs[b])]
ms = lambda v: f"{v * 1000:8.2f}"
x = lambda v: f"{v:7.2f}"
n = len(runs["model.rebuild"])
print(f"page model, {extra['model.rebuild']['rows']} cloud rows, {extra['shown']['rows']} shown without a search"
      f"  (ms, median [min - max] of {n} runs)")
print("full rebuild (resource table read, derivations, filters, category counts, sort)")
print(f"  model                        {trio(runs['model.rebuild'], ms)}")
print(f"  read pass over the table     {trio(runs['read.rebuild'], ms)}")
print(f"  plain vector + std::sort     {trio(runs['plain.rebuild'], ms)}")
print(f"  model / read pass            {trio(ratio('model.rebuild', 'read.rebuild'), x)}")
print(f"  model / plain                {trio(ratio('model.rebuild', 'plain.rebuild'), x)}")
k = extra["model.keystroke"]
print(f"search keystroke (cloud list filter and sort, pinyin match of {k['tasks']} download tasks;"
      f" {k['found']} rows found in the last run)")
print(f"  model                        {trio(runs['model.keystroke'], ms)}")
print(f"  read pass over the keywords  {trio(runs['read.keystroke'], ms)}")
print(f"  plain find + std::sort       {trio(runs['plain.keystroke'], ms)}")
print(f"  model / read pass            {trio(ratio('model.keystroke', 'read.keystroke'), x)}")
print(f"  model / plain                {trio(ratio('model.keystroke', 'plain.keystroke'), x)}")
PY
