# Shared build rules: warnings, sanitizers, and the small functions every folder's CMakeLists uses.

add_compile_options(-Wall -Wextra)

# GNU ld spends seconds on every test program resolving the same static libraries; lld links the
# same objects several times faster, so it is used whenever the compiler can drive it.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELMORA_LINKER_LLD)
if(VELMORA_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(VELMORA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VELMORA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(VELMORA_SANITIZE)
  message(FATAL_ERROR "VELMORA_SANITIZE must be empty, 'address' or 'thread'")
endif()

# Adds every folder below DIR (DIR itself included) that has a CMakeLists.txt, in path order.
# No folder's CMakeLists adds subdirectories itself: dropping a folder with a CMakeLists in is enough.
function(velmora_add_subdirectories dir)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(child ${list_file} DIRECTORY)
    # Without the user interface, its tests and benchmarks are left out too.
    if(NOT VELMORA_GUI AND child MATCHES "^(tests|bench)/(uikit|app|charts)(/|$)")
      continue()
    endif()
    add_subdirectory(${CMAKE_SOURCE_DIR}/${child})
  endforeach()
endfunction()

# velmora_<folder>: an interface library over every velmora_<folder>_<part> library its subfolders declare.
function(velmora_add_subsystem folder)
  add_library(velmora_${folder} INTERFACE)
  set_property(GLOBAL PROPERTY velmora_current_subsystem ${folder})
  velmora_add_subdirectories(${folder})
  # Libraries declared later (tests, benchmarks) belong to no subsystem aggregate.
  set_property(GLOBAL PROPERTY velmora_current_subsystem "")
endfunction()

option(VELMORA_LIBRARY_UNITY "Compile each library as a few combined sources" ON)
set(VELMORA_LIBRARY_UNITY_BATCH 8 CACHE STRING "Sources per combined library source (0: all of a library in one)")

# velmora_library(NAME [SOURCES files...] [DEPS targets...]): a static library velmora_NAME of the
# sources (default: every .cpp in the calling folder), with the project root on the include path.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(velmora_${name} STATIC ${ARG_SOURCES})
  # Most of a library source's time goes to the headers it parses (Qt's above all); compiled as a few
  # combined sources, a library parses them once per batch instead of once per file. Names local to a
  # source (anonymous namespaces) must then differ across the library's files: the compiler says so.
  if(VELMORA_LIBRARY_UNITY)
    set_target_properties(velmora_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMORA_LIBRARY_UNITY_BATCH})
  endif()
  target_include_directories(velmora_${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(velmora_${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  get_property(folder GLOBAL PROPERTY velmora_current_subsystem)
  if(folder AND TARGET velmora_${folder})
    target_link_libraries(velmora_${folder} INTERFACE velmora_${name})
  endif()
endfunction()

# How many sources of a test program go into one combined source.
set(VELMORA_TEST_UNITY_BATCH 8 CACHE STRING "Sources per combined test source (0: all of a program in one)")

# Options of every test program's own sources. g++ warns of a fixture in an anonymous namespace as it
# would in a header once sources are combined (below). In an optimised build the test sources are
# compiled at -O1, about a quarter faster to compile than -O2; the code they test keeps the build's level.
set(VELMORA_TEST_OPTIONS -Wno-subobject-linkage $<$<CONFIG:Release>:-O1>)

# velmora_test(NAME LABELS labels... [SOURCES files...] DEPS targets...): a GoogleTest program whose
# tests CTest discovers one by one. Labels: unit; threads (unit tests that also run under
# ThreadSanitizer); integration (starts the data manager on loopback); gui; dbus (each test under a
# session bus of its own from dbus-run-session, with a temporary XDG_DATA_HOME); gui3d (OpenGL windows,
# under xvfb-run with software OpenGL).
# Each test gets one CTest label (the discovery script cannot carry a list): "threads" when it is
# among the labels, else the first one; the sanitizer runs select "unit|threads" and "threads".
function(velmora_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if("threads" IN_LIST ARG_LABELS)
    set(label threads)
  else()
    list(GET ARG_LABELS 0 label)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(VELMORA_SANITIZE STREQUAL "thread")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ThreadSanitizerDefaults.cpp)
  endif()
  # A test source's time goes mostly to the project headers and the templates it instantiates, the
  # same in every source of a program: compiled as a few combined sources, each is parsed once;
  # every test source is still compiled exactly once.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELMORA_TEST_UNITY_BATCH})
  target_compile_options(${name} PRIVATE ${VELMORA_TEST_OPTIONS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  velmora_note_test_target(${name} ${label})
  set_property(GLOBAL APPEND PROPERTY velmora_test_programs ${name})
  set(serial FALSE)
  if(label STREQUAL "gui3d")
    # OpenGL windows need a display: each run (discovery too) gets an X server of its own, drawing in
    # software; the servers are started one at a time.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
                 env LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24")
    set(serial TRUE)
  elseif(label STREQUAL "dbus")
    # Each run (discovery too) gets a bus and a data folder of its own; nothing of the user's is reached.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/dbus-session.sh)
  endif()
  # Tests never read or write the user's own settings or data: their configuration and data folders
  # are in the build tree (a dbus test's data folder is a temporary one of its own).
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL ${serial}
                       ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data"
                       DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
endfunction()

# Remembers which test programs carry a label, so a sanitizer build can build just those
# (velmora_write_test_target_lists writes them out as test-targets-<label>.txt in the build folder).
function(velmora_note_test_target name label)
  set_property(GLOBAL APPEND PROPERTY velmora_test_targets_${label} ${name})
  set_property(GLOBAL APPEND PROPERTY velmora_test_labels ${label})
endfunction()

function(velmora_write_test_target_lists)
  get_property(labels GLOBAL PROPERTY velmora_test_labels)
  list(REMOVE_DUPLICATES labels)
  foreach(label ${labels})
    get_property(targets GLOBAL PROPERTY velmora_test_targets_${label})
    list(JOIN targets "\n" text)
    file(WRITE ${CMAKE_BINARY_DIR}/test-targets-${label}.txt "${text}\n")
  endforeach()
endfunction()

# Every test source parses GoogleTest, and most user-interface ones the same Qt Widgets headers; one
# precompiled header per family of test programs compiled with the same flags parses them once. The
# header is made by a small program of its own that carries only the family's common flags; a test
# program outside every family (its own defines or options change what the headers mean) parses them
# itself. -Winvalid-pch turns a header the compiler refuses for a flag that differs into a warning.
set(VELMORA_TEST_STD_HEADERS <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <string> <thread>
    <vector>)
set(VELMORA_TEST_QT_HEADERS <QApplication> <QComboBox> <QCoreApplication> <QDialog> <QDialogButtonBox>
    <QImage> <QLabel> <QLineEdit> <QListWidget> <QLocale> <QPushButton> <QScrollBar> <QTabBar> <QTimer>
    <QTreeWidget>)

# The targets NAME reaches through its link libraries, itself included.
function(velmora_linked_targets name out_var)
  set(seen "")
  set(queue ${name})
  while(queue)
    list(POP_FRONT queue current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    # Packages found in a test's own folder are not targets here; their names are enough.
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} LINK_LIBRARIES)
      if(links)
        list(APPEND queue ${links})
      endif()
    endif()
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# The family of shared headers test program NAME can use ("gtest", "qt"), or empty.
function(velmora_test_header_family name out_var)
  set(${out_var} "" PARENT_SCOPE)
  get_target_property(definitions ${name} COMPILE_DEFINITIONS)
  get_target_property(options ${name} COMPILE_OPTIONS)
  list(REMOVE_ITEM options ${VELMORA_TEST_OPTIONS})  # every test program's, and its header owner's
  get_directory_property(common_options DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
  if(definitions MATCHES "_GLIBCXX" OR NOT "${options}" STREQUAL "${common_options}")
    return()
  endif()
  velmora_linked_targets(${name} linked)
  foreach(target ${linked})
    # A package's own compile options (QuantLib's -fopenmp) change what the headers define.
    if(target MATCHES "^PkgConfig::(.*)$")
      if(${CMAKE_MATCH_1}_CFLAGS_OTHER)
        return()
      endif()
    endif()
    if(TARGET ${target} AND NOT target MATCHES "^(GTest|Qt6)::")
      get_target_property(target_options ${target} INTERFACE_COMPILE_OPTIONS)
      if(target_options)
        return()
      endif()
    endif()
  endforeach()
  if("Qt6::Widgets" IN_LIST linked)
    set(${out_var} qt PARENT_SCOPE)
  elseif(NOT linked MATCHES "Qt6::")
    set(${out_var} gtest PARENT_SCOPE)
  endif()
endfunction()

function(velmora_add_test_header_owner family)
  set(owner velmora_test_headers_${family})
  set(stub ${CMAKE_BINARY_DIR}/generated/${owner}.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "int main() { return 0; }\n")
  add_executable(${owner} ${stub})
  target_compile_options(${owner} PRIVATE ${VELMORA_TEST_OPTIONS})
  target_link_libraries(${owner} PRIVATE ${ARGN} GTest::gtest Threads::Threads)
  target_precompile_headers(${owner} PRIVATE <gtest/gtest.h> ${VELMORA_TEST_STD_HEADERS})
  if(family STREQUAL "qt")
    target_precompile_headers(${owner} PRIVATE ${VELMORA_TEST_QT_HEADERS})
  endif()
endfunction()

# Called once every test program is declared, in every build (the sanitizer ones too: their options
# are common to every program of theirs, so the families hold there as well).
function(velmora_share_test_headers)
  get_property(programs GLOBAL PROPERTY velmora_test_programs)
  foreach(name ${programs})
    velmora_test_header_family(${name} family)
    if(NOT family)
      continue()
    endif()
    if(NOT TARGET velmora_test_headers_${family})
      if(family STREQUAL "qt")
        find_package(Qt6 REQUIRED COMPONENTS Widgets)
        velmora_add_test_header_owner(qt Qt6::Widgets)
      else()
        velmora_add_test_header_owner(gtest)
      endif()
    endif()
    target_precompile_headers(${name} REUSE_FROM velmora_test_headers_${family})
    # g++ 12 keeps its system-header silence for code parsed from a precompiled header only partly:
    # its known false alarms inside the standard strings' inlined copies (array bounds, reads past a
    # source, writes past a destination) then surface in the test sources, where the same code parsed
    # as text says nothing.
    target_compile_options(${name} PRIVATE -Winvalid-pch -Wno-array-bounds -Wno-stringop-overread
                                           -Wno-stringop-overflow)
  endforeach()
endfunction()

# velmora_bench(NAME [SOURCES files...] DEPS targets...): a Google Benchmark program; never run as a test.
function(velmora_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(VELMORA_SANITIZE STREQUAL "thread")
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/ThreadSanitizerDefaults.cpp)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

include(GoogleTest)
