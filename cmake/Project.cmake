# Shared build settings and helpers for every target.

set(VALDREX_DEFINES _WIN32_WINNT=0x0501 WINVER=0x0501 UNICODE _UNICODE STRSAFE_NO_DEPRECATE
)
set(VALDREX_BIN_DIR ${CMAKE_BINARY_DIR}/bin)
set(VALDREX_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/testbin)
file(MAKE_DIRECTORY ${VALDREX_BIN_DIR} ${VALDREX_TEST_BIN_DIR})
set_property(GLOBAL PROPERTY VALDREX_COM_SERVERS "")

# Common compile settings of one target.
function(valdrex_settings target)
  target_compile_definitions(${target} PRIVATE ${VALDREX_DEFINES})
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-std=gnu++17>
    -Wall -Wno-unknown-pragmas -Wno-missing-braces -Wno-comment
    -fno-strict-aliasing -mno-ms-bitfields
    # Wine's debugger reads DWARF up to version 4: stacks of hung tests name their functions.
    $<$<CONFIG:Debug,RelWithDebInfo>:-gdwarf-4>)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

function(valdrex_link_static target)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
    -Wl,--enable-stdcall-fixup -Wl,--dynamicbase -Wl,--nxcompat)
endfunction()

# valdrex_library(name SOURCES ... [LIBS ...])
function(valdrex_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    # A library whose folder has no sources yet still links.
    set(A_SOURCES ${CMAKE_BINARY_DIR}/empty.cpp)
    file(WRITE ${CMAKE_BINARY_DIR}/empty.cpp "")
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  valdrex_settings(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# valdrex_module(name SUFFIX .ax|.dll DEF file SOURCES ... [LIBS ...] [COM] [TEST_ONLY])
# A DLL with exports from a .def file; COM servers are registered in the test prefix.
function(valdrex_module name)
  cmake_parse_arguments(A "COM;TEST_ONLY" "SUFFIX;DEF;OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES} ${A_DEF})
  valdrex_settings(${name})
  valdrex_link_static(${name})
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  if(A_TEST_ONLY)
    set(dir ${VALDREX_TEST_BIN_DIR})
  else()
    set(dir ${VALDREX_BIN_DIR})
  endif()
  set(out ${name})
  if(A_OUTPUT_NAME)
    set(out ${A_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "${A_SUFFIX}" OUTPUT_NAME ${out}
    RUNTIME_OUTPUT_DIRECTORY ${dir} LIBRARY_OUTPUT_DIRECTORY ${dir} ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/implib)
  if(A_COM)
    set_property(GLOBAL APPEND PROPERTY VALDREX_COM_SERVERS "${dir}/${out}${A_SUFFIX}")
  endif()
endfunction()

# valdrex_exe(name [WIN32] [TEST_ONLY] SOURCES ... [LIBS ...])
function(valdrex_exe name)
  cmake_parse_arguments(A "WIN32;TEST_ONLY" "DIR" "SOURCES;LIBS" ${ARGN})
  if(A_WIN32)
    add_executable(${name} WIN32 ${A_SOURCES})
  else()
    add_executable(${name} ${A_SOURCES})
  endif()
  valdrex_settings(${name})
  valdrex_link_static(${name})
  if(A_LIBS)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
  endif()
  if(A_DIR)
    set(dir ${A_DIR})
  elseif(A_TEST_ONLY)
    set(dir ${VALDREX_TEST_BIN_DIR})
  else()
    set(dir ${VALDREX_BIN_DIR})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
endfunction()

# valdrex_test(name LABELS unit|graph|gui|process SOURCES ... [LIBS ...] [RESOURCE_LOCK lock])
# One GoogleTest exe; each test case becomes one ctest entry, run under Wine. Cases that share
# a resource of the prefix (a registry key, a window) name a lock so that ctest runs them one
# at a time.
function(valdrex_test name)
  cmake_parse_arguments(A "SERIAL" "" "SOURCES;LIBS;LABELS;CASE_LOCKS;CASE_TIMEOUTS;CASE_SERIAL;RESOURCE_LOCK" ${ARGN})
  valdrex_exe(${name} TEST_ONLY SOURCES ${A_SOURCES} LIBS ${A_LIBS} valdrex_gtest_main)
  # Locks, labels and the serial flag are set once the tests are discovered (below): the
  # discovery flattens its property list, so a second value of one property would become a
  # property name and shift every property after it.
  set(after "")
  if(A_RESOURCE_LOCK)
    string(APPEND after " RESOURCE_LOCK \"${A_RESOURCE_LOCK}\"")
  endif()
  # SERIAL: the cases drive the shared display's keyboard focus; nothing runs beside them.
  if(A_SERIAL)
    string(APPEND after " RUN_SERIAL TRUE")
  endif()
  set(labels unit)
  if(A_LABELS)
    set(labels ${A_LABELS})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${VALDREX_TEST_BIN_DIR}
    PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED ValdrexPrefix)
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  set(label_text
    "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\"${after})\n")
  # CASE_LOCKS "Suite.Case=lock" ...: single cases that share a resource with another exe's tests.
  foreach(pair ${A_CASE_LOCKS})
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 case)
    list(GET kv 1 case_lock)
    string(APPEND label_text "  set_tests_properties(${case} PROPERTIES RESOURCE_LOCK ${case_lock})\n")
  endforeach()
  # CASE_TIMEOUTS "Suite.Case=seconds" ...: single cases whose work takes longer than the default.
  foreach(pair ${A_CASE_TIMEOUTS})
    string(REPLACE "=" ";" kv "${pair}")
    list(GET kv 0 case)
    list(GET kv 1 case_timeout)
    string(APPEND label_text
      "  set_tests_properties(${case} PROPERTIES TIMEOUT ${case_timeout})\n")
  endforeach()
  # CASE_SERIAL Suite.Case ...: single cases during which nothing else may run.
  foreach(case ${A_CASE_SERIAL})
    string(APPEND label_text "  set_tests_properties(${case} PROPERTIES RUN_SERIAL TRUE)\n")
  endforeach()
  string(APPEND label_text "endif()\n")
  file(WRITE ${label_file} "${label_text}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()

# Tests added by hand that run in the prefix: they run after its sweep and before its check.
macro(valdrex_in_prefix)
  set_property(TEST ${ARGN} APPEND PROPERTY FIXTURES_REQUIRED ValdrexPrefix)
endmacro()

# Copies a file beside the deliverables at build time.
function(valdrex_ship target src)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${VALDREX_BIN_DIR}/)
endfunction()

# A target of its own that copies files into a folder below the deliverables' folder; the
# program depends on it.
function(valdrex_ship_folder name folder)
  add_custom_target(${name} ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VALDREX_BIN_DIR}/${folder}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARGN} ${VALDREX_BIN_DIR}/${folder}/
    VERBATIM)
  add_dependencies(Facetta ${name})
endfunction()
