# The program as one offline web page (WebAssembly, built with Debian's
# emscripten, tools/packages/web.txt): the sources with the web page's
# system (system/system_web.cc), the page's glue and face (web/).
#   make web       builds $(WEB_BUILD)/kestravoln.html and the unit test
#                  program (GoogleTest built from /usr/src/googletest)
#   make web-test  builds it and the normal build; runs the unit tests under
#                  node, the differential runner (tests/web/differential.js:
#                  the end-to-end cases a page can have, against the native
#                  program) and the page in each engine of WEB_ENGINES
#                  (tests/web/page_test.py: Chromium headless, Firefox ESR
#                  headless, WebKitGTK's MiniBrowser under Xvfb); a step of
#                  `make test`
#   make web-bench the first prompt in each engine, cold (WEB_BENCH_COLD
#                  loads, each in a new browser) and warm, and the
#                  1999-by-1999 run natively, under node and in the page in
#                  each engine, as ratios (bench/web_bench.py,
#                  WEB_BENCH_RUNS runs each; docs/performance.md)
WEB_BUILD ?= build-web
BUILD_DIRS += $(WEB_BUILD)
PACKAGES.web = build web
PACKAGES.web-test = build test web browser engines
PACKAGES.web-bench = build test web browser engines
WEB_ENGINES ?= chromium firefox webkit
WEB_BENCH_RUNS ?= 50
WEB_BENCH_COLD ?= 10
TEST_STEPS += web-test
# The release packs the page that its steps tested.
RELEASE_STEPS += web-test
PACKAGES.release-test += web

WEB_GTEST_SOURCE ?= /usr/src/googletest
# Unit tests that are not portable to the page: those that ask the real
# system of a POSIX machine (which consoles count as UTF-8 terminals, on a
# pseudo-terminal; a folder missing on a path, one file under two names),
# and the table of code page 932 against iconv, which the page's C library
# lacks. (A GoogleTest filter: patterns joined with ":".)
WEB_UNIT_SKIPS := Utf8Terminal.ConsoleOutputOnATerminalOrAPipe:OpenStream.TheRealSystemsRefusalsAndIdentities:ShiftJisOfUtf8.EveryCharacterAsIconvHasIt
# Debian's emscripten finds the JavaScript modules of its optimiser only
# through NODE_PATH, in the folder where Debian installs node modules.
WEB_ENV = NODE_PATH=/usr/share/nodejs
WEB_TOOLCHAIN = /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

.PHONY: web web-test web-bench

web:
	@$(call install,$@)
	@$(WEB_ENV) $(call configure,$(WEB_BUILD),-DCMAKE_TOOLCHAIN_FILE=$(WEB_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DKESTRAVOLN_GTEST_SOURCE=$(WEB_GTEST_SOURCE) \
	  -DKESTRAVOLN_BENCHMARKS=OFF)
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

web-test: web build
	@$(call install,$@)
	@echo "web-test: unit tests not run under node: $(WEB_UNIT_SKIPS) (see mk/web.mk)"
	node $(WEB_BUILD)/kestravoln_tests.js --gtest_brief=1 --gtest_filter='-$(WEB_UNIT_SKIPS)'
	node tests/web/differential.js $(WEB_BUILD)/kestravoln.js $(BUILD)/kestravoln
	python3 tests/web/page_test.py $(WEB_BUILD)/kestravoln.html $(BUILD)/kestravoln $(WEB_ENGINES)

web-bench: web build
	@$(call install,$@)
	python3 bench/web_bench.py $(BUILD) $(WEB_BUILD) $(WEB_BENCH_RUNS) $(WEB_BENCH_COLD) $(WEB_ENGINES)
