// What a data file whose first record cannot be read most likely is, told
// by its first bytes, so that the loading can name it with what to do.
#ifndef KESTRAVOLN_RUN_FILE_KIND_H_
#define KESTRAVOLN_RUN_FILE_KIND_H_

#include <string_view>

namespace kestravoln {

enum class FileKind {
  kUnknown,            // nothing that tells
  kSpreadsheetBook,    // a zip: Excel's .xlsx, Calc's .ods
  kOldExcelBook,       // a compound document: Excel's .xls
  kUnicodeText,        // UTF-16 with its byte-order mark (Excel's "Unicode text")
  kCsvUtf8,            // UTF-8 with its byte-order mark (Excel's "CSV UTF-8")
  kHeaderRow,          // the first line begins with letters or Japanese text
  kQuotedValues,       // the first value stands in double quotes
  kFullWidthDigits,    // the first value is in full-width digits
};

// The kind of file whose first bytes are `beginning`. The marks of the
// formats stand at the very start; the rest is told by the first byte that
// is no blank and no line end.
FileKind KindOfFile(std::string_view beginning);

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_FILE_KIND_H_
