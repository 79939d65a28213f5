# The make targets: a thin layer over CMake and a few scripts. README.md has
# the table of them all: what each installs, builds and runs, and about how
# long it takes. This file holds what the targets share (the build folders,
# the package lists of each target, the sequences of `make test` and `make
# release`) and the normal and sanitizer builds; mk/*.mk hold the benchmarks,
# fuzzing, the Windows build and the release.

# Every folder that a target makes; `make clean` removes them all.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WIN64_BUILD ?= build-win64
WIN32_BUILD ?= build-win32
RELEASE_DIR ?= build-release
I686_BUILD ?= build-i686
BUILD_DIRS = $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WIN64_BUILD) $(WIN32_BUILD) $(RELEASE_DIR) $(I686_BUILD)

JOBS ?= $(shell nproc)
# The builds that CMake's own makefiles run under this make say nothing of
# the folders they enter and leave.
MAKEFLAGS += --no-print-directory

# What `make test` runs (and CI with it), one target after another; the first
# that fails ends it.
TEST_STEPS = check asan i686-test spreadsheet-test fuzz-smoke release-test windows-test

# What `make release` runs before it packs: the tests of the programs that go
# into the archives, and of the packing itself.
RELEASE_STEPS = check windows-test release-test

# The package lists (tools/packages/NAME.txt) that each target installs, the
# missing packages only, before it does anything else. The build folder is
# configured with its tests, so whatever builds there needs `test` too.
PACKAGES.build = build test
PACKAGES.run = build test
PACKAGES.check = build test
PACKAGES.asan = build test
PACKAGES.bench = build test bench
PACKAGES.bench-micro = build test
PACKAGES.prove-fixed = build test
PACKAGES.fuzz-build = build fuzz
PACKAGES.fuzz = build fuzz
PACKAGES.fuzz-smoke = build fuzz
PACKAGES.windows-tools = windows
PACKAGES.windows = build windows
PACKAGES.windows-test = build test windows
PACKAGES.wine-prefix = windows
PACKAGES.windows-clean =
PACKAGES.i686 = build i686
PACKAGES.i686-test = build test i686
PACKAGES.spreadsheet-test = build test spreadsheet
PACKAGES.release-test = build test windows release browser
PACKAGES.release = $(sort $(call packages-of,$(RELEASE_STEPS)) release)
PACKAGES.test = $(call packages-of,$(TEST_STEPS))
PACKAGES.deps = $(basename $(notdir $(wildcard tools/packages/*.txt)))
PACKAGES.clean =

# $(call packages-of,TARGET...): every list that the targets install.
packages-of = $(sort $(foreach target,$(1),$(PACKAGES.$(target))))

# $(call install,TARGET): installs the missing packages of TARGET's lists.
install = $(if $(strip $(PACKAGES.$(1))),bash tools/install-deps.sh $(PACKAGES.$(1)),true)

# $(call configure,FOLDER,OPTIONS): configures a build folder with CMake.
# Quiet when it works; when it fails, CMake's whole output is shown (it is
# kept in FOLDER/configure.log).
configure = mkdir -p $(1) && \
  { cmake -S . -B $(1) $(2) >$(1)/configure.log 2>&1 || \
    { cat $(1)/configure.log; echo "make: configuring $(1) failed" >&2; exit 1; }; }

# $(call run-steps,TARGET...): makes each target in turn, saying how long each
# took; the first that fails ends the run.
run-steps = set -e; for step in $(1); do \
    echo "== make $$step"; start=$$(date +%s); \
    $(MAKE) --no-print-directory $$step; \
    echo "== make $$step: done in $$(($$(date +%s) - start)) s"; \
  done

# The normal build, build/: the program, its unit and end-to-end tests, the
# micro-benchmarks (when Google Benchmark is installed) and guide.html.
NORMAL_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVOLN_TESTS=ON \
  -DKESTRAVOLN_BENCHMARKS=ON
# The sanitizer build, build-asan/: AddressSanitizer and
# UndefinedBehaviorSanitizer, the same tests.
ASAN_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=Debug -DKESTRAVOLN_SANITIZE=ON \
  -DKESTRAVOLN_TESTS=ON -DKESTRAVOLN_BENCHMARKS=OFF

.PHONY: build run check asan test deps clean

# The first target: plain `make` is `make build`.
build:
	@$(call install,$@)
	@$(call configure,$(BUILD),$(NORMAL_CMAKE_FLAGS))
	cmake --build $(BUILD) -j $(JOBS)

# The program alone, in the same configuration as the tests, so that run and
# check build on each other's work.
run:
	@$(call install,$@)
	@$(call configure,$(BUILD),$(NORMAL_CMAKE_FLAGS))
	cmake --build $(BUILD) -j $(JOBS) --target kestravoln
	bash tools/run-examples.sh $(BUILD)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan:
	@$(call install,$@)
	@$(call configure,$(ASAN_BUILD),$(ASAN_CMAKE_FLAGS))
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

test:
	@$(call install,$@)
	@+$(call run-steps,$(TEST_STEPS))
	@echo "make test: passed ($(strip $(TEST_STEPS)))"

deps:
	@$(call install,$@)

clean: windows-clean
	rm -rf $(BUILD_DIRS)

include $(sort $(wildcard mk/*.mk))
