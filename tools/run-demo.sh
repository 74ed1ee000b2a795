#!/usr/bin/env bash
# Starts the main program on the demo data directory under the user's home.
# The demo keeps the shape of an installation: <root>/Bedrijf/Data/ with the
# message folders beside Bedrijf/. A demo data directory without DBFS.DBF is
# made first by the table maintenance tool from the default data dictionary
# (the tool never overwrites an existing data directory), then filled with a
# small grower's office from the import files in tools/demo (plonix_make_demo
# leaves a data directory that already holds data alone). Two of its orders
# have their delivery notes printed, into PDF files in <root>/Afdrukken/, and
# one of them is queued for sending in <root>/Edi/Data/Out/; nothing is sent.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build_dir="${1:-build}"
demo_root="${PLONIX_DEMO_ROOT:-$HOME/PlonixDemo}"
data_dir="$demo_root/Bedrijf/Data"

# Names are matched without regard to case, as the programs do.
if ! find "$data_dir" -maxdepth 1 -iname DBFS.DBF 2>/dev/null | grep -q .; then
    echo "Demo-gegevensmap aanmaken: $data_dir"
    "$build_dir/bin/Kalvor32" --create-data "$data_dir"
fi
"$build_dir/bin/plonix_make_demo" "$data_dir" "$here/demo"
# The program finds its data directory in the settings file beside it; a
# settings file that is already there (another data directory) is left alone.
settings="$build_dir/bin/PlonixKweker.INI"
if [ ! -f "$settings" ]; then
    # The demo company 001 and its location 1 are chosen from the start.
    printf '[BestDefs]\r\nDirectory=%s/\r\n[Diversen]\r\nBedryfsnr=001\r\nBedryfsloc=1\r\n' \
        "$data_dir" > "$settings"
fi
echo "Demo-gegevensmap: $data_dir"
cd "$data_dir"
exec "$build_dir/bin/PlonixKweker" "${@:2}"
