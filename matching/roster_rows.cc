#include "matching/roster_rows.h"

#include "layout/layout.h"
#include "layout/statement.h"
#include "base/name_field.h"
#include "texts/texts_sjis.h"

namespace kestravoln {

namespace {

// The four layouts of a row, parsed together on first use: one guard to
// pass per row instead of four.
struct RowLayouts {
  Layout wide{texts::kRowWide};
  Layout middle{texts::kRowMiddle};
  Layout narrow{texts::kRowNarrow};
  Layout absent{texts::kRowAbsent};
};

}  // namespace

std::string_view ComposeRosterRow(const RosterEntry& entry) {
  static const RowLayouts& layouts = *new RowLayouts;
  const auto& [wide, middle, narrow, absent] = layouts;
  // Each row is composed here, then written whole.
  constinit static NameField row;
  const InMemoryTarget target{&row, kNameFieldLength};
  const float x = entry.score;
  const IdentityNumber number{entry.number};
  std::size_t length;
  if (x >= 100.0f) {
    length = WriteLayout(target, wide, {number, x});
  } else if (x >= 10.0f) {
    length = WriteLayout(target, middle, {number, x});
  } else if (x >= 0.0f) {
    length = WriteLayout(target, narrow, {number, x});
  } else {
    length = WriteLayout(target, absent, {number});
  }
  return row.view().substr(0, length);
}

// Each row is one statement on `result`, which names it when it fails.
void WriteRosterRows(const RosterTable& roster, RecordSink& result) {
  static const Layout& rule = KeptLayout(texts::kRowsRule);
  static const Layout& line = KeptLayout(texts::kLineLayout);
  WriteLayout(result, rule);
  for (int m = 0; m < roster.count; ++m) {
    WriteLayout(result, line, {ComposeRosterRow(roster.slots[m])});
  }
}

}  // namespace kestravoln
