#!/usr/bin/env bash
# Starts the main program on the demo data directory under the user's home.
# The demo keeps the shape of an installation: <root>/Bedrijf/Data/ with the
# message folders beside Bedrijf/.
set -euo pipefail
build_dir="${1:-build}"
demo_root="${PLONIX_DEMO_ROOT:-$HOME/PlonixDemo}"
data_dir="$demo_root/Bedrijf/Data"

mkdir -p "$data_dir"
echo "Demo-gegevensmap: $data_dir"
cd "$data_dir"
exec "$build_dir/bin/PlonixKweker"
