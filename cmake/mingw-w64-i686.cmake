# Cross-builds the Windows console program for 32-bit (x86) Windows with
# Debian's mingw-w64 compiler (package g++-mingw-w64-i686-posix); make
# windows does it:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
#         -DKESTRAVOLN_TESTS=OFF -DKESTRAVOLN_BENCHMARKS=OFF
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
# The code generation that the 32-bit Linux program under test shares.
include(${CMAKE_CURRENT_LIST_DIR}/i686-flags.cmake)
set(CMAKE_CXX_FLAGS_INIT "${KESTRAVOLN_I686_FLAGS}")
