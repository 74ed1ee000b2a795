#!/usr/bin/env bash
# What `make test` runs: configure when needed, build, run every test, and at
# the end say how long the build and the tests took and the compiler cache's
# share of the build.
#   tools/timed-test.sh <build dir> <build type> <jobs> [<test jobs>]
# (test jobs: how many tests run at once, twice the build's jobs by default)
set -uo pipefail
build_dir="$1"
build_type="$2"
jobs="$3"
test_jobs="${4:-$((2 * jobs))}"
here="$(cd "$(dirname "$0")" && pwd)"

read -r hits0 misses0 < <("$here/ccache-counters.sh")
start=$(date +%s)
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" || exit 1
fi
cmake --build "$build_dir" --parallel "$jobs"
build_rc=$?
built=$(date +%s)
read -r hits1 misses1 < <("$here/ccache-counters.sh")

# A fresh build folder has no run times of its own yet: the committed ones
# let ctest start the long tests (lock waits, time-outs, database servers)
# first instead of leaving them for the end of the run.
costs="$build_dir/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ] && [ -f "$here/test-costs.txt" ]; then
  mkdir -p "$(dirname "$costs")"
  { grep -v "^#" "$here/test-costs.txt"; echo "---"; } > "$costs"
fi

test_rc=0
if [ "$build_rc" -eq 0 ]; then
  (cd "$build_dir" && ctest --output-on-failure --parallel "$test_jobs")
  test_rc=$?
fi
done_at=$(date +%s)

hits=$((hits1 - hits0))
misses=$((misses1 - misses0))
calls=$((hits + misses))
rate="-"
if [ "$calls" -gt 0 ]; then
  rate="$((100 * hits / calls))%"
fi
echo
echo "make test: build $((built - start)) s (compiler cache: $hits of $calls compilations, $rate), tests $((done_at - built)) s, total $((done_at - start)) s"
if [ "$build_rc" -ne 0 ]; then
  exit "$build_rc"
fi
exit "$test_rc"
