#!/usr/bin/env bash
# Measures a cold build: clones the repository's committed HEAD into a
# temporary folder, configures it as `make` does and builds it with an empty
# compiler cache of its own (as on a new machine), then prints the build's
# seconds, its compilations and the ten slowest files (from ninja's
# .ninja_log), with the machine's load before and after. Not a test: it takes
# as long as a build without any cache. Compare two changes by running it on
# each, at the same load.
#
#   tools/cold-build.sh [--jobs N] [--target T] [--cpus LIST] [--test]
#                       [--no-cache | --cache-dir DIR] [--commit REV] [--keep]
#                       [-DNAME=VALUE ...]
#     --jobs       parallel jobs (default: nproc, or the number of --cpus)
#     --target     what to build (default: all; `programs` is what `make run` builds)
#     --cpus       run on these processors only (taskset -c LIST, e.g. 0,1)
#     --test       run the whole CTest suite after the build and time it too
#                  (two tests a processor, as `make test` runs them)
#     --no-cache   build with the compiler cache switched off (CCACHE_DISABLE=1)
#     --cache-dir  use (and keep) this cache folder instead of an empty one; a
#                  second run with the same folder builds another clone in
#                  another folder from the first one's cache and prints the
#                  cache's hits
#     --commit     build this commit instead of HEAD (compare a change
#                  against the commit before it in turns, at the same load)
#     --keep       leave the temporary folder (its path is printed)
#     -DNAME=VALUE passed to cmake when configuring (compare a setting, e.g.
#                  -DPLONIX_UNITY_BATCH_TEST=16, against the default)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
jobs=""
target=all
cpus=""
run_tests=0
cache=fresh
cache_dir=""
keep=0
revision=HEAD
cmake_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="$2"; shift ;;
    --target) target="$2"; shift ;;
    --cpus) cpus="$2"; shift ;;
    --test) run_tests=1 ;;
    --no-cache) cache=off ;;
    --cache-dir) cache=dir; cache_dir="$2"; shift ;;
    --commit) revision="$2"; shift ;;
    --keep) keep=1 ;;
    -D*) cmake_args+=("$1") ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
pin=()
if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
  if [ -z "$jobs" ]; then
    jobs="$(taskset -c "$cpus" nproc)"
  fi
fi
jobs="${jobs:-$(nproc)}"

work="$(mktemp -d /tmp/plonix-cold-build-XXXXXX)"
cleanup() {
  if [ "$keep" -eq 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi
}
trap cleanup EXIT

commit="$(git -C "$repo" rev-parse --verify "$revision^{commit}")"
git clone -q --no-checkout "$repo" "$work/clone"
git -C "$work/clone" checkout -q "$commit"
build="$work/clone/build"
log="$work/build.log"

case "$cache" in
  off) export CCACHE_DISABLE=1 ;;
  fresh) export CCACHE_DIR="$work/ccache" ;;
  dir) mkdir -p "$cache_dir"; export CCACHE_DIR="$(cd "$cache_dir" && pwd)" ;;
esac
if [ "$cache" != off ] && command -v ccache >/dev/null 2>&1; then
  ccache -M 20G >/dev/null
  ccache -z >/dev/null
fi
load_before="$(uptime | sed 's/.*load average: //')"
start=$(date +%s)
if ! "${pin[@]}" cmake -S "$work/clone" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}" >"$log" 2>&1; then
  echo "configuring failed, see the end of $log:" >&2
  tail -20 "$log" >&2
  keep=1
  exit 1
fi
configured=$(date +%s)
# The processor time of the build (all compilations and links together) is
# far less sensitive to other work on the machine than its seconds.
TIMEFORMAT="%U %S"
if ! { time "${pin[@]}" cmake --build "$build" --parallel "$jobs" --target "$target" >>"$log" 2>&1; } 2>"$work/build.cpu"; then
  echo "the build failed, see the end of $log:" >&2
  tail -20 "$log" >&2
  keep=1
  exit 1
fi
built=$(date +%s)
load_after="$(uptime | sed 's/.*load average: //')"

tests_line=""
if [ "$run_tests" -eq 1 ]; then
  tests_start=$(date +%s)
  tests_rc=0
  # Two tests a processor, as `make test` runs them.
  (cd "$build" && "${pin[@]}" ctest --parallel "$((2 * jobs))" >"$work/ctest.log" 2>&1) || tests_rc=$?
  tests_end=$(date +%s)
  summary="$(grep -E 'tests passed|tests failed' "$work/ctest.log" | tail -1)"
  tests_line="tests: $((tests_end - tests_start)) s ($summary), load after: $(uptime | sed 's/.*load average: //')"
  if [ "$tests_rc" -ne 0 ]; then
    keep=1
  fi
fi

case "$cache" in
  off) cache_text="compiler cache off" ;;
  fresh) cache_text="empty compiler cache" ;;
  dir) cache_text="compiler cache $CCACHE_DIR" ;;
esac
echo "commit $commit, target $target, $jobs jobs${cpus:+ on processors $cpus}, $cache_text${cmake_args[*]:+, ${cmake_args[*]}}"
echo "configure: $((configured - start)) s"
echo "build: $((built - configured)) s, processor time $(awk '{printf "%d", $1 + $2}' "$work/build.cpu") s"
echo "load (1, 5, 15 min) before: $load_before; after: $load_after"
# .ninja_log: start and end in milliseconds, then the output. A compilation
# makes an object file or a precompiled header.
awk -F '\t' '
  NR > 1 && ($4 ~ /\.o$/ || $4 ~ /\.gch$/) {
    n++; ms = $2 - $1; sum += ms
  }
  END { printf "compilations: %d, their times added up: %d s\n", n, sum / 1000 }' "$build/.ninja_log"
if [ "$cache" != off ]; then
  read -r hits misses < <("$repo/tools/ccache-counters.sh")
  echo "compiler cache: $hits hits of $((hits + misses)) compilations"
fi
echo "slowest ten:"
# Sorted whole before the first ten are taken: head closing the pipe early
# must not end the script (pipefail) before the tests' line is printed.
awk -F '\t' 'NR > 1 { printf "%8.1f s  %s\n", ($2 - $1) / 1000, $4 }' "$build/.ninja_log" | sort -rn >"$work/slowest.txt"
head -10 "$work/slowest.txt"
if [ -n "$tests_line" ]; then
  echo "$tests_line"
  echo "build and tests: $((tests_end - start)) s"
fi
