# Runs a benchmark twice, small, and fails when it leaves anything behind:
# once without --dir, with the system temporary folder pointed at an empty
# folder of this test (as in a ctest run), and once with --dir in an empty
# folder, where nothing may appear beside that folder either.
#
#   cmake -DBENCH=<program> "-DARGS=<arguments>" -P leaves_nothing.cmake
#
# Its scratch folder is a new one in the system temporary folder ($TMPDIR or
# /tmp), never in the build tree.

if(NOT BENCH)
  message(FATAL_ERROR "BENCH is needed")
endif()
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(base "$ENV{TMPDIR}")
else()
  set(base "/tmp")
endif()
string(RANDOM LENGTH 10 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" suffix)
set(FOLDER "${base}/plonix-left-${suffix}")
separate_arguments(arguments UNIX_COMMAND "${ARGS}")
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/tmp" "${FOLDER}/given/run")

execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${FOLDER}/tmp" "${BENCH}" ${arguments}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BENCH} without --dir failed: ${result}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${FOLDER}/tmp" "${FOLDER}/tmp/*")
if(left)
  message(FATAL_ERROR "left in the temporary folder: ${left}")
endif()

execute_process(COMMAND "${BENCH}" ${arguments} --dir "${FOLDER}/given/run" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BENCH} --dir failed: ${result}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${FOLDER}/given" "${FOLDER}/given/*")
if(NOT left STREQUAL "run")
  message(FATAL_ERROR "left beside or in the --dir folder: ${left}")
endif()
file(REMOVE_RECURSE "${FOLDER}")
