#include "layout/console_text.h"

#include <algorithm>
#include <cstdint>

#include "base/shift_jis.h"
#include "texts/texts_utf8.h"

namespace kestravoln {
namespace {

// The UTF-8 bytes of the character `code`, or null when the table lacks it.
const texts::Utf8OfSjis* Find(std::uint16_t code) {
  const auto* begin = std::begin(texts::kUtf8OfSjis);
  const auto* end = std::end(texts::kUtf8OfSjis);
  const auto* at = std::lower_bound(
      begin, end, code,
      [](const texts::Utf8OfSjis& entry, std::uint16_t c) { return entry.code < c; });
  return at != end && at->code == code ? at : nullptr;
}

// The program's own bytes as UTF-8. ASCII stays as it is.
bool AppendOwn(std::string_view bytes, std::string& out) {
  bool all_known = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // ASCII in one piece.
    std::size_t ascii = i;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.append(bytes.substr(i, ascii - i));
    i = ascii;
    if (i == bytes.size()) break;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t width = IsShiftJisLead(lead) && i + 1 < bytes.size() ? 2 : 1;
    std::uint16_t code = lead;
    if (width == 2) code = static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(bytes[i + 1]));
    if (const texts::Utf8OfSjis* entry = Find(code)) {
      out.append(entry->bytes, entry->length);
    } else {
      out.append(bytes.substr(i, width));
      all_known = false;
    }
    i += width;
  }
  return all_known;
}

}  // namespace

bool AppendForUtf8Terminal(std::string_view record, ValueRuns values, std::string& out) {
  bool all_known = true;
  std::size_t at = 0;
  for (const ValueRun& run : values) {
    all_known &= AppendOwn(record.substr(at, run.offset - at), out);
    out.append(record.substr(run.offset, run.length));
    at = run.offset + run.length;
  }
  all_known &= AppendOwn(record.substr(at), out);
  return all_known;
}

}  // namespace kestravoln
