# Fuzzing: the libFuzzer targets of fuzz/, in a build of their own made with
# clang (every source instrumented, AddressSanitizer and
# UndefinedBehaviorSanitizer on); docs/hardening.md.
#   make fuzz-build  builds the targets in $(FUZZ_BUILD)
#   make fuzz        runs each target for FUZZ_SECONDS (default 600),
#                    FUZZ_JOBS at once (default JOBS)
#   make fuzz-smoke  the same for FUZZ_SMOKE_SECONDS (default 30) each, the
#                    run on the real system for at most REAL_RUN_INPUTS
#                    (default 4000) inputs; a step of `make test`
#   make fuzz-coverage  the targets built with clang's source-based coverage
#                    in $(FUZZ_COVERAGE_BUILD), each run once over its seed
#                    corpus and the corpus it grew in $(FUZZ_BUILD): the
#                    lines and branches of the program they reach
#                    (fuzz/coverage.sh; docs/hardening.md has the figures)
FUZZ_BUILD ?= build-fuzz
FUZZ_COVERAGE_BUILD ?= build-fuzz-coverage
BUILD_DIRS += $(FUZZ_BUILD) $(FUZZ_COVERAGE_BUILD)
PACKAGES.fuzz-build = build fuzz
PACKAGES.fuzz = build fuzz
PACKAGES.fuzz-smoke = build fuzz
PACKAGES.fuzz-coverage = build fuzz
TEST_STEPS += fuzz-smoke

FUZZ_CXX ?= clang++-14
FUZZ_SECONDS ?= 600
FUZZ_SMOKE_SECONDS ?= 30
FUZZ_JOBS ?= $(JOBS)

.PHONY: fuzz-build fuzz fuzz-smoke fuzz-coverage

fuzz-build:
	@$(call install,$@)
	@$(call configure,$(FUZZ_BUILD),-DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_PROJECT_kestravoln_INCLUDE=$(CURDIR)/fuzz/build.cmake \
	  -DKESTRAVOLN_TESTS=OFF -DKESTRAVOLN_BENCHMARKS=OFF)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

fuzz: fuzz-build
	REAL_RUN_INPUTS=-1 bash fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

fuzz-smoke: fuzz-build
	bash fuzz/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS) $(FUZZ_JOBS)

fuzz-coverage:
	@$(call install,$@)
	@$(call configure,$(FUZZ_COVERAGE_BUILD),-DCMAKE_CXX_COMPILER=$(FUZZ_CXX) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_PROJECT_kestravoln_INCLUDE=$(CURDIR)/fuzz/build.cmake \
	  -DKESTRAVOLN_FUZZ_COVERAGE=ON -DKESTRAVOLN_TESTS=OFF -DKESTRAVOLN_BENCHMARKS=OFF)
	cmake --build $(FUZZ_COVERAGE_BUILD) -j $(JOBS) --target fuzzers
	bash fuzz/coverage.sh $(FUZZ_COVERAGE_BUILD) $(FUZZ_BUILD)
