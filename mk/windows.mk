# The Windows console program, cross-built with Debian's mingw-w64 compilers
# (tools/packages/windows.txt), statically linked:
#   make windows        builds build-win64/kestravoln.exe (64-bit) and
#                       build-win32/kestravoln.exe (32-bit)
#   make windows-test   builds both, then runs the end-to-end tests of
#                       $(BUILD) against the 64-bit .exe under wine64; the
#                       32-bit .exe is only compiled and linked (this machine
#                       cannot run 32-bit Windows programs)
#   make windows-clean  removes both build folders and the wine prefix
# The console tests run the 64-bit .exe on a pseudo-terminal, some of them
# under a small helper program, console_probe.exe, that looks at the
# console's code pages before and after the run (tests/windows/).
WIN64_BUILD ?= build-win64
WIN32_BUILD ?= build-win32
WINE64 ?= /usr/lib/wine/wine64
WINESERVER ?= $(dir $(WINE64))wineserver
WINE_PREFIX ?= $(CURDIR)/$(WIN64_BUILD)/wineprefix
# No debug output, and no offer to install Mono or Gecko into the prefix.
WINE_ENV = WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINDOWS_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=Release -DKESTRAVOLN_TESTS=OFF -DKESTRAVOLN_BENCHMARKS=OFF
CONSOLE_PROBE = $(WIN64_BUILD)/console_probe.exe

TEST_EXTRAS += windows-test

.PHONY: windows windows-test windows-clean

windows:
	cmake -S . -B $(WIN64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  $(WINDOWS_CMAKE_FLAGS) >/dev/null
	cmake --build $(WIN64_BUILD) -j $(JOBS)
	cmake -S . -B $(WIN32_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
	  $(WINDOWS_CMAKE_FLAGS) >/dev/null
	cmake --build $(WIN32_BUILD) -j $(JOBS)

$(CONSOLE_PROBE): tests/windows/console_probe.cc
	mkdir -p $(dir $@)
	x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -static -o $@ $<

# A fresh prefix takes a while to set up; it is kept in the build folder and
# set up again only when the installed wine changes.
$(WINE_PREFIX)/.update-timestamp: $(wildcard /usr/share/wine/wine.inf)
	mkdir -p $(dir $(WINE_PREFIX))
	$(WINE_ENV) $(WINE64) wineboot -u >$(dir $(WINE_PREFIX))wineboot.log 2>&1 || \
	  { cat $(dir $(WINE_PREFIX))wineboot.log; exit 1; }
	$(WINE_ENV) $(WINESERVER) -w
	touch $@

windows-test:
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null && \
	    command -v i686-w64-mingw32-g++-posix >/dev/null && [ -x $(WINE64) ]; then \
	  $(MAKE) --no-print-directory windows-e2e; \
	else \
	  echo "windows-test: skipped: the mingw-w64 posix compilers or $(WINE64) are" \
	       "missing (make deps installs tools/packages/windows.txt)"; \
	fi

.PHONY: wine-prefix windows-e2e
wine-prefix: $(WINE_PREFIX)/.update-timestamp

windows-e2e: windows build $(CONSOLE_PROBE) wine-prefix
	@# One wine server for all the runs, ended with them.
	$(WINE_ENV) $(WINESERVER) -p
	$(WINE_ENV) KESTRAVOLN_RUNNER=$(WINE64) \
	  KESTRAVOLN_BINARY=$(CURDIR)/$(WIN64_BUILD)/kestravoln.exe \
	  KESTRAVOLN_CONSOLE_PROBE=$(CURDIR)/$(CONSOLE_PROBE) \
	  KESTRAVOLN_PLATFORM=windows ./$(BUILD)/kestravoln_e2e_tests; \
	  status=$$?; $(WINE_ENV) $(WINESERVER) -k; exit $$status

windows-clean:
	-$(WINE_ENV) $(WINESERVER) -k 2>/dev/null
	rm -rf $(WIN64_BUILD) $(WIN32_BUILD)
