#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one of them.
#   run.sh [edifact_fuzz|orders_fuzz] [seconds]
# LIBS_BUILD: a normal build of the tree (default build/); its libraries are
# brought up to date first, with JOBS compile jobs (3 by default). The seed
# corpus lies in corpus_edifact/ (corpus_orders/ for the orders); new inputs
# go to the build folder, findings (crash-*, timeout-*) to the current folder.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
libs="${LIBS_BUILD:-$root/build}"
build="${BUILD_DIR:-$root/build-edi-fuzz}"
target="${1:-edifact_fuzz}"
seconds="${2:-60}"
jobs="${JOBS:-3}"
cmake --build "$libs" --parallel "$jobs" --target edi > /dev/null
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLONIX_LIBS_BUILD="$(cd "$libs" && pwd)" > /dev/null
cmake --build "$build" --parallel "$jobs" --target "$target"
seeds="$here/corpus_${target%_fuzz}"
work="$build/work_${target}"
mkdir -p "$work"
exec "$build/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  "$work" "$seeds"
