#!/bin/sh
# The floor check on the repository, and on small trees of its own: an
# include or a library link that reaches a higher floor, a folder on the same
# floor, or another program's folder fails it; tests are not checked.
set -eu
script="$1"
repository="$2"
python3 "$script" "$repository"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    while [ $# -gt 1 ]; do
        mkdir -p "$(dirname "$work/tree/$1")"
        printf '#include "%s"\n' "$2" >"$work/tree/$1"
        shift 2
    done
}
expect() {
    if python3 "$script" "$work/tree" >"$work/out" 2>&1; then result=pass; else result=fail; fi
    if [ "$result" != "$1" ]; then
        echo "expected $1, got $result: $2"
        cat "$work/out"
        exit 1
    fi
}
tree core/a.cpp platform/os/paths.h orders/b.cpp core/globals.h apps/drevon/c.cpp apps/shell/program_shell.h
expect pass "includes of lower floors and of the programs' shared folder"
tree core/tests/a_test.cpp apps/zunocomm/x.h orders/ui/tests/b_test.cpp reports/r.h
expect pass "tests stand above every floor"
tree orders/ui/window.cpp offers/day_statement_exports.h
expect fail "orders includes offers"
tree masters/takeover/run.cpp apps/zunocomm/comm_settings.h
expect fail "masters includes a program"
tree windows/a.cpp dataforms/b.h
expect fail "windows includes dataforms on its own floor"
tree apps/plonixkweker/a.cpp apps/zunocomm/comm_settings.h
expect fail "a program includes another program's folder"
# Library links: a lower folder's library that links a higher one.
links() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/orders" "$work/tree/offers" "$work/tree/orders/tests"
    printf 'plonix_add_library(offers SOURCES a.cpp LINK orders)\n' >"$work/tree/offers/CMakeLists.txt"
    printf 'plonix_add_library(orders_windows WIDGETS SOURCES ui/a.cpp\n  LINK orders %s framework_windows)\n' "$1" \
        >"$work/tree/orders/CMakeLists.txt"
}
links ""
expect pass "orders links what is below it"
links offers
expect fail "orders links the offers above it"
