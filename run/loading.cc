#include "run/loading.h"

#include <cstdint>

#include "freeform/free_form_reader.h"
#include "layout/layout.h"
#include "layout/statement.h"
#include "base/run_ends.h"
#include "run/doubtful_records.h"
#include "run/plain_slots.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The loading scheme both files share, into `slots`: the plain records as
// they come, then one free-form read by `read` into slot i (from 1), which
// names the record on the console when it is doubtful; the file is open on
// `unit`. The load ends at the first read that does not end ok: at the end of
// the file, or at an unreadable record, named and left out with all after it.
template <typename Slot, typename ReadSlot>
Loaded Load(int unit, const Layout& count_text, Slot* slots, int* count, RecordSink& console,
            ReadSlot read) {
  static const Layout& overflow = KeptLayout(texts::kOverflow);
  static const Layout& unreadable = KeptLayout(texts::kUnreadableRecord);
  bool doubtful = false;  // a record was named: the result may not be what the table says
  ByteInput* const input = InputOf(unit);  // the same until the load ends
  for (int i = 0;;) {
    i += ReadPlainSlots(input, slots, i) + 1;
    if (i > kMaxRecords) {
      WriteLayout(console, overflow, {std::int32_t{kMaxRecords}});
      StopRun();
    }
    std::int64_t error_line = 0;
    const ReadOutcome outcome = read(input, i, &error_line, &doubtful);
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

Loaded LoadMarkRecords(std::string_view name, MarkTable& marks, RecordSink& console) {
  static const Layout& count_text = KeptLayout(texts::kMarkCount);
  OpenStream(kMarkDataUnit, name, OpenStatus::kOld);
  return Load(kMarkDataUnit, count_text, marks.slots.data(), &marks.count, console,
              [&](ByteInput* input, int i, std::int64_t* error_line, bool* doubtful) {
                MarkRecord& slot = marks.slots[i - 1];
                const ReadItem items[] = {ReadItem::Integer(&slot.number),
                                          ReadItem::Real(&slot.score)};
                return ReadNamingDoubtful(input, items, error_line, slot.number, console, doubtful);
              });
}

Loaded LoadRoster(std::string_view name, RosterTable& roster, RecordSink& console) {
  static const Layout& count_text = KeptLayout(texts::kRosterCount);
  OpenStream(kRosterUnit, name, OpenStatus::kOld);
  return Load(kRosterUnit, count_text, roster.slots.data(), &roster.count, console,
              [&](ByteInput* input, int i, std::int64_t* error_line, bool* doubtful) {
                RosterEntry& slot = roster.slots[i - 1];
                const ReadItem items[] = {ReadItem::Integer(&slot.number)};
                return ReadNamingDoubtful(input, items, error_line, slot.number, console, doubtful);
              });
}

}  // namespace kestravoln
