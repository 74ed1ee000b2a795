#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one of them.
#   run.sh [dbf_fuzz|mdx_fuzz] [seconds]
# The seed corpus lies in corpus_dbf/ (corpus_mdx/ for the index); new inputs
# go to the build folder, findings (crash-*, timeout-*) to the current folder.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${BUILD_DIR:-$here/../../../build-fuzz}"
target="${1:-dbf_fuzz}"
seconds="${2:-60}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" --target "$target"
seeds="$here/corpus_${target%_fuzz}"
work="$build/work_${target}"
mkdir -p "$work"
exec "$build/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  "$work" "$seeds"
