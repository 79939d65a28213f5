#include "run/loading.h"

#include <cstdint>

#include "freeform/free_form_reader.h"
#include "layout/layout.h"
#include "layout/statement.h"
#include "base/run_ends.h"
#include "run/doubtful_records.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The loading scheme both files share. `read` performs the free-form read
// into slot i (from 1) and names the record on the console when it is
// doubtful; the file is already open on `unit`. The load ends at the first
// read that does not end ok: at the end of the file, or at an unreadable
// record, which is named and left out with everything after it. The count
// follows the names. A load that named a record or left one out makes the
// run incomplete: its result may not be what the teacher's table says.
template <typename ReadSlot>
Loaded Load(int unit, const Layout& count_text, int* count, RecordSink& console, ReadSlot read) {
  static const Layout overflow(texts::kOverflow);
  static const Layout unreadable(texts::kUnreadableRecord);
  bool doubtful = false;
  int i = 0;
  for (;;) {
    ++i;
    if (i > kMaxRecords) {
      WriteLayout(console, overflow, {std::int32_t{kMaxRecords}});
      StopRun();
    }
    std::int64_t error_line = 0;
    const ReadOutcome outcome = read(InputOf(unit), i, &error_line, &doubtful);
    if (outcome == kReadOk) continue;
    if (outcome == kReadError) WriteLayout(console, unreadable, {LineValue(error_line)});
    *count = i - 1;
    WriteLayout(console, count_text, {std::int32_t{*count}});
    CloseStream(unit);
    if (outcome == kReadError) return Loaded::kToAnUnreadableRecord;
    return doubtful ? Loaded::kWithDoubtfulRecords : Loaded::kToTheEnd;
  }
}

}  // namespace

Loaded LoadMarkRecords(const NameField& name, MarkTable& marks, RecordSink& console) {
  static const Layout count_text(texts::kMarkCount);
  OpenStream(kMarkDataUnit, name.view(), OpenStatus::kOld);
  return Load(kMarkDataUnit, count_text, &marks.count, console,
              [&](ByteInput* input, int i, std::int64_t* error_line, bool* doubtful) {
                MarkRecord& slot = marks.slots[i - 1];
                const ReadItem items[] = {ReadItem::Integer(&slot.number),
                                          ReadItem::Real(&slot.score)};
                return ReadNamingDoubtful(input, items, error_line, slot.number, console, doubtful);
              });
}

Loaded LoadRoster(const NameField& name, RosterTable& roster, RecordSink& console) {
  static const Layout count_text(texts::kRosterCount);
  OpenStream(kRosterUnit, name.view(), OpenStatus::kOld);
  return Load(kRosterUnit, count_text, &roster.count, console,
              [&](ByteInput* input, int i, std::int64_t* error_line, bool* doubtful) {
                RosterEntry& slot = roster.slots[i - 1];
                const ReadItem items[] = {ReadItem::Integer(&slot.number)};
                return ReadNamingDoubtful(input, items, error_line, slot.number, console, doubtful);
              });
}

}  // namespace kestravoln
