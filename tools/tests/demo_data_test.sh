#!/bin/sh
# The demo data directory: made by Kalvor32 --create-data and filled by
# plonix_make_demo in a fresh folder, its tables, printed letters and send
# folder read back with dbfread and pdftotext; a second run of
# plonix_make_demo leaves every file as it was.
# Arguments: the build's bin folder, tools/demo. The scratch folder is a
# short one under /tmp: the company record keeps its folders in 80
# characters, which a deep build folder would pass.
set -eu
demo="$2"
root="$(mktemp -d /tmp/plonix-demo-XXXXXX)"
programs="$(mktemp -d /tmp/plonix-demo-bin-XXXXXX)"
trap 'rm -rf "$root" "$programs"' EXIT
# The programs' lock files stay in the run's folder too.
export PLONIX_LOCK_DIR="$root/locks"
here="$(cd "$(dirname "$0")" && pwd)"
# The programs run from copies: what they write beside themselves (Log/)
# stays out of the build's bin folder.
sh "$here/../../testing/program_copy.sh" place "$1" "$programs"
bin="$programs"
# A folder too deep for the company record is refused, not stored cut.
deep="$root/$(printf 'x%.0s' $(seq 1 60))/Bedrijf/Data"
"$bin/Kalvor32" --create-data "$deep" >/dev/null
if "$bin/plonix_make_demo" "$deep" "$demo" 2>"$root/deep.err"; then
    echo "Een te lange map is niet geweigerd" >&2
    exit 1
fi
grep -q "langer dan 80 tekens" "$root/deep.err"
data="$root/Bedrijf/Data"
"$bin/Kalvor32" --create-data "$data" >/dev/null
"$bin/plonix_make_demo" "$data" "$demo"
/usr/bin/python3 "$here/check_demo_data.py" "$data"
# The whole demo: the data, the printed letters and the send folder.
before="$(cd "$root" && find . -type f ! -name '*.log' ! -name '*.err' -exec md5sum {} + | sort)"
out="$("$bin/plonix_make_demo" "$data" "$demo")"
echo "$out"
echo "$out" | grep -q "bevat al gegevens"
after="$(cd "$root" && find . -type f ! -name '*.log' ! -name '*.err' -exec md5sum {} + | sort)"
if [ "$before" != "$after" ]; then
    echo "De tweede run heeft bestanden veranderd" >&2
    exit 1
fi
echo "demo data directory: 1 passed, 0 failed"
