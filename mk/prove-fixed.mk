# The short fixed-point paths of the result rows (fixed_text::Exact and
# FormatFixedShort in layout/numeric_field.cc) against std::to_chars and the
# general field writer over every one of the 2^32 bit patterns of a float,
# for the program's one and three decimals. Long
# (some ten minutes of processor time), so `make test` does not run it; the
# unit tests compare the two paths on a large sample.
#   make prove-fixed   PROVE_FIXED_FLAGS are passed on: -t THREADS (default
#                      JOBS), -f FIRST and -l LAST (bit patterns, in hex),
#                      then the numbers of decimals (default 1 3)
PROVE_FIXED_FLAGS ?= -t $(JOBS)

PACKAGES.prove-fixed = build test

.PHONY: prove-fixed

prove-fixed:
	@$(call install,$@)
	@$(call configure,$(BUILD),$(NORMAL_CMAKE_FLAGS))
	cmake --build $(BUILD) -j $(JOBS) --target kestravoln_prove_fixed
	./$(BUILD)/kestravoln_prove_fixed $(PROVE_FIXED_FLAGS)
