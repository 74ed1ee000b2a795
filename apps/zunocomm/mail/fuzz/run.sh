#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one of them.
#   run.sh [mime_decoder_fuzz|line_stream_fuzz] [seconds]
# LIBS_BUILD: a normal build of the tree (default build/); the path layer in
# it is brought up to date first, with JOBS compile jobs (2 by default). The
# seed corpus lies in corpus_mime/ (corpus_lines/ for the line reader); new
# inputs go to the build folder, findings (crash-*, timeout-*) to the
# current folder. A finding, once fixed, is kept in crashes_mime/ (or
# crashes_lines/): the mail test program replays both corpora and the kept
# findings on every run (ZunoCommMailFuzzCorpusTest).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../../../.."
libs="${LIBS_BUILD:-$root/build}"
build="${BUILD_DIR:-$root/build-zunocomm-fuzz}"
target="${1:-mime_decoder_fuzz}"
seconds="${2:-60}"
jobs="${JOBS:-2}"
cmake --build "$libs" --parallel "$jobs" --target platform_os > /dev/null
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLONIX_LIBS_BUILD="$(cd "$libs" && pwd)" > /dev/null
cmake --build "$build" --parallel "$jobs" --target "$target"
case "$target" in
  line_stream_fuzz) seeds="$here/corpus_lines" ;;
  *) seeds="$here/corpus_mime" ;;
esac
work="$build/work_${target}"
mkdir -p "$work"
exec "$build/$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  "$work" "$seeds"
