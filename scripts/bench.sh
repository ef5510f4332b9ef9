#!/usr/bin/env bash
# Installs what the build and the benchmarks' peers need, builds the benchmarks in the
# build the program ships (RelWithDebInfo, in build/) and runs the one named
# (bench/<name>.cpp) or all of them. Every benchmark runs even when another fails;
# their result lines ("= ...", each with the load average) are repeated at the end as
# one summary, then the goals met and those not, then the benchmarks that failed, with
# exit status 1. A line that sets a figure beside its peer measured both in rounds taken
# in turns and shows the spread of the rounds' ratios (BenchSummary.h, RunRounds).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
vt_install_missing "${vt_bench_packages[@]}"

if [ $# -gt 0 ]; then
  names=("$1")
else
  names=()
  for source in bench/*.cpp; do
    name=$(basename "$source" .cpp)
    names+=("$name")
  done
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_BUILD_BENCH=ON
targets=()
for name in "${names[@]}"; do targets+=("bench_$name"); done
# One that does not build is reported with the failures; the others still run.
cmake --build build -j "$(nproc)" --target "${targets[@]}" -- -k 0 || true

log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
for name in "${names[@]}"; do
  program="build/bench/bench_$name"
  echo "== bench_$name"
  if [ ! -x "$program" ]; then
    echo "bench_$name was not built"
    failed+=("bench_$name (not built)")
    continue
  fi
  status=0 start=$SECONDS
  "$program" | tee -a "$log" || status=$?
  [ "$status" -eq 0 ] || failed+=("bench_$name (exit status $status)")
  echo "== bench_$name: $((SECONDS - start)) s"
done

echo
echo "== Summary"
grep '^= ' "$log" || echo "(no results)"
met=$(grep -c '^= .*: met)' "$log" || true)
missed=$(grep -c '^= .*: NOT met)' "$log" || true)
echo
echo "== Goals: $met met, $missed not met; the run took $((SECONDS / 60)) min $((SECONDS % 60)) s"
grep '^= .*: NOT met)' "$log" || true
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]}"
  exit 1
fi
