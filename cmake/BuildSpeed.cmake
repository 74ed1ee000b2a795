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
add_compile_options(-fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)

# Debug information in .dwo files beside the objects: the linker does not
# copy it, which makes every link of the large test programs cheaper.
option(PLONIX_SPLIT_DWARF "Keep debug information in .dwo files" ON)
if(PLONIX_SPLIT_DWARF AND NOT PLONIX_SANITIZE)
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
endif()

# Test programs are compiled with less optimisation and line tables only:
# they make up more than half of the compilations, code generation is most
# of a compilation's time, and a test gains nothing from -O2. The libraries
# under test keep the build type's own flags, so the tests run the code as
# it ships. The test donors of the precompiled headers get the same options
# (a header is only reused with the options it was made with).
set(PLONIX_TEST_COMPILE_OPTIONS "-O1;-g1" CACHE STRING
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
