#include "run/doubtful_records.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <limits>
#include <string_view>

#include "layout/layout_program.h"
#include "run/file_kind.h"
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

bool ReportRecordCutByEnd(std::span<const ItemSource> sources, std::int32_t number,
                          RecordSink& console) {
  static const Layout& line_cut = KeptLayout(texts::kRecordCutByEnd);
  static const Layout& score_cut = KeptLayout(texts::kScoreCutByEnd);
  const ItemSource& first = sources.front();
  // A source on line 0 was not reached.
  if (first.line == 0 || first.null) return false;
  const bool every_item = sources.back().line != 0;
  const Digits shown_number(number);
  WriteLayout(console, every_item ? line_cut : score_cut,
              {LineValue(first.line), shown_number.view()});
  return true;
}

bool ReportIncompleteResult(int named, bool no_number_matched, RecordSink& console) {
  static const Layout& none_matched = KeptLayout(texts::kNoRosterNumberMatched);
  static const Layout& summary = KeptLayout(texts::kNamedRecordsSummary);
  if (no_number_matched) {
    WriteLayout(console, none_matched);
    ++named;
  }
  if (named == 0) return false;
  const Digits count(named);
  WriteLayout(console, summary, {count.view()});
  return true;
}

int ReportUnreadableRecord(std::int64_t line, const ByteInput* first_record_input,
                           RecordSink& console) {
  static const Layout& unreadable = KeptLayout(texts::kUnreadableRecord);
  // The line that names each kind of file, in the order of FileKind; none
  // for a kind the first bytes do not tell.
  static const std::string_view kKindTexts[] = {
      {},
      texts::kFileIsSpreadsheetBook,
      texts::kFileIsOldExcelBook,
      texts::kFileIsUnicodeText,
      texts::kFileIsCsvUtf8,
      texts::kFileHasHeaderRow,
      texts::kFileHasQuotedValues,
      texts::kFileHasFullWidthDigits,
  };
  static_assert(std::size(kKindTexts) == static_cast<std::size_t>(FileKind::kFullWidthDigits) + 1);
  WriteLayout(console, unreadable, {LineValue(line)});
  if (first_record_input == nullptr) return 1;
  const std::string_view kind_text =
      kKindTexts[static_cast<std::size_t>(KindOfFile(first_record_input->Beginning()))];
  if (!kind_text.empty()) WriteLayout(console, KeptLayout(kind_text));
  return 1;
}

}  // namespace kestravoln
