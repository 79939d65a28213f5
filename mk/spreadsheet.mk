# The result file in a real spreadsheet: the sample's result file imported
# into LibreOffice Calc, headless, with the options that the guide gives
# (tests/spreadsheet_test.py; tools/packages/spreadsheet.txt).
#   make spreadsheet-test  part of `make test`; skipped, with a message, when
#                          soffice is missing. SOFFICE_TIMEOUT (default 300)
#                          bounds each run of Calc, in seconds.
TEST_EXTRAS += spreadsheet-test

.PHONY: spreadsheet-test

spreadsheet-test: build
	python3 tests/spreadsheet_test.py $(BUILD)/kestravoln
