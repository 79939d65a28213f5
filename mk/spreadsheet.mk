# The result file in a real spreadsheet: the sample's result file imported
# into LibreOffice Calc, headless, with the options that the guide gives
# (tests/spreadsheet_test.py; tools/packages/spreadsheet.txt).
#   make spreadsheet-test  a step of `make test`. SOFFICE_TIMEOUT (default
#                          300) bounds each run of Calc, in seconds.
PACKAGES.spreadsheet-test = build test spreadsheet
TEST_STEPS += spreadsheet-test

.PHONY: spreadsheet-test

spreadsheet-test: build
	@$(call install,$@)
	python3 tests/spreadsheet_test.py $(BUILD)/kestravoln
