#include "matching/roster_rows.h"

#include "layout/layout_program.h"
#include "layout/statement.h"
#include "base/name_field.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The four layouts of a row.
struct RowLayouts {
  const Layout& wide = KeptLayout(texts::kRowWide);
  const Layout& middle = KeptLayout(texts::kRowMiddle);
  const Layout& narrow = KeptLayout(texts::kRowNarrow);
  const Layout& absent = KeptLayout(texts::kRowAbsent);
};

// The row of `entry` by `write`, which takes its layout, chosen by the
// score, and its values: a number and a score of 100 or more, of 10 or
// more, of 0 or more, each in the field just wide enough for it; or the
// number and K for any other score, NaN and kAbsentScore among them
// (comparisons with NaN are false).
template <typename Write>
[[gnu::always_inline]] inline void WriteRow(const RowLayouts& rows, const RosterEntry& entry,
                                            Write write) {
  const float x = entry.score;
  const IdentityNumber number{entry.number};
  if (x >= 100.0f) {
    write(rows.wide, {number, x});
  } else if (x >= 10.0f) {
    write(rows.middle, {number, x});
  } else if (x >= 0.0f) {
    write(rows.narrow, {number, x});
  } else {
    write(rows.absent, {number});
  }
}

}  // namespace

void WriteRosterRows(const RosterTable& roster, RecordSink& result) {
  static const Layout& rule = KeptLayout(texts::kRowsRule);
  static const RowLayouts rows;
  WriteLayout(result, rule);
  // Each row is one statement, this one, on `result`, which names it when
  // it fails: the row written from its layout's record straight into the
  // file's block, where it has room, with no copy of it made anywhere
  // else.
  const Statement row;
  for (int m = 0; m < roster.count; ++m) {
    WriteRow(rows, roster.slots[m], [&](const Layout& layout, LayoutValues values) {
      WriteLayout(result, layout, values, nullptr, row);
    });
  }
}

std::string_view ComposeRosterRow(const RosterEntry& entry) {
  static const RowLayouts rows;
  constinit static NameField row;
  std::size_t length = 0;
  WriteRow(rows, entry, [&length](const Layout& layout, LayoutValues values) {
    length = WriteLayout(InMemoryTarget{&row, kNameFieldLength}, layout, values);
  });
  return row.view().substr(0, length);
}

}  // namespace kestravoln
