#!/bin/sh
# The demo data directory: made by Kalvor32 --create-data and filled by
# plonix_make_demo in a fresh folder, its tables read back with dbfread; a
# second run of plonix_make_demo leaves every file as it was.
# Arguments: the build's bin folder, tools/demo, a scratch folder.
set -eu
bin="$1"
demo="$2"
root="$3"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$root"
data="$root/Bedrijf/Data"
"$bin/Kalvor32" --create-data "$data" >/dev/null
"$bin/plonix_make_demo" "$data" "$demo"
/usr/bin/python3 "$here/check_demo_data.py" "$data"
before="$(cd "$data" && find . -type f ! -name '*.log' -exec md5sum {} + | sort)"
out="$("$bin/plonix_make_demo" "$data" "$demo")"
echo "$out"
echo "$out" | grep -q "bevat al gegevens"
after="$(cd "$data" && find . -type f ! -name '*.log' -exec md5sum {} + | sort)"
if [ "$before" != "$after" ]; then
    echo "De tweede run heeft bestanden veranderd" >&2
    exit 1
fi
rm -rf "$root"
echo "demo data directory: 1 passed, 0 failed"
