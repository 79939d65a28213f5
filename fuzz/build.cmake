# The fuzz build. The top-level project is configured with this file as its
# project include, so that nothing else of the build changes:
#
#   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 \
#     -DCMAKE_PROJECT_kestravoln_INCLUDE=$PWD/fuzz/build.cmake \
#     -DKESTRAVOLN_TESTS=OFF -DKESTRAVOLN_BENCHMARKS=OFF
#
# (mk/fuzz.mk does it). Every source of the build is then instrumented for
# libFuzzer and built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and the targets of fuzz/targets.cmake are added once the top level is done.
# With -DKESTRAVOLN_FUZZ_COVERAGE=ON (make fuzz-coverage) the same targets
# are built with clang's source-based coverage instead of the sanitizers,
# to measure what their corpora reach (fuzz/coverage.sh).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz build needs clang (CMAKE_CXX_COMPILER=clang++-14)")
endif()
option(KESTRAVOLN_FUZZ_COVERAGE "Build the fuzz targets to measure their coverage" OFF)
if(KESTRAVOLN_FUZZ_COVERAGE)
  add_compile_options(-fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
else()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined
                      -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# clang 14 has no __builtin_source_location, which libstdc++'s
# <source_location> needs; a small stand-in built on __builtin_LINE and
# __builtin_FILE gives the same statement identities.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-std=c++20")
check_cxx_source_compiles("
  #include <source_location>
  int main() { return static_cast<int>(std::source_location::current().line()); }"
  KESTRAVOLN_HAS_SOURCE_LOCATION)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT KESTRAVOLN_HAS_SOURCE_LOCATION)
  include_directories(BEFORE ${CMAKE_CURRENT_LIST_DIR}/compat)
endif()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}
               CALL include ${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)
