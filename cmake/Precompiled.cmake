# Precompiled headers: the Qt, standard and test headers that nearly every
# source includes are parsed once per kind of target instead of once per
# source.
#
# Four donor targets make the headers; every library and test program reuses
# the one of its kind (REUSE_FROM), so there are four .gch files in a build,
# not one per target:
#   plonix_pch_logic         logic libraries (PIC): QtCore and the standard library
#   plonix_pch_windows       windows libraries (PIC): the above and QtWidgets
#   plonix_pch_test          logic test programs (PIE): logic headers and GoogleTest
#   plonix_pch_test_windows  window test programs (PIE): windows headers and GoogleTest
# A precompiled header is only used with the options it was made with, which
# is why the donors get the same defaults as the targets (plonix_target_defaults)
# and the executables' donors are executables themselves.
#
# The logic headers hold no widget header: a logic file that includes one
# still fails to build. PLONIX_PCH=OFF builds without them, which shows a
# source that forgot an include of its own.

include_guard(GLOBAL)

option(PLONIX_PCH "Use precompiled headers" ON)

set(PLONIX_PCH_LOGIC_HEADERS
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <functional> <map> <memory>
  <optional> <span> <stdexcept> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDate> <QDateTime> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer> <QSet> <QString>
  <QStringList> <QTimer> <QVariant>)
# QPlainTextEdit and QScrollArea come in through the framework's edit
# controls, which four in five window sources and window tests include: each
# such compilation parsed them anew (three quarters of a megabyte of headers).
# QTest stays out, although most window tests include it: it reads
# QT_NETWORK_LIB, so the header would not serve the tests that link QtNetwork.
set(PLONIX_PCH_WIDGETS_HEADERS
  <QAction> <QApplication> <QDialog> <QFontMetrics> <QHBoxLayout> <QKeyEvent> <QLabel>
  <QLineEdit> <QMdiArea> <QMdiSubWindow> <QMenu> <QMenuBar> <QMouseEvent> <QPainter>
  <QPlainTextEdit> <QPushButton> <QScrollArea> <QToolButton> <QVBoxLayout> <QWidget>)
set(PLONIX_PCH_TEST_HEADERS <gtest/gtest.h> <QProcess> <QTemporaryDir>)

function(_plonix_pch_donor name)
  cmake_parse_arguments(ARG "EXECUTABLE;WIDGETS;TEST" "" "" ${ARGN})
  if(TARGET ${name})
    return()
  endif()
  if(ARG_EXECUTABLE)
    add_executable(${name} EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch/donor_main.cpp)
  else()
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/pch/donor.cpp)
  endif()
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  plonix_target_defaults(${name})
  set(_headers ${PLONIX_PCH_LOGIC_HEADERS})
  target_link_libraries(${name} PRIVATE Qt6::Core)
  if(ARG_WIDGETS)
    list(APPEND _headers ${PLONIX_PCH_WIDGETS_HEADERS})
    target_link_libraries(${name} PRIVATE Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
  endif()
  if(ARG_TEST)
    plonix_test_compile_options(${name})
    list(APPEND _headers ${PLONIX_PCH_TEST_HEADERS})
    target_link_libraries(${name} PRIVATE GTest::gtest Qt6::Test)
  endif()
  target_precompile_headers(${name} PRIVATE ${_headers})
endfunction()

# Gives <target> the precompiled headers of its kind: LOGIC or WINDOWS, and
# TEST for a test program.
function(plonix_use_precompiled_headers target)
  cmake_parse_arguments(ARG "WIDGETS;TEST" "" "" ${ARGN})
  if(NOT PLONIX_PCH)
    return()
  endif()
  set(_donor plonix_pch_logic)
  set(_args)
  if(ARG_WIDGETS)
    set(_donor plonix_pch_windows)
    list(APPEND _args WIDGETS)
  endif()
  if(ARG_TEST)
    string(REPLACE "plonix_pch_" "plonix_pch_test_" _donor ${_donor})
    string(REPLACE "_test_logic" "_test" _donor ${_donor})
    list(APPEND _args TEST EXECUTABLE)
  endif()
  _plonix_pch_donor(${_donor} ${_args})
  target_precompile_headers(${target} REUSE_FROM ${_donor})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _plonix_pch_skip_empty_moc [[${target}]])")
endfunction()

# AUTOMOC gives every target a mocs_compilation.cpp; in a target none of whose
# headers declares a Q_OBJECT, Q_GADGET or Q_NAMESPACE it is an empty unit,
# whose compilation with the precompiled header did nothing but load it (half
# a second to the compiler, against a few hundredths without: most targets,
# the test programs above all, have no such header). AUTOMOC looks for
# headers listed among the target's sources and beside each source with its
# base name (foo.h, foo_p.h for foo.cpp); so does this, when the directory is
# configured. A header that gets its first Q_OBJECT before the next configure
# only has its moc compiled without the precompiled header: slower, not wrong.
function(_plonix_pch_skip_empty_moc target)
  get_target_property(_automoc ${target} AUTOMOC)
  if(NOT _automoc)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  foreach(_source ${_sources})
    if(_source MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${_source})
      set(_source ${_dir}/${_source})
    endif()
    if(_source MATCHES "\\.(h|hh|hpp|hxx)$")
      set(_headers ${_source})
    else()
      string(REGEX REPLACE "\\.[^./]*$" "" _base ${_source})
      set(_headers ${_base}.h ${_base}.hh ${_base}.hpp ${_base}.hxx ${_base}_p.h)
    endif()
    foreach(_header ${_headers})
      if(EXISTS ${_header})
        file(STRINGS ${_header} _declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(_declares)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  get_target_property(_binary_dir ${target} BINARY_DIR)
  set_property(SOURCE ${_binary_dir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
    PROPERTY SKIP_PRECOMPILE_HEADERS ON)
endfunction()
