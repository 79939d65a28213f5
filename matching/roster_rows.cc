#include "matching/roster_rows.h"

#include <span>

#include "layout/layout_program.h"
#include "layout/statement.h"
#include "base/name_field.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// A row's layout and how many of its values, the number and the score, it
// takes: by the score, the number and a score of 100 or more, of 10 or
// more, of 0 or more, each in the field just wide enough for it; or the
// number and K for any other score, NaN and kAbsentScore among them
// (comparisons with NaN are false).
struct Row {
  const Layout& layout;
  std::size_t values;
};

class RowLayouts {
 public:
  Row For(float score) const {
    if (score >= 100.0f) return {wide_, 2};
    if (score >= 10.0f) return {middle_, 2};
    if (score >= 0.0f) return {narrow_, 2};
    return {absent_, 1};
  }

 private:
  const Layout& wide_ = KeptLayout(texts::kRowWide);
  const Layout& middle_ = KeptLayout(texts::kRowMiddle);
  const Layout& narrow_ = KeptLayout(texts::kRowNarrow);
  const Layout& absent_ = KeptLayout(texts::kRowAbsent);
};

}  // namespace

void WriteRosterRows(const RosterTable& roster, RecordSink& result) {
  static const Layout& rule = KeptLayout(texts::kRowsRule);
  static const RowLayouts rows;
  WriteLayout(result, rule);
  // Each row is one statement, this one, on `result`, which names it when
  // it fails: the row written from its layout's record straight into the
  // file's block, where it has room, with no copy of it made anywhere
  // else, the rows so written ended together. The values, the entry's
  // number and score, change from row to row.
  const Statement row;
  FixedStatements statements(result, row);
  LayoutValue values[] = {IdentityNumber{0}, 0.0f};
  for (int m = 0; m < roster.count; ++m) {
    const RosterEntry& entry = roster.slots[m];
    values[0] = IdentityNumber{entry.number};
    values[1] = entry.score;
    const Row chosen = rows.For(entry.score);
    statements.Write(chosen.layout, std::span(values, chosen.values));
  }
}

std::string_view ComposeRosterRow(const RosterEntry& entry) {
  static const RowLayouts rows;
  constinit static NameField row;
  const Row chosen = rows.For(entry.score);
  const IdentityNumber number{entry.number};
  const std::size_t length =
      chosen.values == 2
          ? WriteLayout(InMemoryTarget{&row, kNameFieldLength}, chosen.layout, {number, entry.score})
          : WriteLayout(InMemoryTarget{&row, kNameFieldLength}, chosen.layout, {number});
  return row.view().substr(0, length);
}

}  // namespace kestravoln
