// The console's text on a terminal that shows UTF-8. The program's own
// texts are Shift_JIS; such a terminal gets them as UTF-8, through a table
// of the characters of the texts made at build time. Bytes that came from
// outside the program (a file name as the user typed it, shown inside a
// text) go to it as they came: they are already in the terminal's encoding.
#ifndef KESTRAVOLN_STREAMS_CONSOLE_TEXT_H_
#define KESTRAVOLN_STREAMS_CONSOLE_TEXT_H_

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

// Whether a terminal shows UTF-8 under the locale that terminal programs go
// by: the first of LC_ALL, LC_CTYPE and LANG that is set and not empty.
// - None (all unset or empty), or the locale C or POSIX (also with an
//   "@modifier"): yes. Terminals without a locale of their own (a remote
//   session that passed none on, an empty environment, a container) show
//   UTF-8 in practice.
// - A locale with a character set (after the ".", up to a "@"): only for
//   UTF-8 or utf8, in any case. A value that is UTF-8 by itself counts too.
// - Any other locale without a character set (ja_JP, en_US): no; its
//   character set is not UTF-8 (EUC-JP, ISO-8859-1).
// Whether such a locale is installed does not matter. Null stands for unset.
bool TerminalLocaleIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

}  // namespace kestravoln

#endif  // KESTRAVOLN_STREAMS_CONSOLE_TEXT_H_
