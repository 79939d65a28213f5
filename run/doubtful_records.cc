#include "run/doubtful_records.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>

#include "layout/layout.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// A number within a sentence, as wide as its digits.
class Digits {
 public:
  explicit Digits(std::int64_t value) {
    end_ = std::to_chars(text_.data(), text_.data() + text_.size(), value).ptr;
  }
  std::string_view view() const {
    return std::string_view(text_.data(), static_cast<std::size_t>(end_ - text_.data()));
  }

 private:
  std::array<char, 24> text_;
  const char* end_;
};

}  // namespace

std::int32_t LineValue(std::int64_t line) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(line, std::numeric_limits<std::int32_t>::max()));
}

bool ReportDoubtfulRecord(std::span<const ItemSource> sources, std::int32_t number,
                          RecordSink& console) {
  static const Layout& without_number = KeptLayout(texts::kRecordWithoutNumber);
  static const Layout& score_from_later_line = KeptLayout(texts::kRecordOverLines);
  const ItemSource& first = sources.front();
  if (first.null) {
    WriteLayout(console, without_number, {LineValue(first.line)});
    return true;
  }
  const ItemSource& last = sources.back();
  if (last.line == first.line) return false;
  const Digits shown_number(number), score_line(last.line);
  WriteLayout(console, score_from_later_line,
              {LineValue(first.line), shown_number.view(), score_line.view()});
  return true;
}

}  // namespace kestravoln
