#!/usr/bin/env bash
# Checks that the compiler cache is shared between clones: clones the
# repository's committed HEAD twice into temporary folders, builds the first
# with an empty cache of its own, the second with that cache, and prints both
# times and the second build's cache-hit rate. Not a test: it takes as long as
# two builds.
#
#   tools/cache-check.sh [--test] [--jobs N] [--keep]
#     --test   run `make test` in both clones instead of `make build`
#     --jobs   parallel jobs (default: nproc)
#     --keep   leave the temporary folder (its path is printed)
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
target=build
jobs="$(nproc)"
keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --test) target=test ;;
    --jobs) jobs="$2"; shift ;;
    --keep) keep=1 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

work="$(mktemp -d /tmp/plonix-cache-check-XXXXXX)"
cleanup() {
  if [ "$keep" -eq 0 ]; then rm -rf "$work"; else echo "kept: $work"; fi
}
trap cleanup EXIT

export CCACHE_DIR="$work/ccache"
ccache -M 20G >/dev/null
git clone -q "$repo" "$work/first"
git clone -q "$repo" "$work/second-clone"   # another folder name and depth of path

run() {
  local dir="$1" log="$2" start end
  start=$(date +%s)
  if ! make -C "$dir" JOBS="$jobs" "$target" >"$log" 2>&1; then
    echo "failed in $dir, see the end of $log:" >&2
    tail -20 "$log" >&2
    keep=1
    exit 1
  fi
  end=$(date +%s)
  echo $((end - start))
}

first_s=$(run "$work/first" "$work/first.log")
ccache -z >/dev/null
second_s=$(run "$work/second-clone" "$work/second.log")
read -r hits misses < <("$repo/tools/ccache-counters.sh")
calls=$((hits + misses))
echo "first clone, empty cache:  make $target in ${first_s} s"
echo "second clone, other folder: make $target in ${second_s} s"
if [ "$calls" -gt 0 ]; then
  echo "second build's compiler cache: $hits hits of $calls compilations ($((100 * hits / calls))%)"
fi
