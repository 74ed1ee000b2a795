#!/bin/sh
# The programs of the build, run from a folder of the test's own. A program
# keeps its log (Log/), settings and state files beside itself; run from the
# build's bin folder it would leave them there for the next run to find.
#
#   program_copy.sh place <bin folder> <folder>
#       puts the programs, the shared libraries beside them and the default
#       dictionaries into <folder> (hard links where it can, copies elsewhere;
#       a hard link keeps the program's folder its own, where a symbolic link
#       would lead the program back to bin)
#   program_copy.sh run <bin folder> <program> [arguments...]
#       places them in a new temporary folder, runs the program from there
#       with the arguments and removes the folder; exits with the program's
#       status
set -eu
mode=$1
bin=$2
shift 2

place() {
    target=$1
    mkdir -p "$target/dictionary" "$target/zunocomm-dictionary"
    for file in "$bin"/* "$bin"/dictionary/* "$bin"/zunocomm-dictionary/*; do
        [ -f "$file" ] || continue
        case "$file" in
        "$bin"/dictionary/*) to="$target/dictionary/$(basename "$file")" ;;
        "$bin"/zunocomm-dictionary/*) to="$target/zunocomm-dictionary/$(basename "$file")" ;;
        *.so | *.so.*) to="$target/$(basename "$file")" ;;
        *) [ -x "$file" ] || continue; to="$target/$(basename "$file")" ;;
        esac
        ln "$file" "$to" 2>/dev/null || cp -p "$file" "$to"
    done
}

case "$mode" in
place)
    place "$1"
    ;;
run)
    program=$1
    shift
    work=$(mktemp -d "${TMPDIR:-/tmp}/plonix-program-XXXXXX")
    trap 'rm -rf "$work"' EXIT
    place "$work"
    status=0
    "$work/$program" "$@" || status=$?
    exit $status
    ;;
*)
    echo "program_copy.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
