// The records of a data file that are plain, as nearly all are (numbers
// alone on their line), read straight into the slots of a table, many in
// one call: such a record is never doubtful, so there is nothing to name.
#ifndef KESTRAVOLN_RUN_PLAIN_SLOTS_H_
#define KESTRAVOLN_RUN_PLAIN_SLOTS_H_

#include "freeform/plain_records.h"
#include "matching/tables.h"

namespace kestravoln {

// Reads the plain records that come next into slots[done] and on, as far
// as the table has slots (kMaxRecords), and returns how many
// (ReadPlainRecords); the record after them is left for a free-form read.
inline int ReadPlainSlots(ByteInput* input, MarkRecord* slots, int done) {
  if (done >= kMaxRecords) return 0;
  const ReadItem items[] = {ReadItem::Integer(&slots[done].number),
                            ReadItem::Real(&slots[done].score)};
  return ReadPlainRecords(input, items, sizeof *slots, kMaxRecords - done);
}

inline int ReadPlainSlots(ByteInput* input, RosterEntry* slots, int done) {
  if (done >= kMaxRecords) return 0;
  const ReadItem items[] = {ReadItem::Integer(&slots[done].number)};
  return ReadPlainRecords(input, items, sizeof *slots, kMaxRecords - done);
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_PLAIN_SLOTS_H_
