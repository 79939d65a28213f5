# The release to hand out (tools/release.sh): a zip for Windows and an
# archive for Linux in $(RELEASE_DIR), with their SHA-256 list, with the
# version of the file VERSION.
#   make release       runs the tests of what it packs (RELEASE_STEPS: the
#                      Linux program's, the release test, the 64-bit .exe's
#                      under wine from mk/windows.mk), then packs those very
#                      programs; when a test fails, nothing is packed and
#                      $(RELEASE_DIR) is left empty
#   make release-test  packs twice (the web page of mk/web.mk in both archives)
#                      and checks the archives and what they hold
#                      (tests/release_test.sh), the guide's web page in
#                      headless Chromium among them; a step of `make test`
RELEASE_DIR ?= build-release
BUILD_DIRS += $(RELEASE_DIR)
PACKAGES.release = $(sort $(call packages-of,$(RELEASE_STEPS)) release)
PACKAGES.release-test = build test windows release browser
TEST_STEPS += release-test
RELEASE_STEPS += release-test

.PHONY: release release-test

release:
	@$(call install,$@)
	rm -rf $(RELEASE_DIR)
	@+$(call run-steps,$(RELEASE_STEPS))
	bash tools/release.sh $(BUILD) $(WIN64_BUILD) $(WIN32_BUILD) $(WEB_BUILD) $(RELEASE_DIR)

release-test:
	@$(call install,$@)
	@$(MAKE) --no-print-directory build windows wine-prefix web
	$(WINE_ENV) bash tests/release_test.sh $(BUILD) $(WIN64_BUILD) $(WIN32_BUILD) $(WEB_BUILD) \
	  $(WINE64)
