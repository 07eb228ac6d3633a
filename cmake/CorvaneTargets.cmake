# One helper per kind of target, so every target is built the same way.
#
#   corvane_add_library(<name> [SHARED|STATIC] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
#     A library in <folder>/ with public headers in include/<name>/; an export header
#     <name>/export.h defines CORVANE_<NAME>_EXPORT for hidden-visibility shared builds.
#   corvane_add_module(<name> SOURCES ... [PRIVATE_LIBS ...])   a dlopen-ed plug-in (no soname prefix games)
#   corvane_add_program(<name> SOURCES ... [PRIVATE_LIBS ...] [OUTPUT_NAME <file>])
#   corvane_add_test(<name> SOURCES ... [LIBS ...])            a GoogleTest program registered with CTest
#   corvane_add_bench(<name> SOURCES ... [LIBS ...])           a Google Benchmark program
include(GenerateExportHeader)

set(CORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wno-unused-parameter)

function(_corvane_common target)
  target_compile_options(${target} PRIVATE ${CORVANE_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

function(corvane_add_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(kind SHARED)
  if(ARG_STATIC)
    set(kind STATIC)
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  add_library(corvane::${name} ALIAS ${name})
  _corvane_common(${name})
  string(TOUPPER ${name} upper)
  generate_export_header(${name}
    BASE_NAME corvane_${name}
    EXPORT_MACRO_NAME CORVANE_${upper}_EXPORT
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/generated/${name}/export.h)
  if(kind STREQUAL "STATIC")
    target_compile_definitions(${name} PUBLIC CORVANE_${upper}_STATIC_DEFINE)
  endif()
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_BINARY_DIR}/generated
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

function(corvane_add_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;PRIVATE_LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  add_library(corvane::${name} ALIAS ${name})
  _corvane_common(${name})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME} PREFIX "")
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

function(corvane_add_program name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;PRIVATE_LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _corvane_common(${name})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

function(corvane_add_test name)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _corvane_common(${name})
  target_link_libraries(${name} PRIVATE corvane::testing ${ARG_LIBS} GTest::gtest GTest::gmock)
  # Tests find data in the source tree through this, never through __FILE__: ccache's base_dir
  # makes __FILE__ relative to wherever the compiler ran.
  target_compile_definitions(${name} PRIVATE CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Discovery at test time keeps the build from running every test program.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

function(corvane_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  _corvane_common(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

#   corvane_add_fuzz(<name> SOURCES ... [LIBS ...] CORPUS <dir> [ROUNDS n])
#     A fuzz entry point (LLVMFuzzerTestOneInput). Always built with a bounded driver and run as
#     the test fuzz.<name> over the corpus and seeded mutations of it; with CORVANE_FUZZ=ON under
#     clang it is linked with libFuzzer instead (scripts/fuzz runs those).
function(corvane_add_fuzz name)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;ROUNDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_ROUNDS)
    set(ARG_ROUNDS 20000)
  endif()
  if(CORVANE_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/fuzz_${name}.corpus "${ARG_CORPUS}")
  else()
    add_executable(fuzz_${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/testing/src/fuzz_driver.cpp)
    add_test(NAME fuzz.${name} COMMAND fuzz_${name} ${ARG_CORPUS} ${ARG_ROUNDS})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 300)
  endif()
  _corvane_common(fuzz_${name})
  target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/testing/include)
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
endfunction()

include(CorvaneStaging)
