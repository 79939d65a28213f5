#include "matching/duplicates.h"

#include <algorithm>
#include <limits>

#include "layout/layout_program.h"
#include "layout/remembered_fields.h"
#include "layout/statement.h"
#include "texts/texts_sjis.h"

namespace kestravoln {

void ReportDuplicates(const MarkTable& marks, const MarkIndex& index, RecordSink& console,
                      RecordSink& result) {
  static const Layout& count_console = KeptLayout(texts::kDuplicateCountConsole);
  static const Layout& check_console = KeptLayout(texts::kDuplicateCheckConsole);
  static const Layout& count_file = KeptLayout(texts::kDuplicateCountFile);
  static const Layout& check_file = KeptLayout(texts::kDuplicateCheckFile);
  static const Layout& pair_line = KeptLayout(texts::kDuplicatePair);
  static const Layout& closing = KeptLayout(texts::kDuplicateClosing);

  if (index.PairCount() == 0) return;
  const auto pairs = static_cast<std::int32_t>(std::min<std::int64_t>(
      index.PairCount(), std::numeric_limits<std::int32_t>::max()));
  WriteLayout(console, count_console, {pairs});
  WriteLayout(console, check_console);
  WriteLayout(result, count_file, {pairs});
  WriteLayout(result, check_file);
  // The pairs come one at a time, never all held: for each record, every
  // later record that carries its number. With more pairs than records,
  // positions and scores come back line after line: their fields are
  // remembered rather than converted again.
  static RememberedFields remembered;
  RememberedFields* const fields = index.PairCount() > marks.count ? &remembered : nullptr;
  // One record, composed once, written to the console and then the file.
  BothSinks both(console, result);
  for (int m = 0; m < marks.count; ++m) {
    const MarkRecord& earlier = marks.slots[m];
    for (int o = index.NextWithSameNumber(m); o != MarkIndex::kNone;
         o = index.NextWithSameNumber(o)) {
      const MarkRecord& later = marks.slots[o];
      // The positions are counts; the numbers name students, and are
      // never shown as asterisks.
      const LayoutValues values = {std::int32_t{m + 1}, IdentityNumber{earlier.number},
                                   earlier.score,
                                   std::int32_t{o + 1}, IdentityNumber{later.number},
                                   later.score};
      WriteLayout(both, pair_line, values, fields);
    }
  }
  WriteLayout(console, closing);
  WriteLayout(result, closing);
}

}  // namespace kestravoln
