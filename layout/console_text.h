// The console's text on a terminal that shows UTF-8. The program's own
// texts are Shift_JIS; such a terminal gets them as UTF-8, through a table
// of the characters of the texts made at build time. Bytes that came from
// outside the program (a file name as the user typed it, shown inside a
// text) go to it as they came: they are already in the terminal's encoding.
#ifndef KESTRAVOLN_LAYOUT_CONSOLE_TEXT_H_
#define KESTRAVOLN_LAYOUT_CONSOLE_TEXT_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kestravoln {

// A run of bytes within a record that the program did not write itself: the
// value of a text field, such as a typed name.
struct ValueRun {
  std::size_t offset;
  std::size_t length;
};
// The value runs of a record, in order and apart from each other.
using ValueRuns = std::span<const ValueRun>;

// Appends `record` to `out` for a terminal that shows UTF-8: the program's
// own bytes as UTF-8, the value runs unchanged. Returns false when a
// character of the program's own bytes is not in the table (it then goes
// out as it is); the texts are fixed, so that never happens.
bool AppendForUtf8Terminal(std::string_view record, ValueRuns values, std::string& out);

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_CONSOLE_TEXT_H_
