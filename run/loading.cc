#include "run/loading.h"

#include <cstdint>

#include "freeform/free_form_reader.h"
#include "layout/layout_program.h"
#include "layout/statement.h"
#include "base/run_ends.h"
#include "run/doubtful_records.h"
#include "run/plain_slots.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The loading scheme both files share, into `slots`: the plain records as
// they come, then one free-form read by `read` into slot i (from 1), in its
// first state, which names a doubtful record or one cut off by the end of
// the file; the file is open on `unit`. The load ends at the first read not
// ok: at the end of the file, or at an unreadable record, named (the first
// with the kind of file) and left out with all after. Returns those named.
template <typename Slot, typename ReadSlot>
int Load(int unit, const Layout& count_text, Slot* slots, int* count, RecordSink& console,
         ReadSlot read) {
  static const Layout& overflow = KeptLayout(texts::kOverflow);
  int named = 0;  // records named: the result may not be what the table says
  ByteInput* const input = InputOf(unit);  // the same until the load ends
  for (int i = 0;;) {
    i += ReadPlainSlots(input, slots, i) + 1;
    if (i > kMaxRecords) {
      WriteLayout(console, overflow, {std::int32_t{kMaxRecords}});
      StopRun();
    }
    std::int64_t error_line = 0;
    const ReadOutcome outcome = read(input, i, &error_line, &named);
    if (outcome == kReadOk) continue;
    if (outcome == kReadError)
      named += ReportUnreadableRecord(error_line, i == 1 ? input : nullptr, console);
    *count = i - 1;
    WriteLayout(console, count_text, {std::int32_t{*count}});
    CloseStream(unit);
    return named;
  }
}

}  // namespace

int LoadMarkRecords(std::string_view name, MarkTable& marks, RecordSink& console) {
  static const Layout& count_text = KeptLayout(texts::kMarkCount);
  OpenStream(kMarkDataUnit, name, OpenStatus::kOld);
  return Load(kMarkDataUnit, count_text, marks.slots.data(), &marks.count, console,
              [&](ByteInput* input, int i, std::int64_t* error_line, int* named) {
                MarkRecord& slot = marks.slots[i - 1] = MarkRecord{};  // the first state
                const ReadItem items[] = {ReadItem::Integer(&slot.number),
                                          ReadItem::Real(&slot.score)};
                return ReadNamingDoubtful(input, items, error_line, slot.number, console, named);
              });
}

int LoadRoster(std::string_view name, RosterTable& roster, RecordSink& console) {
  static const Layout& count_text = KeptLayout(texts::kRosterCount);
  OpenStream(kRosterUnit, name, OpenStatus::kOld);
  return Load(kRosterUnit, count_text, roster.slots.data(), &roster.count, console,
              [&](ByteInput* input, int i, std::int64_t* error_line, int* named) {
                RosterEntry& slot = roster.slots[i - 1] = RosterEntry{};  // the first state
                const ReadItem items[] = {ReadItem::Integer(&slot.number)};
                return ReadNamingDoubtful(input, items, error_line, slot.number, console, named);
              });
}

}  // namespace kestravoln
