#include "matching/duplicates.h"

#include <algorithm>
#include <limits>

#include "layout/layout_program.h"
#include "layout/remembered_fields.h"
#include "layout/statement.h"
#include "texts/texts_sjis.h"

namespace kestravoln {

static void SetPairValues(LayoutValue* values, int slot, const MarkRecord& record);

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
  // remembered rather than converted again. Each line is one record,
  // composed once, written to the console and then the file, from values
  // of which the earlier record's stay while its later records come. The
  // positions are counts; the numbers name students, and a wider one than
  // its field takes the columns it needs.
  static RememberedFields remembered;
  RememberedFields* const fields = index.PairCount() > marks.count ? &remembered : nullptr;
  BothSinks both(console, result);
  LayoutValue values[] = {0, IdentityNumber{0}, 0.0f, 0, IdentityNumber{0}, 0.0f};
  for (int m = 0; m < marks.count; ++m) {
    int o = index.NextWithSameNumber(m);
    if (o != MarkIndex::kNone) SetPairValues(values, m, marks.slots[m]);
    for (; o != MarkIndex::kNone; o = index.NextWithSameNumber(o)) {
      SetPairValues(values + 3, o, marks.slots[o]);
      WriteLayout(both, pair_line, values, fields);
    }
  }
  WriteLayout(console, closing);
  WriteLayout(result, closing);
}

// The three values of the record in `slot` in a pair line, at `values`.
void SetPairValues(LayoutValue* values, int slot, const MarkRecord& record) {
  values[0] = std::int32_t{slot + 1};
  values[1] = IdentityNumber{record.number};
  values[2] = record.score;
}

}  // namespace kestravoln
