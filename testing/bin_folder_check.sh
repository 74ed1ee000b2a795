#!/bin/sh
# The build's bin folder as the build left it, before and after a test run.
# Tests write under temporary folders of their own and run the programs from
# copies (testing/program_copy.sh); a file a test left in bin would be found
# by the next run and hide what that run does.
#
#   bin_folder_check.sh snapshot <bin folder> <list file>
#   bin_folder_check.sh check <bin folder> <list file>
# The list holds every entry of the folder with its size and time for files;
# the check fails with the entries that were added, removed or changed.
#   bin_folder_check.sh runpath <bin folder> <build folder>
# fails when a program or library in bin finds its libraries through an
# absolute path of the build folder: the run path is relative ($ORIGIN), so
# the programs run the same from a copy or a moved build.
set -eu
mode=$1
bin=$2
list=$3

listing() {
    (cd "$bin" && find . -mindepth 1 \( -type f -printf '%p file %s %T@\n' \) -o -printf '%p %y\n') | LC_ALL=C sort
}

case "$mode" in
snapshot)
    mkdir -p "$(dirname "$list")"
    listing > "$list"
    ;;
check)
    now=$(mktemp)
    trap 'rm -f "$now"' EXIT
    listing > "$now"
    if ! diff "$list" "$now" > /dev/null; then
        echo "The tests changed the bin folder $bin (< before, > after):"
        diff "$list" "$now" || true
        exit 1
    fi
    ;;
runpath)
    build=$3
    found=0
    for file in "$bin"/*; do
        [ -f "$file" ] || continue
        paths=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
        case "$paths" in
        *"$build"*)
            echo "$(basename "$file"): run path $paths"
            found=1
            ;;
        esac
    done
    exit $found
    ;;
*)
    echo "bin_folder_check.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
