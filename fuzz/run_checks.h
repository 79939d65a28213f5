// What the two whole-run fuzz targets share (run_fuzzer.cc on the twin of
// the system in memory, real_run_fuzzer.cc on the real system in a
// temporary folder): the form of an input, the console modes it names, the
// twin's run of it, and the properties that every run must satisfy.
//
// An input holds the console bytes, the mark data, the roster and the
// console's modes, in that order, separated by the four bytes "@@@" LF (a
// part left out is empty). The first byte of the modes part, when there is
// one, gives them (none is 0: the plain console):
//   bit 0  standard output is a terminal that shows UTF-8 (the program's own
//          texts then go out converted);
//   bit 1  standard output is a regular file (block-buffered; such a file is
//          never a terminal, so bit 0 then changes nothing);
//   bits 2-3  the code page in which the console hands over typed names:
//          0 none (bytes as they are), 1 Shift_JIS (932), 2 UTF-8 (65001),
//          3 none.
// The bytes after it, when there are any, are the name of the mark-data
// file in place of data.txt (a name typed in UTF-8 or Shift_JIS can then
// open it), unless they could not name a file of a folder (a slash or a NUL
// byte in them, "." or "..", more than 200 bytes) or name the roster.
// A mark-data part of more than kMaxMarkLines line ends (LF or CR) is not
// run, so that duplicate pairs (k records of one number give k(k-1)/2) stay
// few enough for a fast run; nor is a roster of more, when the console
// bytes name meibo.txt, which the run then may read as its mark data. Other
// rosters are not limited.
//
// What every run must satisfy (Check):
// - it ends with exit status 0, 2 or 3 and leaves no file open;
// - standard output: every CR is followed by LF and every LF follows a CR;
//   after status 0 or 3 the last line is complete;
// - standard error: empty after status 0 or 3; after status 2 exactly the
//   two report lines ("At line ..." and "Runtime error: ..."), each ended by
//   LF alone;
// - every result file (a mark-data file named like one only when the run
//   replaced it): complete lines ended by CR LF, the four header lines
//   at least; each row between the second separator and the end of the rows
//   begins with its number, right-aligned in 5 positions or, wider, whole
//   with no blanks (never asterisks), then a comma, and behind the comma is
//   as long as one of the four row layouts makes it, with K as the whole
//   score of the K layout's row; every line of the list of numbers not on
//   the roster has the same number and comma, and behind it is as long as
//   its layout makes it. After status 0 the rows are there.
#ifndef KESTRAVOLN_FUZZ_RUN_CHECKS_H_
#define KESTRAVOLN_FUZZ_RUN_CHECKS_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/name_field.h"
#include "layout/layout_program.h"
#include "layout/statement.h"
#include "process/run_end.h"
#include "run/run_sequence.h"
#include "system/memory_system.h"
#include "texts/texts_sjis.h"

namespace run_checks {

inline constexpr std::string_view kSeparator = "@@@\n";
inline constexpr std::size_t kMaxMarkLines = 200;
inline constexpr std::size_t kRuleLength = 40;
inline constexpr unsigned kUtf8CodePage = 65001;

struct Modes {
  bool utf8_terminal = false;
  bool output_is_file = false;
  unsigned typed_code_page = 0;
};

// An input split into its parts.
struct Input {
  std::string_view console, marks, roster;
  Modes modes;
  std::string data_name = "data.txt";  // the mark-data file's name
};

// What a run left.
struct Outputs {
  int status = -1;
  std::string out, err;
  std::map<std::string, std::string> files;  // the folder afterwards, by name
  std::vector<std::string> open;             // files left open
};

[[noreturn]] inline void Fail(const char* what, const Outputs& o) {
  std::fprintf(stderr, "run property violated: %s (exit status %d)\n", what, o.status);
  std::fprintf(stderr, "--- standard error of the run ---\n%s\n", o.err.c_str());
  std::abort();
}

// Splits `bytes` at the first three separators; false for an input that is
// not run (too many mark-data lines).
inline bool Split(std::string_view bytes, Input* input) {
  std::string_view parts[4];
  int n = 0;
  for (; n < 3; ++n) {
    const std::size_t at = bytes.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts[n] = bytes.substr(0, at);
    bytes.remove_prefix(at + kSeparator.size());
  }
  parts[n] = bytes;
  input->console = parts[0];
  input->marks = parts[1];
  input->roster = parts[2];
  const unsigned bits = parts[3].empty() ? 0 : static_cast<unsigned char>(parts[3][0]);
  input->modes.utf8_terminal = (bits & 1) != 0;
  input->modes.output_is_file = (bits & 2) != 0;
  constexpr unsigned kCodePages[] = {0, 932, kUtf8CodePage, 0};
  input->modes.typed_code_page = kCodePages[(bits >> 2) & 3];
  if (parts[3].size() > 1) {
    const std::string_view name = parts[3].substr(1);
    if (name.size() <= 200 && name.find_first_of(std::string_view("/\0", 2)) == name.npos &&
        name != "." && name != ".." && name != "meibo.txt") {
      input->data_name = std::string(name);
    }
  }
  // A record ends at a line end, LF or CR.
  const auto few_lines = [](std::string_view part) {
    const auto line_ends =
        std::count_if(part.begin(), part.end(), [](char c) { return c == '\n' || c == '\r'; });
    return static_cast<std::size_t>(line_ends) <= kMaxMarkLines;
  };
  return few_lines(input->marks) &&
         (input->console.find("meibo.txt") == std::string_view::npos || few_lines(input->roster));
}

// The whole run of `input` in this process on a fresh twin of the system in
// memory: the mark data are the file data.txt (or the name the modes part
// gives), the roster meibo.txt, the console bytes standard input; no other
// file exists (the names "." and
// ".." designate folders, as on a disk), so no typed name reaches a disk.
// The run starts with empty tables and streams, so runs follow one another
// in the process, and the fault handling stays the host's
// (RunProgramInHost).
inline Outputs RunOnTwin(const Input& input, const Modes& modes) {
  kestravoln::MemorySystem twin;
  twin.files[input.data_name] = std::string(input.marks);
  twin.files["meibo.txt"] = std::string(input.roster);
  twin.directories = {".", ".."};
  twin.input = std::string(input.console);
  twin.utf8_terminal = modes.utf8_terminal;
  twin.output_is_file = modes.output_is_file;
  twin.typed_code_page = modes.typed_code_page;
  twin.time.tm_year = 126;
  twin.time.tm_mday = 1;
  Outputs o;
  o.status = kestravoln::RunProgramInHost(&kestravoln::RunSequence, twin);
  o.out = std::move(twin.output);
  o.err = std::move(twin.error);
  o.files = std::move(twin.files);
  o.open = twin.OpenNames();
  return o;
}

// Every CR is followed by LF, every LF follows a CR.
inline bool OnlyCrLf(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

// The lines of `bytes`, each ended by CR LF, the last one perhaps not.
inline std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    if (end == std::string_view::npos) break;
    at = end + 2;
  }
  return lines;
}

// How long the program's layouts make a line of the result file.
struct LineLengths {
  std::size_t wide_row, middle_row, narrow_row, absent_row, unmatched;
};

inline const LineLengths& Lengths() {
  static const LineLengths lengths = [] {
    kestravoln::NameField field;
    const auto length = [&field](std::string_view text, kestravoln::LayoutValues values) {
      return kestravoln::WriteLayout(
          kestravoln::InMemoryTarget{&field, kestravoln::kNameFieldLength},
          kestravoln::Layout(text), values);
    };
    namespace texts = kestravoln::texts;
    const kestravoln::LayoutValues number_and_score = {std::int32_t{0}, 0.0f};
    return LineLengths{length(texts::kRowWide, number_and_score),
                       length(texts::kRowMiddle, number_and_score),
                       length(texts::kRowNarrow, number_and_score),
                       length(texts::kRowAbsent, {std::int32_t{0}}),
                       length(texts::kUnmatchedFileLine, number_and_score)};
  }();
  return lengths;
}

// Where the comma behind the number of a row or a line of the list stands:
// the number right-aligned in its 5 positions, or a wider one whole, with
// no blanks; npos for any other beginning.
inline std::size_t CommaBehindTheNumber(std::string_view line) {
  constexpr std::size_t kField = 5;
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos || comma < kField) return std::string_view::npos;
  std::string_view number = line.substr(0, comma);
  const std::size_t first = number.find_first_not_of(' ');
  if (first == std::string_view::npos || (comma > kField && first != 0)) {
    return std::string_view::npos;
  }
  number.remove_prefix(first);
  if (number.front() == '-') number.remove_prefix(1);
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::string_view::npos;
  }
  return comma;
}

inline bool IsRow(std::string_view row) {
  const std::size_t comma = CommaBehindTheNumber(row);
  if (comma == std::string_view::npos) return false;
  // The row's length with a number of 5 positions.
  const LineLengths& l = Lengths();
  const std::size_t n = row.size() - comma + 5;
  if (n != l.wide_row && n != l.middle_row && n != l.narrow_row && n != l.absent_row) {
    return false;
  }
  return (n == l.absent_row) == (row.substr(comma + 1) == "K");
}

inline bool IsResultName(std::string_view name) {
  return name.size() >= 9 && name.substr(name.size() - 9) == "MATCH.csv";
}

inline void CheckResultFile(std::string_view file, const Outputs& o) {
  if (!OnlyCrLf(file) || (!file.empty() && file.substr(file.size() - 2) != "\r\n")) {
    Fail("a result file holds a line not ended by CR LF", o);
  }
  const std::vector<std::string_view> lines = Lines(file);
  if (lines.size() < 4 || lines[3] != std::string(kRuleLength, '=')) {
    Fail("a result file lacks its header", o);
  }
  // The second separator is the first rule behind an empty line.
  std::size_t at = 4;
  while (at + 1 < lines.size() &&
         !(lines[at].empty() && lines[at + 1] == std::string(kRuleLength, '='))) {
    ++at;
  }
  if (at + 1 >= lines.size()) {
    if (o.status == 0) Fail("a complete run wrote no rows", o);
    return;
  }
  for (at += 2; at < lines.size() && !lines[at].empty(); ++at) {
    if (!IsRow(lines[at])) Fail("a result row has a wrong length or form", o);
  }
  if (at == lines.size()) return;
  // An empty line, the title of the numbers not on the roster, their lines.
  if (at + 2 >= lines.size()) Fail("the list of numbers not on the roster is empty", o);
  for (at += 2; at < lines.size(); ++at) {
    const std::size_t comma = CommaBehindTheNumber(lines[at]);
    if (comma == std::string_view::npos || lines[at].size() - comma + 5 != Lengths().unmatched) {
      Fail("a line of numbers not on the roster has a wrong form", o);
    }
  }
}

// `input` is the run's: a mark-data file named like a result file is held to
// a result's form only when the run replaced it.
inline void Check(const Outputs& o, const Input& input) {
  if (o.status != 0 && o.status != 2 && o.status != 3) {
    Fail("the run ended with an unexpected status", o);
  }
  if (!o.open.empty()) Fail("the run left a file open", o);
  if (!OnlyCrLf(o.out)) Fail("standard output holds a line end other than CR LF", o);
  const bool complete = o.status == 0 || o.status == 3;
  if (complete && (o.out.size() < 2 || o.out.substr(o.out.size() - 2) != "\r\n")) {
    Fail("standard output ends inside a line after a complete run", o);
  }
  if (complete && !o.err.empty()) Fail("standard error is not empty", o);
  if (o.status == 2) {
    const std::size_t first = o.err.find('\n');
    if (first == std::string::npos || o.err.back() != '\n' ||
        std::count(o.err.begin(), o.err.end(), '\n') != 2 ||
        o.err.find('\r') != std::string::npos ||
        o.err.compare(0, 8, "At line ") != 0 ||
        o.err.compare(first + 1, 15, "Runtime error: ") != 0) {
      Fail("the runtime error report is not two report lines", o);
    }
  }
  for (const auto& [name, bytes] : o.files) {
    if (!IsResultName(name) || (name == input.data_name && bytes == input.marks)) continue;
    CheckResultFile(bytes, o);
  }
}

}  // namespace run_checks

#endif  // KESTRAVOLN_FUZZ_RUN_CHECKS_H_
