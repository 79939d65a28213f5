# The code generation of every 32-bit x86 program, in one place: the 32-bit
# Windows program (mingw-w64-i686.cmake) and the 32-bit Linux program that
# the tests run under qemu-i386 (linux-i686.cmake) both take it, so the
# arithmetic that the tests run is the arithmetic that is handed out.
#
# Scalar floating point in SSE2 registers rather than on the x87 stack,
# which is the default of Debian's i686 compilers: with SSE2 every float and
# double operation rounds to its own type, as in the 64-bit programs, where
# the x87 keeps wider intermediate values. SSE2 is required by every Windows
# since Windows 8 and is present in every x86 processor made since about
# 2004 (Pentium 4, Athlon 64 and later). The instruction set is otherwise
# that of the i686 (Pentium Pro), the default of both compilers.
set(KESTRAVOLN_I686_FLAGS "-march=i686 -msse2 -mfpmath=sse")
