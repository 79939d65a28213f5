# Fuzzing: the libFuzzer targets of fuzz/, in a build of their own made with
# clang (every source instrumented, AddressSanitizer and
# UndefinedBehaviorSanitizer on); docs/hardening.md.
#   make fuzz-build  builds the targets in $(FUZZ_BUILD)
#   make fuzz        runs each target for FUZZ_SECONDS (default 600),
#                    FUZZ_JOBS at once (default JOBS)
#   make fuzz-smoke  the same for FUZZ_SMOKE_SECONDS (default 30) each; a
#                    step of `make test`
FUZZ_BUILD ?= build-fuzz
BUILD_DIRS += $(FUZZ_BUILD)
PACKAGES.fuzz-build = build fuzz
PACKAGES.fuzz = build fuzz
PACKAGES.fuzz-smoke = build fuzz
TEST_STEPS += fuzz-smoke

FUZZ_CXX ?= clang++-14
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 30
FUZZ_JOBS ?= $(JOBS)

.PHONY: fuzz-build fuzz fuzz-smoke

fuzz-build:
	@$(call install,$@)
	@$(call configure,$(FUZZ_BUILD),-DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_PROJECT_kestravoln_INCLUDE=$(CURDIR)/fuzz/build.cmake \
	  -DKESTRAVOLN_TESTS=OFF -DKESTRAVOLN_BENCHMARKS=OFF)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	bash fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

fuzz-smoke: fuzz-build
	bash fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS) $(FUZZ_JOBS)
