#include "run/loading.h"

#include <algorithm>
#include <limits>

#include "freeform/free_form_reader.h"
#include "layout/layout.h"
#include "layout/statement.h"
#include "process/run_end.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The loading scheme both files share. `read` performs the free-form read
// into slot i (from 1); the file is already open on `unit`.
template <typename ReadSlot>
Loaded Load(int unit, const Layout& count_text, int* count, RecordSink& console, ReadSlot read) {
  static const Layout overflow(texts::kOverflow);
  static const Layout unreadable(texts::kUnreadableRecord);
  Loaded loaded = Loaded::kToTheEnd;
  int i = 0;
  for (;;) {
    ++i;
    if (i > kMaxRecords) {
      WriteLayout(console, overflow, {std::int32_t{kMaxRecords}});
      StopRun();
    }
    std::int64_t error_line = 0;
    const ReadOutcome outcome = read(InputOf(unit), i, &error_line);
    if (outcome == kReadOk) continue;
    if (outcome == kReadError) {
      loaded = Loaded::kToAnUnreadableRecord;
      const auto line = static_cast<std::int32_t>(std::min<std::int64_t>(
          error_line, std::numeric_limits<std::int32_t>::max()));
      WriteLayout(console, unreadable, {line});
    }
    break;
  }
  *count = i - 1;
  WriteLayout(console, count_text, {std::int32_t{*count}});
  CloseStream(unit);
  return loaded;
}

}  // namespace

Loaded LoadMarkRecords(const NameField& name, MarkTable& marks, RecordSink& console) {
  static const Layout count_text(texts::kMarkCount);
  OpenStream(kMarkDataUnit, name.view(), OpenStatus::kOld);
  return Load(kMarkDataUnit, count_text, &marks.count, console,
              [&marks](ByteInput* input, int i, std::int64_t* error_line) {
                MarkRecord& slot = marks.slots[i - 1];
                const ReadItem items[] = {ReadItem::Integer(&slot.number),
                                          ReadItem::Real(&slot.score)};
                return ReadFreeForm(input, items, error_line);
              });
}

Loaded LoadRoster(const NameField& name, RosterTable& roster, RecordSink& console) {
  static const Layout count_text(texts::kRosterCount);
  OpenStream(kRosterUnit, name.view(), OpenStatus::kOld);
  return Load(kRosterUnit, count_text, &roster.count, console,
              [&roster](ByteInput* input, int i, std::int64_t* error_line) {
                RosterEntry& slot = roster.slots[i - 1];
                const ReadItem items[] = {ReadItem::Integer(&slot.number)};
                return ReadFreeForm(input, items, error_line);
              });
}

}  // namespace kestravoln
