# The release to hand out (tools/release.sh): a zip for Windows and an
# archive for Linux in $(RELEASE_DIR), with their SHA-256 list, made from the
# programs that the tests run, with the version of the file VERSION.
#   make release       installs what is missing, builds, packs
#   make release-test  packs twice and checks the archives and what they hold
#                      (tests/release_test.sh), the guide's web page in
#                      headless Chromium among them; part of `make test`
RELEASE_DIR ?= build-release

TEST_EXTRAS += release-test

.PHONY: release release-test

release: deps build windows
	bash tools/release.sh $(BUILD) $(WIN64_BUILD) $(WIN32_BUILD) $(RELEASE_DIR)

release-test:
	bash tools/install-deps.sh release browser
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null && \
	    command -v i686-w64-mingw32-g++-posix >/dev/null && [ -x $(WINE64) ]; then \
	  $(MAKE) --no-print-directory build windows wine-prefix && \
	  $(WINE_ENV) bash tests/release_test.sh $(BUILD) $(WIN64_BUILD) $(WIN32_BUILD) $(WINE64); \
	else \
	  echo "release-test: skipped: the mingw-w64 posix compilers or $(WINE64) are" \
	       "missing (make deps installs tools/packages/windows.txt)"; \
	fi
