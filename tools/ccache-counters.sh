#!/usr/bin/env bash
# Prints "<hits> <misses>" of the compiler cache's counters so far (direct and
# preprocessed hits together; misses of compilations it could cache). Prints
# "0 0" when ccache is missing.
set -euo pipefail
if ! command -v ccache >/dev/null 2>&1; then
  echo "0 0"
  exit 0
fi
ccache --print-stats 2>/dev/null | awk '
  $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
  $1 == "cache_miss" { misses += $2 }
  END { printf "%d %d\n", hits, misses }'
