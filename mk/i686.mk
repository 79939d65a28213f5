# The 32-bit x86 program under test: the sources built as a static 32-bit
# Linux program with the code generation of the 32-bit Windows program
# (cmake/i686-flags.cmake, cmake/linux-i686.cmake), run here under qemu-i386
# (tools/packages/i686.txt).
#   make i686       builds $(I686_BUILD)/kestravoln and its unit test program
#                   (GoogleTest built 32-bit from /usr/src/googletest)
#   make i686-test  builds it and the normal build, runs its unit tests under
#                   qemu-i386 (CTest starts them through the emulator), then
#                   the end-to-end tests of $(BUILD) against it; a step of
#                   `make test`
I686_BUILD ?= build-i686
BUILD_DIRS += $(I686_BUILD)
PACKAGES.i686 = build i686
PACKAGES.i686-test = build test i686
TEST_STEPS += i686-test

QEMU_I386 ?= /usr/bin/qemu-i386
GTEST_SOURCE ?= /usr/src/googletest
# Unit tests that cannot hold under qemu-i386. A fault raised in the test's
# child process is reported by qemu itself as well ("qemu: uncaught target
# signal ..."), after the program's own report, so that report is not all
# that standard error holds. The fault handler's calls list is still
# checked under qemu by the test of a fault deep in three known calls.
# (A CTest pattern: several names are joined with "|".)
I686_UNIT_SKIPS := FaultHandler.ReportsTheFaultAndTheCallsThenDiesByIt

.PHONY: i686 i686-test

i686:
	@$(call install,$@)
	@$(call configure,$(I686_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVOLN_GTEST_SOURCE=$(GTEST_SOURCE) \
	  -DKESTRAVOLN_BENCHMARKS=OFF)
	cmake --build $(I686_BUILD) -j $(JOBS)

i686-test: i686 build
	@$(call install,$@)
	@echo "i686-test: skipped under qemu-i386: $(I686_UNIT_SKIPS) (see mk/i686.mk)"
	cd $(I686_BUILD) && ctest --output-on-failure -j $(JOBS) -E '^($(I686_UNIT_SKIPS))$$'
	KESTRAVOLN_RUNNER=$(QEMU_I386) KESTRAVOLN_BINARY=$(CURDIR)/$(I686_BUILD)/kestravoln \
	  ./$(BUILD)/kestravoln_e2e_tests
