// The short path by which a data file's records are loaded: the records that
// are plain, as nearly every record of a teacher's file is, read many in one
// call straight into consecutive slots of a table. Its reference is
// ReadFreeFormGeneral (freeform/free_form_reader.h): a record read here is
// read as that reads it, and the unit tests and the free-form fuzz target
// compare the two on every input they have.
//
// A record is plain when it stands on one line within the read-ahead block
// (ByteInput::Ahead) in this form, and then only:
//
//   - blanks (space, tab), then the value of each item in turn, then blanks,
//     an optional CR and the LF that ends the line;
//   - between two values, blanks, or one comma or semicolon with blanks
//     around it;
//   - an integer item's value: 1 to 10 digits (leading zeros allowed) whose
//     value is at most 2147483647; no sign;
//   - a real item's value: digits with at most one point and at least one
//     digit, at most 24 bytes in all; no sign, no exponent.
//
// Anything else is not plain: a sign, an exponent, a null value (a comma
// after another separator, a slash), a repeat count, a lone CR, more values
// on the line than items, a record that runs on over a line end or past the
// block, and any other byte. The reads stop before the first record that is
// not plain, which is left, from its first byte, for ReadFreeForm; so are
// the records that lie past the end of the block, once the block is used up.
//
// For a plain record the general reader gives kReadOk with each item's
// value taken on the record's own line (no null, no other line), and passes
// over the bytes up to and including its LF: so does ReadPlainRecords, and
// a record read here is never one that the loading names as doubtful.
//
// A real's value: its digits, the point left out, make an integer m. Where m
// is at most 2^24 and at most 10 digits follow the point, m and 10^k are
// exact single-precision numbers, and their quotient, one correctly rounded
// division (ties to even), is the text rounded to single precision, as
// std::from_chars gives it and the general reader does; every other real is
// converted by std::from_chars. Every target does its float arithmetic in
// IEEE single precision (SSE2 in the 32-bit programs too); were an
// intermediate wider, such as the x87's 64 bits, the division rounded twice
// would still give the same float (64 is more than twice 24 plus 2).
#ifndef KESTRAVOLN_FREEFORM_PLAIN_RECORDS_H_
#define KESTRAVOLN_FREEFORM_PLAIN_RECORDS_H_

#include <cstddef>
#include <span>

#include "freeform/free_form_reader.h"
#include "streams/byte_input.h"

namespace kestravoln {

// Reads the plain records that come next in `input`, at most `max_records`
// of them: the first into `items`, each later one into the destinations
// `stride` bytes behind those of the one before (the same members of the
// next slot of a table). Returns how many it read; every item of each of
// them holds its value. Reads nothing from a null input (a stream connected
// for writing only) or into more than four items.
int ReadPlainRecords(ByteInput* input, std::span<const ReadItem> items, std::size_t stride,
                     int max_records);

}  // namespace kestravoln

#endif  // KESTRAVOLN_FREEFORM_PLAIN_RECORDS_H_
