# Benchmarks. They are not tests: nothing here fails on a slow machine
# (docs/performance.md).
#   make bench        the program timed against its floor in four scenarios,
#                     every run started without a shell, with the ratios and
#                     peak memory (bench/run.sh; settings BENCH_NORMAL_RUNS,
#                     BENCH_RUNS, BENCH_CONSOLE, BENCH_DIR, BENCH_TAIL)
#   make bench-micro  the micro-benchmarks of the x_bench.cc files
#                     ($(BUILD)/kestravoln_bench; BENCH_FLAGS are passed on)
BENCH_FLAGS ?=

PACKAGES.bench = build test bench
PACKAGES.bench-micro = build test

.PHONY: bench bench-micro

bench: build
	@$(call install,$@)
	bash bench/run.sh $(BUILD)

bench-micro: build
	./$(BUILD)/kestravoln_bench $(BENCH_FLAGS)
