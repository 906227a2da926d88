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

# The sanitizer build keeps line tables only: its reports name functions,
# files and lines from them, and full debug information made its test links
# the largest steps of any build.
if(TILMARK_SANITIZE)
  set(CMAKE_CXX_FLAGS_DEBUG "-g1")
endif()
# The fuzz build needs neither the optimiser's last gains nor debug
# information: libFuzzer's and the sanitizers' reports name functions.
if(TILMARK_FUZZ)
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g0 -DNDEBUG")
endif()

# mold links the test executables, in every configuration; the production
# executable and the fuzz targets keep the system linker.
find_program(TILMARK_MOLD mold)
set(TILMARK_FAST_LINK_OPTIONS "")
if(TILMARK_MOLD)
  set(TILMARK_FAST_LINK_OPTIONS -fuse-ld=mold)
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

# Test executables (unit tests and seed writers) compile at -O1 without debug
# information in the default configuration: they are most of the compile, and
# their failures are read from the assertions, not from a debugger. The
# libraries they test keep the configuration's flags. At -O1 g++ 12 loses
# track of the engaged member of an optional and warns falsely.
set(TILMARK_TEST_COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-O1;-g0;-Wno-maybe-uninitialized>")

# tilmark_test_settings(<target> [PRECOMPILE <header>])
#
# The compile and link settings of a test executable. PRECOMPILE names a
# header on the target's include path (each library's tests/tests_pch.h) that
# is precompiled once and included first by every unit of the target.
function(tilmark_test_settings target)
  cmake_parse_arguments(ARG "" "PRECOMPILE" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${TILMARK_TEST_COMPILE_OPTIONS})
  target_link_options(${target} PRIVATE ${TILMARK_FAST_LINK_OPTIONS})
  if(ARG_PRECOMPILE)
    # Named in angle brackets so the generated header holds no absolute path
    # and the precompiled header is the same in every clone, for the cache.
    target_precompile_headers(${target} PRIVATE "<${ARG_PRECOMPILE}>")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # g++ 12 no longer treats libstdc++ code inlined from a precompiled
      # header as system code: its false positive on std::string's inlined
      # copies (reported under each of these names) would fail -Werror where
      # the same unit builds cleanly without one.
      target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
                                               -Wno-restrict)
    endif()
    if(TILMARK_CCACHE)
      # ccache caches units that use a precompiled header only with these
      # sloppinesses and the header named in the preprocessed output.
      target_compile_options(${target} PRIVATE -fpch-preprocess)
      set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${TILMARK_CCACHE}")
    endif()
  endif()
endfunction()

# tilmark_library(<name> [SOURCE_SUBDIR <dir>] [SOURCES <files>...]
#                 [DEPS <targets>...] [PRIVATE_DEPS <targets>...]
#                 [TEST_DEPS <targets>...] [EXTRA_SOURCES <files>...])
#
# Defines the library of the calling folder from src/**/*.cpp (or
# src/<dir>/**/*.cpp, or only SOURCES when given), its unit tests
# from tests/*.cpp (one executable, <name>_tests) and, with TILMARK_FUZZ, one
# libFuzzer executable per fuzz/*.cpp.
function(tilmark_library name)
  cmake_parse_arguments(ARG "" "SOURCE_SUBDIR" "SOURCES;DEPS;PRIVATE_DEPS;TEST_DEPS;EXTRA_SOURCES" ${ARGN})
  set(source_root "${CMAKE_CURRENT_SOURCE_DIR}/src")
  if(ARG_SOURCE_SUBDIR)
    set(source_root "${source_root}/${ARG_SOURCE_SUBDIR}")
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${source_root}/*.cpp")
  endif()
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
      if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/tests_pch.h")
        tilmark_test_settings(${name}_tests PRECOMPILE tests_pch.h)
      else()
        tilmark_test_settings(${name}_tests)
      endif()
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
    tilmark_test_settings(seeds_${folder})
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
