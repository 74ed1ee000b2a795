# One function per kind of target. A folder's CMakeLists.txt names its sources
# and what it links; warnings, Qt definitions, include roots, test timeouts and
# fixture folders are set here once.
#
#   plonix_add_library(<name> SOURCES ... [LINK ...] [WIDGETS])
#   plonix_add_app(<name> SOURCES ... [LINK ...] [WIDGETS])
#   plonix_add_test(<name> SOURCES ... [LINK ...] [WIDGETS])
#   plonix_add_benchmark(<name> SOURCES ... [LINK ...])
#
# A logic library links QtCore and lower logic libraries only. WIDGETS marks a
# windows library (its name ends in "_windows"); a logic library that asks for
# a windows library, or for QtWidgets, is a configure error, so a widget header
# included from logic code fails to compile.

include_guard(GLOBAL)
include(Precompiled)

macro(plonix_add_subdirectories)
  foreach(_dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_dir}/CMakeLists.txt)
      add_subdirectory(${_dir})
    endif()
  endforeach()
endmacro()

function(plonix_target_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wshadow -Wsuggest-override -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_TO_ASCII
    QT_RESTRICTED_CAST_FROM_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(PLONIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

function(_plonix_check_logic_links name widgets)
  if(widgets)
    return()
  endif()
  foreach(_lib ${ARGN})
    if(_lib MATCHES "_windows$" OR _lib MATCHES "Qt6::(Widgets|PrintSupport)")
      message(FATAL_ERROR "${name} is a logic target and may not link ${_lib}")
    endif()
  endforeach()
endfunction()

# SHARED makes a shared library in build/bin beside the programs (a host
# program loads it from there), named OUTPUT_NAME when given.
function(plonix_add_library name)
  cmake_parse_arguments(ARG "WIDGETS;SHARED" "OUTPUT_NAME" "SOURCES;LINK" ${ARGN})
  _plonix_check_logic_links(${name} "${ARG_WIDGETS}" ${ARG_LINK})
  if(ARG_WIDGETS AND NOT name MATCHES "_windows$")
    message(FATAL_ERROR "windows library ${name} must be named <folder>_windows")
  endif()
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    if(ARG_OUTPUT_NAME)
      set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
    endif()
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  plonix_target_defaults(${name})
  if(ARG_SHARED)
    # The static libraries end up inside the shared one only: a program that
    # links it must not get second copies of their globals.
    target_link_libraries(${name} PUBLIC Qt6::Core PRIVATE ${ARG_LINK})
  else()
    target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_LINK})
  endif()
  if(ARG_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    plonix_use_precompiled_headers(${name} WIDGETS)
    plonix_unity_build(${name} WINDOWS)
  else()
    plonix_use_precompiled_headers(${name})
    plonix_unity_build(${name} LOGIC)
  endif()
endfunction()

function(plonix_add_app name)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  plonix_target_defaults(${name})
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARG_LINK})
  # Compiled with the libraries' options, so the libraries' precompiled
  # headers of the same kind serve the programs too.
  if(ARG_WIDGETS)
    target_link_libraries(${name} PRIVATE Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    plonix_use_precompiled_headers(${name} WIDGETS)
  else()
    plonix_use_precompiled_headers(${name})
  endif()
  # The programs lie beside each other, as the main program expects of the
  # programs it starts.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  plonix_unity_build(${name} LOGIC)
endfunction()

# One test program per folder: <folder>/tests/*_test.cpp. Each test case
# becomes a CTest test; every test runs offscreen with a time limit. Fixtures
# lie in <folder>/tests/fixtures and are reached through FixtureDir().
function(plonix_add_test name)
  if(NOT PLONIX_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  plonix_target_defaults(${name})
  plonix_test_compile_options(${name})
  if(ARG_WIDGETS)
    # The windows libraries' Qt modules, as the window tests' precompiled
    # header was made with them (a test of a program that links no printing
    # would otherwise compile without it).
    target_link_libraries(${name} PRIVATE plonix_testing_gui Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    plonix_use_precompiled_headers(${name} WIDGETS TEST)
  else()
    target_link_libraries(${name} PRIVATE plonix_testing)
    plonix_use_precompiled_headers(${name} TEST)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock Qt6::Test ${ARG_LINK})
  plonix_unity_build(${name} TEST)
  # Only a path relative to the repository root goes into the compiled test:
  # absolute paths would differ between clones and defeat the compiler cache.
  # The tests find their folders through testing/build_paths.h and
  # TestSourceDir()/FixtureDir() of testing/data_directory.h.
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(_folder STREQUAL "")
    set(_folder ".")
  endif()
  target_compile_definitions(${name} PRIVATE PLONIX_TEST_FOLDER="${_folder}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    PROPERTIES
      # One value per property: gtest_discover_tests splits a list.
      ENVIRONMENT "PLONIX_TEST_TEMPLATE=${PLONIX_TEST_TEMPLATE}"
      ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen"
      FIXTURES_REQUIRED TemplateData
      TIMEOUT 120)
endfunction()

function(plonix_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  plonix_target_defaults(${name})
  target_link_libraries(${name} PRIVATE Qt6::Core ${ARG_LINK})
  # Compiled with the libraries' options, so the libraries' precompiled
  # headers serve them too: those of the windows libraries for a benchmark of
  # windows, the logic ones for the others.
  if(ARG_LINK MATCHES "_windows(;|$)")
    plonix_use_precompiled_headers(${name} WIDGETS)
  else()
    plonix_use_precompiled_headers(${name})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
endfunction()
