# Cross-builds the Windows console program for 64-bit (x64) Windows with
# Debian's mingw-w64 compiler (package g++-mingw-w64-x86-64-posix); make
# windows does it:
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DKESTRAVOLN_TESTS=OFF -DKESTRAVOLN_BENCHMARKS=OFF
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
