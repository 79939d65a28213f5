# A thin wrapper over CMake.
#   make run    installs what building needs, builds the program alone and
#               starts it on this terminal on the sample files of examples/
#   make check  the edit-compile-test loop: the normal build and its unit and
#               end-to-end tests, nothing else
#   make test   installs what is missing, builds, and runs every test: the
#               normal build, the sanitizer build and the extra suites below
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)

# Extra suites that `make test` runs after the two builds' tests; the files
# in mk/ add theirs.
TEST_EXTRAS :=

.PHONY: all build run check test deps asan clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRAVOLN_TESTS=ON \
	  -DKESTRAVOLN_BENCHMARKS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run:
	bash tools/run-examples.sh $(BUILD)

deps:
	bash tools/install-deps.sh

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKESTRAVOLN_SANITIZE=ON \
	  -DKESTRAVOLN_TESTS=ON -DKESTRAVOLN_BENCHMARKS=OFF >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

test: deps
	$(MAKE) check
	$(MAKE) asan
	$(if $(strip $(TEST_EXTRAS)),$(MAKE) $(TEST_EXTRAS))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

-include mk/*.mk
