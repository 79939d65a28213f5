# Builds the program as a 32-bit x86 Linux program with the code generation
# of the 32-bit Windows program (i686-flags.cmake), so that the tests can run
# that arithmetic here, under qemu-i386 (Debian packages g++-multilib and
# qemu-user):
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake \
#         -DKESTRAVOLN_GTEST_SOURCE=/usr/src/googletest -DKESTRAVOLN_BENCHMARKS=OFF
# CTest and the discovery of the unit tests start each test program through
# qemu-i386. The end-to-end tests are not built here: the 64-bit test
# program of the normal build runs them with KESTRAVOLN_RUNNER=qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
include(${CMAKE_CURRENT_LIST_DIR}/i686-flags.cmake)
set(CMAKE_C_FLAGS_INIT "-m32 ${KESTRAVOLN_I686_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "-m32 ${KESTRAVOLN_I686_FLAGS}")

find_program(KESTRAVOLN_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRAVOLN_QEMU_I386})
