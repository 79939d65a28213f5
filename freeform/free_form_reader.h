// The free-form reader: one read fills an ordered list of items (integers and
// single-precision reals) from a data file whose values are separated by
// commas, semicolons, blanks, tabs or line ends.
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

// Performs one free-form read from `input` into `items`. A null `input`
// stands for a stream connected for writing only: the outcome is kReadError
// before any byte is taken. On kReadError, `*error_line` (when not null)
// receives the line, counted from 1 by LF bytes, on which the value that
// could not be read begins (1 for a null `input`).
ReadOutcome ReadFreeForm(ByteInput* input, std::span<const ReadItem> items,
                         std::int64_t* error_line = nullptr);

}  // namespace kestravoln

#endif  // KESTRAVOLN_FREEFORM_FREE_FORM_READER_H_
