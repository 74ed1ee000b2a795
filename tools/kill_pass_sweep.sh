#!/bin/sh
# The pass killed at every 10 ms step over a mixed receive folder, swept far
# beyond the few steps the test suite takes: each step places day
# statements, acknowledgements, relation data, FlorEcom orders, web-shop
# orders and an XML file, kills the unattended pass in a child process that
# many milliseconds after it began reading, runs the next pass and checks
# that every file is in exactly one place.
#
#   tools/kill_pass_sweep.sh [build folder] [steps]     (defaults: build, 60)
set -eu
build=${1:-build}
steps=${2:-60}
PLONIX_KILL_STEPS=$steps exec "$build/edi/edi_cycle_test" \
    --gtest_filter='KilledPassTest.AMixedFolderOfAPassKilledAtEvery10MsEndsEachFileInExactlyOnePlace'
