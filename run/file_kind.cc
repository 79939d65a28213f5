/*
 * Tells a file's kind from its first bytes alone, by tests that run from the most specific to the
 * most general. Format marks are compared at byte 0; failing those, the first byte that is no
 * blank or line end decides, with an opening double quote looked behind.
 */
#include "run/file_kind.h"

#include "base/ascii.h"

namespace kestravoln {
namespace {

// A full-width digit ０ to ９: 0x82 0x4F to 0x58 in Shift_JIS, EF BC 90 to
// EF BC 99 in UTF-8.
bool IsFullWidthDigit(std::string_view bytes) {
  const auto byte = [&](std::size_t i) {
    // Past the end a byte reads as 0, which lies in none of the ranges below, so a character cut
    // short is no digit.
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  if (byte(0) == 0x82) return byte(1) >= 0x4F && byte(1) <= 0x58;
  return byte(0) == 0xEF && byte(1) == 0xBC && byte(2) >= 0x90 && byte(2) <= 0x99;
}

}  // namespace

FileKind KindOfFile(std::string_view beginning) {
  if (beginning.starts_with("PK\x03\x04")) return FileKind::kSpreadsheetBook;
  if (beginning.starts_with("\xD0\xCF\x11\xE0")) return FileKind::kOldExcelBook;
  if (beginning.starts_with("\xFF\xFE") || beginning.starts_with("\xFE\xFF")) {
    return FileKind::kUnicodeText;
  }
  if (beginning.starts_with("\xEF\xBB\xBF")) return FileKind::kCsvUtf8;
  const std::size_t first = beginning.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return FileKind::kUnknown;
  const std::string_view rest = beginning.substr(first);
  const unsigned char byte = static_cast<unsigned char>(rest[0]);
  // A column name, in quotes or not.
  const std::string_view text = byte == '"' ? rest.substr(1) : rest;
  if (text.empty()) return FileKind::kUnknown;
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  if (byte == '"' && (IsDigit(lead) || lead == '-' || lead == '+' || lead == '.')) {
    return FileKind::kQuotedValues;
  }
  // Must come before the header test, which takes any lead byte from 0x80 up and so would claim
  // 0x82 and 0xEF too.
  if (IsFullWidthDigit(text)) return FileKind::kFullWidthDigits;
  if ((Upper(lead) >= 'A' && Upper(lead) <= 'Z') || lead >= 0x80) return FileKind::kHeaderRow;
  return FileKind::kUnknown;
}

}  // namespace kestravoln
