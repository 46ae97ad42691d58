# What makes a build from scratch quicker without changing what it builds.
# Included by the project and by the fuzz project with BC_CHECKOUT set to the
# top of the checkout.

# Unity builds: bc_unity(target) compiles a target's sources in batches of
# BC_UNITY_BATCH, one translation unit a batch, so the headers a batch shares
# are read and their templates made once. Changing one source recompiles its
# batch. The batches include their sources by paths relative to the checkout
# (CMake's own unity files name them by absolute paths, which would keep the
# compiler cache from reusing a batch in a checkout in another folder).
# BC_UNITY=OFF compiles file by file.
option(BC_UNITY "Compile each target's sources in batches (unity build)" ON)
set(BC_UNITY_BATCH 8 CACHE STRING "Sources in one unity batch")

function(bc_unity target)
  if(NOT BC_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(cpps "")
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
    # Only the checkout's own sources: generated ones are compiled alone.
    cmake_path(IS_PREFIX BC_CHECKOUT ${path} NORMALIZE inside)
    cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE generated)
    if(inside AND NOT generated)
      list(APPEND cpps ${path})
    endif()
  endforeach()
  list(LENGTH cpps count)
  if(count LESS 2)
    return()
  endif()
  list(SORT cpps)
  set(batches "")
  set(text "")
  set(index 0)
  set(in_batch 0)
  foreach(path IN LISTS cpps)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${BC_CHECKOUT} OUTPUT_VARIABLE relative)
    string(APPEND text "#include \"${relative}\"\n")
    math(EXPR in_batch "${in_batch} + 1")
    if(in_batch EQUAL BC_UNITY_BATCH)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${index}.cpp)
      file(CONFIGURE OUTPUT ${batch} CONTENT "// Written by cmake/speed.cmake.\n${text}" @ONLY)
      list(APPEND batches ${batch})
      set(text "")
      set(in_batch 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(in_batch GREATER 0)
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/unity_${index}.cpp)
    file(CONFIGURE OUTPUT ${batch} CONTENT "// Written by cmake/speed.cmake.\n${text}" @ONLY)
    list(APPEND batches ${batch})
  endif()
  # The sources stay in the target (for the compiler's dependency tracking and
  # for editors) but are compiled only through their batch.
  set_source_files_properties(${cpps} PROPERTIES HEADER_FILE_ONLY ON)
  # In a batch every source counts as a header, and GCC would warn about
  # each class that holds a type of its file's anonymous namespace.
  set_source_files_properties(${batches} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  target_sources(${target} PRIVATE ${batches})
  target_include_directories(${target} PRIVATE ${BC_CHECKOUT})
endfunction()

# Debug information: line tables and function names (-g1) are what
# backtraces, sanitizer reports and profiles read, at a third less compile
# time than full information. BC_FULL_DEBUG_INFO=ON for stepping through in a
# debugger.
option(BC_FULL_DEBUG_INFO "Full debug information (-g) instead of line tables (-g1)" OFF)
if(NOT BC_FULL_DEBUG_INFO AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Debug)$")
  add_compile_options(-g1)
endif()

# bc_test_target(target): a test program's own code is compiled at -O1 in an
# optimised build (-O2 takes twice as long on gtest's and Qt Test's macros);
# the engine and the application it tests keep their own level.
#
# Under AddressSanitizer a test program is linked at a fixed address: each of
# its hundreds of processes (one a test) would otherwise start by relocating
# the tens of megabytes of instrumented data, which takes longer than most
# tests.
function(bc_test_target target)
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(${target} PRIVATE -O1)
  endif()
  if(BC_SANITIZE)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

# Precompiled headers, one per target (BC_PCH=OFF: none): the library headers
# that most of its batches read. Only headers from outside the checkout, so
# that a change in the project's own headers never rebuilds them.
option(BC_PCH "Precompile the heavy library headers" ON)
set(BC_PCH_STD <algorithm> <cmath> <cstdint> <filesystem> <functional> <map> <memory> <optional> <string>
    <string_view> <unordered_map> <utility> <vector> <nlohmann/json.hpp>)
set(BC_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)
set(BC_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QFormLayout> <QHBoxLayout> <QHeaderView> <QLabel>
    <QLineEdit> <QPainter> <QPointer> <QPushButton> <QScrollArea> <QTableView> <QTimer> <QVBoxLayout>)
set(BC_PCH_QT_TEST <QSignalSpy> <QTest>)
function(bc_precompile target)
  if(BC_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# mold links the large test programs in a fraction of the default linker's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold BC_HAVE_MOLD)
if(BC_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()
