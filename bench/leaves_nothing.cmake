# Runs a benchmark twice, small, and fails when it leaves anything behind:
# once without --dir, with the system temporary folder pointed at an empty
# folder of this test (as in a ctest run), and once with --dir in an empty
# folder, where nothing may appear beside that folder either.
#
#   cmake -DBENCH=<program> -DFOLDER=<scratch folder> "-DARGS=<arguments>" -P leaves_nothing.cmake

if(NOT BENCH OR NOT FOLDER)
  message(FATAL_ERROR "BENCH and FOLDER are needed")
endif()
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
