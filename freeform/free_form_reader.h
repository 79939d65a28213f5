// The free-form reader: one read fills an ordered list of items (integers and
// single-precision reals) from a data file whose values are separated by
// commas, semicolons, blanks, tabs or line ends.
//
// What a read takes, byte by byte as the file holds them (no line end is
// translated, no byte marks the end of the file):
//
//   Separators   blank (space, tab), line end (LF, CR LF, or a CR alone, as
//                files saved with CR line ends have them), comma, semicolon
//                and slash. Blanks around a separator belong to it, and
//                blanks alone separate too. A semicolon is a comma, except
//                directly after a line end, where it is not passed over
//                and the next item is null. Every other byte (letters,
//                quotes, bytes above 127 such as Shift_JIS or a byte-order
//                mark, NUL, Ctrl-Z) is neither a separator nor part of a
//                number.
//   Null values  an item whose value is missing keeps what it held: a comma
//                right after another separator ("14806,,"), a comma that
//                starts a read (",6.30"), a comma that ends a line followed
//                by one that starts the next. One comma at the end of a line
//                or one at the start of the next is the plain separator
//                between two values.
//   Slash        ends the read's input: every remaining item keeps what it
//                held ("14806/6.30" reads 14806 only).
//   Repeat       r*value serves r items with the value, r* alone serves r
//   counts       items with nulls; r runs from 1 to 200000000 (0 or more is
//                an error). Items beyond the read's list are not filled. A
//                repeated value that reaches an item of the other kind is an
//                error (2*7 on an integer and a real item).
//   Integers     an optional sign and digits, leading zeros allowed, within
//                -2147483648 to 2147483647; a point, a letter or a sign
//                after a digit is an error.
//   Reals        an optional sign, digits with at most one point (".5",
//                "5."), then optionally an exponent: one of the letters E,
//                D, Q in either case with an optional sign, or a sign alone
//                ("1.5+3" is 1500), followed by digits. At least one digit
//                must come before the exponent. The text is rounded to the
//                nearest single-precision number, ties to even; beyond the
//                largest it gives infinity, below the smallest zero, both
//                with the text's sign ("-0" is negative zero).
//   Infinity     INF or INFINITY, NAN, in either case, after an optional
//   and NaN      sign; NAN may carry a text in parentheses that holds no
//                separator. They give the bit patterns 0x7F800000,
//                0xFF800000 (after "-"), 0x7FC00000 and 0xFFC00000.
//   Records      a read takes as many values as it has items and runs on
//                over line ends, empty lines and blank lines while it needs
//                more; after its last value it passes over the rest of that
//                line up to and including its line end, so the next read
//                starts on the next line.
//   Outcomes     kReadOk; kReadEnd when the end of the file comes before the
//                first value, where a value is still needed, inside an
//                unfinished value, or before the line end of a last line
//                that has more after its last value (a final line of values
//                with no line end is read ok); kReadError for anything else that
//                does not fit, the offending value ending the read at once
//                with the items after it untouched.
//   Error line   the line on which the value that could not be read
//                begins, counted from 1 by the line ends taken before its
//                first character. A repeated value of the wrong kind counts
//                on the line of the value that was repeated.
//   Sources      where each item of a read that ended ok found its value:
//                the line on which the value begins, or, for a null value,
//                the line of the comma, semicolon, slash or repeat count
//                that made it null; a repeated value or null counts
//                on the line of its repeat count.
#ifndef KESTRAVOLN_FREEFORM_FREE_FORM_READER_H_
#define KESTRAVOLN_FREEFORM_FREE_FORM_READER_H_

#include <cstdint>
#include <span>

#include "streams/byte_input.h"

namespace kestravoln {

enum ReadOutcome {
  kReadOk,     // every item holds its value (a null value leaves it as it was)
  kReadEnd,    // the end of the file stopped the read
  kReadError,  // the input does not fit the syntax, or a value is out of range
};

// One destination of a read.
struct ReadItem {
  enum Kind { kInteger, kReal };
  static ReadItem Integer(std::int32_t* destination) {
    return ReadItem{kInteger, destination, nullptr};
  }
  static ReadItem Real(float* destination) {
    return ReadItem{kReal, nullptr, destination};
  }
  Kind kind;
  std::int32_t* integer;
  float* real;
};

// Where one item of a read found its value: the line, counted from 1 by
// line ends, and whether the value was null.
struct ItemSource {
  std::int64_t line = 0;
  bool null = false;
};

// Performs one free-form read from `input` into `items`. A null `input`
// stands for a stream connected for writing only: the outcome is kReadError
// before any byte is taken. On kReadError, `*error_line` (when not null)
// receives the line, counted from 1 by line ends, on which the value that
// could not be read begins (1 for a null `input`). On kReadOk, `sources`,
// when not empty, receives the source of each item, in the items' order;
// it must be as long as `items`. On kReadEnd it receives the sources of the
// items the read reached before the end of the file (every item when the
// end came behind the last value, while the rest of the line was passed
// over); those of the others are left as they were.
ReadOutcome ReadFreeForm(ByteInput* input, std::span<const ReadItem> items,
                         std::int64_t* error_line = nullptr,
                         std::span<ItemSource> sources = {});

// ReadFreeForm without its short path for plain reals (digits with at most
// one point, ended by a separator within the read-ahead block), every value
// taken by the general scanner: the same outcome, lines, values and
// sources. The reference of ReadFreeForm and of ReadPlainRecords
// (freeform/plain_records.h), for the tests and the fuzz target that
// compare them.
ReadOutcome ReadFreeFormGeneral(ByteInput* input,
                                std::span<const ReadItem> items,
                                std::int64_t* error_line = nullptr,
                                std::span<ItemSource> sources = {});

}  // namespace kestravoln

#endif  // KESTRAVOLN_FREEFORM_FREE_FORM_READER_H_
