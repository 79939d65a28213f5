#include "matching/duplicates.h"

#include <algorithm>
#include <limits>

#include "layout/layout_program.h"
#include "layout/remembered_fields.h"
#include "layout/statement.h"
#include "texts/texts_sjis.h"

namespace kestravoln {

static void SetPairValues(LayoutValue* values, int slot, const MarkRecord& record, bool earlier);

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
  // its field takes the columns it needs; the later record's is the same.
  static RememberedFields remembered;
  RememberedFields* const fields = index.PairCount() > marks.count ? &remembered : nullptr;
  BothSinks both(console, result);
  LayoutValue values[] = {0, IdentityNumber{0}, 0.0f, 0, IdentityNumber{0}, 0.0f};
  // Every pair line is one statement, this one, which a failing stream
  // names in its report; it stands on the line that the reports have
  // always named for the pair lines. Each line's record goes to the
  // console and into the result file's block in one call of the two
  // sinks, the console's write the last step.
  const Statement pair;
  for (int m = 0; m < marks.count; ++m) {
    int o = index.NextWithSameNumber(m);
    if (o != MarkIndex::kNone) SetPairValues(values, m, marks.slots[m], true);
    for (; o != MarkIndex::kNone; o = index.NextWithSameNumber(o)) {
      SetPairValues(values + 3, o, marks.slots[o], false);
      WriteLayout(both, pair_line, values, fields, pair);
    }
  }
  WriteLayout(console, closing);
  WriteLayout(result, closing);
}

// The values of the record in `slot` in a pair line, at `values`: of the
// earlier record its position, number and score, and the number of each
// later one, which is the same; of a later record its position and score.
void SetPairValues(LayoutValue* values, int slot, const MarkRecord& record, bool earlier) {
  values[0] = std::int32_t{slot + 1};
  values[2] = record.score;
  if (earlier) {
    values[1] = IdentityNumber{record.number};
    values[4] = values[1];
  }
}

}  // namespace kestravoln
