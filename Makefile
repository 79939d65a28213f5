# The make targets: a thin layer over CMake and a few scripts. README.md has
# the table of them all: what each installs, builds and runs, and about how
# long it takes. This file holds what the targets share: the normal and
# sanitizer builds (build, run, check, asan), test, deps, clean and the
# helpers. Every other target is in a file mk/NAME.mk (all of them are read,
# in the order of their names), which declares beside its rules:
#   NAME_BUILD ?= build-NAME   its build folder, if it has one,
#   BUILD_DIRS += $(NAME_BUILD)  and that folder among those `make clean` removes;
#   PACKAGES.TARGET = LIST...  for each target, the lists it installs
#                              (tools/packages/LIST.txt);
#   TEST_STEPS += TARGET       its step of `make test`, if any (they run after
#                              check and asan, in the order of the files);
#   RELEASE_STEPS += TARGET    its step of `make release`, if it tests what the
#                              release packs;
#   clean: NAME-clean          what `make clean` must do besides removing
#                              BUILD_DIRS, if anything.
# Each target declared .PHONY has its row in README.md's table, which
# tests/make_targets_test.sh (run by `make check`) holds to the make files.

# The build folders of this file; every folder that a target makes is in
# BUILD_DIRS, which `make clean` removes.
BUILD ?= build
ASAN_BUILD ?= build-asan
BUILD_DIRS = $(BUILD) $(ASAN_BUILD)

JOBS ?= $(shell nproc)
# The builds that CMake's own makefiles run under this make say nothing of
# the folders they enter and leave.
MAKEFLAGS += --no-print-directory

# What `make test` runs (and CI with it), one target after another; the first
# that fails ends it. The files of mk/ add their steps.
TEST_STEPS = check asan

# What `make release` runs before it packs: the tests of the programs that go
# into the archives, and of the packing itself (mk/release.mk).
RELEASE_STEPS = check

# The package lists (tools/packages/NAME.txt) that each target installs, the
# missing packages only, before it does anything else. The build folder is
# configured with its tests, so whatever builds there needs `test` too.
PACKAGES.build = build test
PACKAGES.run = build test
PACKAGES.check = build test
PACKAGES.asan = build test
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

clean:
	rm -rf $(BUILD_DIRS)

include $(sort $(wildcard mk/*.mk))
