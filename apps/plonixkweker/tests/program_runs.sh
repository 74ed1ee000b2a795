#!/bin/sh
# The main program as growers start it, on a data directory of its own:
#   batch        /BACKGROUND runs one pass between the two batch lines, exit 0
#   nodata       /BACKGROUND without DBFS.DBF logs why and exits non-zero
#   host         the host program runs a batch pass through the library
#   instance     a second interactive start ends at once while the first runs;
#                a /BACKGROUND run next to it does nothing and says why (log
#                and standard error); an "EDI=" run next to it does start
# Arguments: the case, the bin folder (PlonixKweker, Kalvor32, plonix_host).
set -eu
case_name=$1
work=$(mktemp -d)
trap 'kill $first 2>/dev/null || true; rm -rf "$work"' EXIT
first=
# The programs run from copies in the scratch folder: their log (Log/) and
# whatever else they write beside themselves stay out of the build's bin.
sh "$(dirname "$0")/../../../testing/program_copy.sh" place "$2" "$work/bin"
bin="$work/bin"
export XDG_CONFIG_HOME="$work/config" PLONIX_LOCK_DIR="$work/locks" QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME"
data="$work/root/Bedrijf/Data"
log="$bin/Log/PlonixKweker.log"

settings() {
    printf '[BestDefs]\r\nDirectory=%s/\r\n' "$1" > "$XDG_CONFIG_HOME/PlonixKweker.INI"
}
lines_of() { [ -f "$1" ] && wc -l < "$1" || echo 0; }
new_lines() { tail -n +"$(( $2 + 1 ))" "$1" 2>/dev/null || true; }

case "$case_name" in
batch)
    "$bin/Kalvor32" --create-data "$data" > /dev/null
    settings "$data"
    before=$(lines_of "$log")
    "$bin/PlonixKweker" /BACKGROUND TERMINALSERVER
    new=$(new_lines "$log" "$before")
    echo "$new"
    echo "$new" | grep -q "Start batchverwerking"
    echo "$new" | grep -q "Einde batchverwerking"
    ;;
nodata)
    mkdir -p "$data"
    settings "$data"
    before=$(lines_of "$log")
    if "$bin/PlonixKweker" /BACKGROUND TERMINALSERVER; then
        echo "started without a data dictionary"; exit 1
    fi
    new=$(new_lines "$log" "$before")
    echo "$new"
    echo "$new" | grep -q "DBFS.DBF"
    if echo "$new" | grep -q "Start batchverwerking"; then exit 1; fi
    ;;
host)
    "$bin/Kalvor32" --create-data "$data" > /dev/null
    settings "$data"
    hostlog="$bin/Log/plonix_host.log"
    before=$(lines_of "$hostlog")
    "$bin/plonix_host" background TERMINALSERVER
    new=$(new_lines "$hostlog" "$before")
    echo "$new"
    echo "$new" | grep -q "Einde verwerking"
    ;;
instance)
    "$bin/Kalvor32" --create-data "$data" > /dev/null
    settings "$data"
    "$bin/PlonixKweker" TERMINALSERVER &
    first=$!
    # The first start registers its title (a local socket in the lock
    # folder) during its start-up.
    tries=0
    until [ -n "$(find "$PLONIX_LOCK_DIR" -type s 2>/dev/null)" ]; do
        sleep 0.5; tries=$((tries + 1))
        [ $tries -lt 60 ] || { echo "first start did not come up"; exit 1; }
    done
    kill -0 "$first"
    if timeout 20 "$bin/PlonixKweker" TERMINALSERVER; then
        echo "second interactive start did not end"; exit 1
    fi
    [ $? -ne 124 ] || { echo "second start hung"; exit 1; }
    # A scheduled batch run of the same user next to it tells why it did nothing.
    before=$(lines_of "$log")
    if timeout 30 "$bin/PlonixKweker" /BACKGROUND TERMINALSERVER 2> "$work/stderr"; then
        echo "batch run next to a running instance did not refuse"; exit 1
    fi
    grep -q "draait al voor deze gebruiker" "$work/stderr" || { echo "no reason on standard error"; exit 1; }
    new_lines "$log" "$before" | grep -q "draait al voor deze gebruiker" || { echo "no reason in the log"; exit 1; }
    # Message processing runs under its own title next to the interactive one.
    before=$(lines_of "$log")
    timeout 30 "$bin/PlonixKweker" EDI=60 /BACKGROUND TERMINALSERVER
    new_lines "$log" "$before" | grep -q "Einde batchverwerking"
    kill -0 "$first"
    ;;
*)
    echo "unknown case $case_name"; exit 2
    ;;
esac
