# Shared build settings and the helpers every library folder uses.

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(TILMARK_WERROR "Treat warnings as errors" ON)
option(TILMARK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TILMARK_FUZZ "Build the libFuzzer targets (clang only)" OFF)
option(TILMARK_BENCH "Build the benchmarks under bench/" ON)
option(TILMARK_TESTS "Build the unit tests" ON)

# Function descriptions and line tables only (no local variables): stack
# traces keep their functions, files and lines at a fraction of the compile
# time of full debug information. Debug builds keep -g.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

find_program(TILMARK_CCACHE ccache)
if(TILMARK_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${TILMARK_CCACHE}")
endif()

# Determinism: no fused multiply-add, no fast-math, on every target.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)
if(TILMARK_WERROR)
  add_compile_options(-Werror)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # libstdc++ 12 hides <expected> behind the concepts level that clang reports
  # too low; clang 16 implements what the header needs.
  add_compile_options(-U__cpp_concepts -D__cpp_concepts=202002L -Wno-builtin-macro-redefined)
endif()

if(TILMARK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TILMARK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Every fuzz target and nothing else (scripts/fuzz builds this one).
  add_custom_target(fuzzers)
endif()

if(TILMARK_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# tilmark_library(<name> [SOURCE_SUBDIR <dir>] [DEPS <targets>...]
#                 [PRIVATE_DEPS <targets>...] [TEST_DEPS <targets>...]
#                 [EXTRA_SOURCES <files>...])
#
# Defines the library of the calling folder from src/**/*.cpp (or
# src/<dir>/**/*.cpp), its unit tests
# from tests/*.cpp (one executable, <name>_tests) and, with TILMARK_FUZZ, one
# libFuzzer executable per fuzz/*.cpp.
function(tilmark_library name)
  cmake_parse_arguments(ARG "" "SOURCE_SUBDIR" "DEPS;PRIVATE_DEPS;TEST_DEPS;EXTRA_SOURCES" ${ARGN})
  set(source_root "${CMAKE_CURRENT_SOURCE_DIR}/src")
  if(ARG_SOURCE_SUBDIR)
    set(source_root "${source_root}/${ARG_SOURCE_SUBDIR}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${source_root}/*.cpp")
  list(APPEND sources ${ARG_EXTRA_SOURCES})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()

  if(TILMARK_TESTS)
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    if(tests)
      add_executable(${name}_tests ${tests})
      target_include_directories(${name}_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}")
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
      gtest_discover_tests(${name}_tests
                           WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
                           DISCOVERY_TIMEOUT 60)
    endif()
  endif()

  # fuzz/seeds/*.cpp make seeds_<folder>, the writer of the committed seed
  # corpora in fuzz/corpus/<stem>/ (scripts/fuzz-seeds); a test checks them.
  file(GLOB seed_writers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/*.cpp")
  if(TILMARK_TESTS AND seed_writers)
    get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
    add_executable(seeds_${folder} ${seed_writers} "${PROJECT_SOURCE_DIR}/test_support/fuzz_seeds_main.cpp")
    target_include_directories(seeds_${folder} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}")
    target_link_libraries(seeds_${folder} PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest)
    set_target_properties(seeds_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/seeds")
    add_test(NAME seeds_${folder} COMMAND seeds_${folder} "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus" --check)
  endif()

  if(TILMARK_FUZZ)
    file(GLOB fuzzers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp")
    foreach(fuzzer IN LISTS fuzzers)
      get_filename_component(stem "${fuzzer}" NAME_WE)
      add_executable(fuzz_${stem} "${fuzzer}")
      # Fuzz targets may share the tests' records and helpers.
      target_include_directories(fuzz_${stem} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}")
      target_link_libraries(fuzz_${stem} PRIVATE ${name} ${ARG_TEST_DEPS})
      target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
      set_target_properties(fuzz_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/fuzz")
      add_dependencies(fuzzers fuzz_${stem})
    endforeach()
  endif()
endfunction()
