# The Windows console program, cross-built with Debian's mingw-w64 compilers
# through the toolchain files of cmake/, statically linked; docs/windows.md.
#   make windows        builds $(WIN64_BUILD)/kestravoln.exe (64-bit) and
#                       $(WIN32_BUILD)/kestravoln.exe (32-bit)
#   make windows-test   builds both and the normal build, then runs the
#                       end-to-end tests of $(BUILD) against the 64-bit .exe
#                       under wine64; the 32-bit .exe is only compiled and
#                       linked (this machine cannot run 32-bit Windows
#                       programs)
#   make windows-tools  installs tools/packages/windows.txt and checks that
#                       the two compilers and wine64 are there: the one check
#                       for them, which every target here that needs them
#                       passes through
#   make wine-prefix    sets up the wine prefix in $(WIN64_BUILD)/wineprefix
#   make windows-clean  stops that prefix's wine server, removes both folders
# The console tests run the 64-bit .exe on a pseudo-terminal, some of them
# under a small helper program, console_probe.exe, that looks at the
# console's code pages before and after the run (tests/windows/).
WIN64_BUILD ?= build-win64
WIN32_BUILD ?= build-win32
BUILD_DIRS += $(WIN64_BUILD) $(WIN32_BUILD)
PACKAGES.windows-tools = windows
PACKAGES.windows = build windows
PACKAGES.windows-test = build test windows
PACKAGES.wine-prefix = windows
PACKAGES.windows-clean =
TEST_STEPS += windows-test
RELEASE_STEPS += windows-test

WINE64 ?= /usr/lib/wine/wine64
WINESERVER ?= $(dir $(WINE64))wineserver
WINE_PREFIX ?= $(CURDIR)/$(WIN64_BUILD)/wineprefix
# No debug output, and no offer to install Mono or Gecko into the prefix.
WINE_ENV = WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINDOWS_CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=Release -DKESTRAVOLN_TESTS=OFF -DKESTRAVOLN_BENCHMARKS=OFF
WINDOWS_TOOLS = x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix $(WINE64)
CONSOLE_PROBE = $(WIN64_BUILD)/console_probe.exe

.PHONY: windows-tools windows windows-test wine-prefix windows-clean

windows-tools:
	@$(call install,$@)
	@for tool in $(WINDOWS_TOOLS); do \
	  command -v $$tool >/dev/null || \
	    { echo "windows-tools: $$tool is missing (tools/packages/windows.txt)" >&2; exit 1; }; \
	done

windows: windows-tools
	@$(call install,$@)
	@$(call configure,$(WIN64_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  $(WINDOWS_CMAKE_FLAGS))
	cmake --build $(WIN64_BUILD) -j $(JOBS)
	@$(call configure,$(WIN32_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
	  $(WINDOWS_CMAKE_FLAGS))
	cmake --build $(WIN32_BUILD) -j $(JOBS)

$(CONSOLE_PROBE): tests/windows/console_probe.cc | windows-tools
	mkdir -p $(dir $@)
	x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -static -o $@ $<

# A fresh prefix takes a while to set up; it is kept in the build folder and
# set up again only when the installed wine changes.
$(WINE_PREFIX)/.update-timestamp: $(wildcard /usr/share/wine/wine.inf) | windows-tools
	mkdir -p $(dir $(WINE_PREFIX))
	$(WINE_ENV) $(WINE64) wineboot -u >$(dir $(WINE_PREFIX))wineboot.log 2>&1 || \
	  { cat $(dir $(WINE_PREFIX))wineboot.log; exit 1; }
	$(WINE_ENV) $(WINESERVER) -w
	touch $@

wine-prefix: $(WINE_PREFIX)/.update-timestamp

windows-test:
	@$(call install,$@)
	@$(MAKE) --no-print-directory build windows $(CONSOLE_PROBE) wine-prefix
	@# One wine server for all the runs, ended with them.
	$(WINE_ENV) $(WINESERVER) -p
	$(WINE_ENV) KESTRAVOLN_RUNNER=$(WINE64) \
	  KESTRAVOLN_BINARY=$(CURDIR)/$(WIN64_BUILD)/kestravoln.exe \
	  KESTRAVOLN_CONSOLE_PROBE=$(CURDIR)/$(CONSOLE_PROBE) \
	  KESTRAVOLN_PLATFORM=windows ./$(BUILD)/kestravoln_e2e_tests; \
	  status=$$?; $(WINE_ENV) $(WINESERVER) -k; exit $$status

# `make clean` stops the prefix's wine server first.
clean: windows-clean

windows-clean:
	@if [ -d $(WINE_PREFIX) ] && [ -x $(WINESERVER) ]; then \
	  $(WINE_ENV) $(WINESERVER) -k 2>/dev/null || true; \
	fi
	rm -rf $(WIN64_BUILD) $(WIN32_BUILD)
