#include "matching/result_header.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "layout/layout_program.h"
#include "matching/date_format.h"
#include "layout/statement.h"
#include "base/name_field.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The date line shows this many bytes of the date text, blank padded or cut.
constexpr std::size_t kDateSlot = 30;
// strftime gets room for a text of 80 bytes, the length of the field that
// receives it, and its terminating null.
constexpr std::size_t kDateBuffer = kNameFieldLength + 1;

// The local date and time `local` in the form "%c" takes in the locale
// every process starts in (kDateFormat), blank padded to the field; all
// blanks when it does not fit, or when the time is not known (null).
void PutDate(NameField& field, const std::tm* local) {
  field.bytes.fill(' ');
  if (local == nullptr) return;
  std::array<char, kDateBuffer> text;
  const std::size_t length = std::strftime(text.data(), text.size(), kDateFormat, local);
  std::copy_n(text.data(), std::min(length, field.bytes.size()), field.bytes.data());
}

}  // namespace

// Each line is one statement on `result`, which names it when it fails.
void WriteResultHeader(std::string_view result_name, const std::tm* now, RecordSink& result) {
  static const Layout& rule = KeptLayout(texts::kHeaderRule);
  WriteFreeForm(result, {texts::kIdentification});
  NameField date;
  PutDate(date, now);
  WriteFreeForm(result, {texts::kDateLabel, date.view().substr(0, kDateSlot)});
  WriteFreeForm(result, {texts::kOutputLabel, result_name});
  WriteLayout(result, rule);
}

}  // namespace kestravoln
