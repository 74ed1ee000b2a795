# What keeps the build fast: the compiler cache shared between clones, a fast
# linker and debug information split off the objects.
#
# The cache. Its base directory is the repository root, so ccache hands the
# compiler relative paths and two clones in different folders produce the
# same object files; no compiled file but testing/build_paths.cpp may hold an
# absolute path of the source or build tree (tests find their folders through
# testing/build_paths.h). The debug information maps the build folder to ".",
# which also lets ccache leave the working directory out of its hash. The
# sloppiness lets it cache with precompiled headers, whose .gch files the
# build writes just before the compilations that use them, and the inode
# cache keeps it from hashing those large files anew for every compilation
# that includes them. The settings go
# through the launcher, so every way of building (make, cmake --build, an
# IDE) gets them.

include_guard(GLOBAL)
include(CheckLinkerFlag)

find_program(PLONIX_CCACHE ccache)
if(PLONIX_CCACHE)
  set(_launcher ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    CCACHE_INODECACHE=true
    ${PLONIX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
# A source included by absolute path (as the batches of a unity build include
# theirs, see below) is recorded relative to the build folder as well; the
# build folder's own map comes last, as GCC applies the last one that matches
# and the build folder usually lies in the source tree.
file(RELATIVE_PATH _source_from_build ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/$" "" _source_from_build "${_source_from_build}")
if(_source_from_build STREQUAL "")
  set(_source_from_build ".")
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=${_source_from_build}/
  -fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)

# AUTOMOC runs on a target's headers only once the libraries it links are
# built, unless told otherwise; no target here generates a header another
# one includes, so a target's moc and compilations start as soon as a
# processor is free instead of waiting for the floors below.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Debug information in .dwo files beside the objects: the linker does not
# copy it, which makes every link of the large test programs cheaper.
option(PLONIX_SPLIT_DWARF "Keep debug information in .dwo files" ON)
if(PLONIX_SPLIT_DWARF AND NOT PLONIX_SANITIZE)
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
endif()

# Debug information of a RelWithDebInfo build: line tables and function
# names (-g1), enough for a backtrace with file and line of every frame. Full
# debug information (local variables and types, -g) made every compilation of
# the libraries about a quarter slower; -DPLONIX_DEBUG_INFO=-g gives it back,
# and a Debug build has it anyway.
set(PLONIX_DEBUG_INFO "-g1" CACHE STRING
  "Debug information option of RelWithDebInfo builds (-g1: line tables, -g: full)")
if(PLONIX_DEBUG_INFO)
  add_compile_options("$<$<CONFIG:RelWithDebInfo>:${PLONIX_DEBUG_INFO}>")
endif()

# Test programs are compiled without optimisation and with line tables only:
# they make up more than half of the compilations, and code generation is
# most of a compilation's time (-O0 compiles a test batch in about two thirds
# of the time -O1 takes, while the suite runs only a few percent longer: the
# tests spend their time in the libraries and on files). The libraries under test keep the
# build type's own flags, so the tests run the code as it ships. The test
# donors of the precompiled headers get the same options (a header is only
# reused with the options it was made with).
set(PLONIX_TEST_COMPILE_OPTIONS "-O0;-g1" CACHE STRING
  "Compile options of test programs in RelWithDebInfo builds (empty: the build type's own)")

function(plonix_test_compile_options target)
  if(PLONIX_TEST_COMPILE_OPTIONS)
    target_compile_options(${target} PRIVATE
      "$<$<CONFIG:RelWithDebInfo>:${PLONIX_TEST_COMPILE_OPTIONS}>")
  endif()
endfunction()

# mold where Debian has it, else gold; the default linker otherwise.
foreach(_linker mold gold)
  check_linker_flag(CXX -fuse-ld=${_linker} PLONIX_HAS_LD_${_linker})
  if(PLONIX_HAS_LD_${_linker})
    add_link_options(-fuse-ld=${_linker})
    message(STATUS "Linker: ${_linker}")
    break()
  endif()
endforeach()

# Unity builds: a target's sources are compiled in batches, each batch one
# compilation that includes its sources one after the other. Most of a small
# source's compilation is the same for every source (loading the precompiled
# headers, instantiating and generating the Qt and standard templates they
# use), and a batch does that once. The batch size is a compromise: larger
# batches build a clean tree faster, smaller ones keep the rebuild after an
# edit of one source short (the edit rebuilds its whole batch). A source
# larger than PLONIX_UNITY_MAX_SOURCE_BYTES stays a compilation of its own:
# it gains little from a batch and would make its batch's rebuild long.
#
# The sources of one batch share one translation unit, so the helpers of
# their anonymous namespaces and their static functions, their namespace
# aliases and the names that a using-directive brings in must differ in
# name from those of every other source of the target (batches change as
# sources come and go): a helper that two sources would both name alike gets
# a name of its own file (kGridFormSection, not kSection). Only a source
# that cannot be batched for a reason outside its own file gets
# SKIP_UNITY_BUILD_INCLUSION in its folder's CMakeLists.txt, with the reason.
# -DPLONIX_UNITY_BUILD=OFF compiles every source on its own.
#
# Larger batches in the test programs were measured with every test source
# batched (no compiler cache, six jobs on a loaded machine): 16 cut the
# processor time of compiling and linking all test programs from 814-991 s
# to 729-864 s (a tenth to an eighth), 12 lay in between, but the rebuild
# after an edit of one test of orders or offers took 20-25 s with 16 and
# 15-18 s with 12 instead of 10-16 s, so they stay at 8. Measured again for
# the test programs and the windows libraries together (eight targets, their
# batches compiled anew, four jobs): 12 took 166-190 s of processor time
# against 195-203 s with 8, 16 no less than 12; the rebuild after an edit of
# one test took 12-16 s instead of 8-11 s, of one window source (and the main
# program) 18 s instead of 12 s. The windows stay at 8 too.
#
# The batch files CMake writes include the sources by absolute path. The
# compiler cache keeps sharing objects between clones: the batch files lie in
# the build folder, under the cache's base directory, so ccache compares the
# preprocessed batches with their paths made relative, and the source tree is
# mapped to its path relative to the build folder in the debug information
# and in __FILE__ (as it is for a source compiled on its own, see above).
option(PLONIX_UNITY_BUILD "Compile the sources of a target in batches (unity build)" ON)
set(PLONIX_UNITY_BATCH_LOGIC 8 CACHE STRING "Sources per batch in the logic libraries and the programs")
set(PLONIX_UNITY_BATCH_WINDOWS 8 CACHE STRING "Sources per batch in the windows libraries")
set(PLONIX_UNITY_BATCH_TEST 8 CACHE STRING "Sources per batch in the test programs")
set(PLONIX_UNITY_MAX_SOURCE_BYTES 40000 CACHE STRING
  "A source larger than this is compiled on its own in a unity build")
# plonix_unity_build(<target> LOGIC|WINDOWS|TEST): batches the target's
# sources, with the batch size of its kind. The large sources are found at
# the end of the folder's CMakeLists.txt, so sources added to the target
# after it was made count too.
function(plonix_unity_build target kind)
  if(NOT PLONIX_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${PLONIX_UNITY_BATCH_${kind}})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _plonix_unity_skip_large_sources [[${target}]])")
endfunction()

function(_plonix_unity_skip_large_sources target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  foreach(_source ${_sources})
    if(NOT _source MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${_source})
      set(_source ${_dir}/${_source})
    endif()
    if(EXISTS ${_source})
      file(SIZE ${_source} _bytes)
      if(_bytes GREATER PLONIX_UNITY_MAX_SOURCE_BYTES)
        set_property(SOURCE ${_source} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()
