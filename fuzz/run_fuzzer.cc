// Fuzz target: the whole run, from the banner to the last wait, on
// arbitrary console input, mark data and roster.
//
// An input holds the console bytes, the mark data and the roster, in that
// order, separated by the four bytes "@@@" LF (a part left out is empty).
// Each input is one run of the program in this process on a fresh twin of
// the system in memory (system/memory_system.h): the mark data are the file
// data.txt, the roster meibo.txt, the console bytes standard input; no
// other file exists, so no typed name reaches a disk. The run starts with
// empty tables and streams, so runs follow one another in the process, and
// the fault handling stays libFuzzer's (RunProgramInHost). A mark-data part
// of more than kMaxMarkLines line ends (LF or CR) is not run, so that
// duplicate pairs (k records of one number give k(k-1)/2) stay few enough
// for a fast run; the roster is not limited.
//
// What every run must satisfy:
// - it ends with exit status 0, 2 or 3, without a sanitizer report, and
//   leaves no file open;
// - standard output: every CR is followed by LF and every LF follows a CR;
//   after status 0 or 3 the last line is complete;
// - standard error: empty after status 0 or 3; after status 2 exactly the
//   two report lines ("At line ..." and "Runtime error: ..."), each ended by
//   LF alone;
// - every result file: complete lines ended by CR LF, the four header lines
//   at least; each row between the second separator and the end of the rows
//   begins with its number, right-aligned in 5 positions or, wider, whole
//   with no blanks, then a comma, and behind the comma is as long as one of
//   the four row layouts makes it, with K as the whole score of the K
//   layout's row; every line of the list of numbers not on the roster has
//   the same number and comma, and behind it is as long as its layout makes
//   it. After status 0 the rows are there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

namespace {

constexpr std::string_view kSeparator = "@@@\n";
constexpr std::size_t kMaxMarkLines = 200;
constexpr std::size_t kRuleLength = 40;

struct Outputs {
  int status = -1;
  std::string out, err;
  std::vector<std::pair<std::string, std::string>> results;  // name, bytes
  std::vector<std::string> open;                              // files left open
};

[[noreturn]] void Fail(const char* what, const Outputs& o) {
  std::fprintf(stderr, "run property violated: %s (exit status %d)\n", what, o.status);
  std::fprintf(stderr, "--- standard error of the run ---\n%s\n", o.err.c_str());
  std::abort();
}

Outputs Run(std::string_view console, std::string_view marks, std::string_view roster) {
  kestravoln::MemorySystem twin;
  twin.files["data.txt"] = std::string(marks);
  twin.files["meibo.txt"] = std::string(roster);
  twin.input = std::string(console);
  twin.time.tm_year = 126;
  twin.time.tm_mday = 1;
  Outputs o;
  o.status = kestravoln::RunProgramInHost(&kestravoln::RunSequence, twin);
  o.out = std::move(twin.output);
  o.err = std::move(twin.error);
  for (auto& [name, bytes] : twin.files) {
    if (name.size() >= 9 && name.compare(name.size() - 9, 9, "MATCH.csv") == 0) {
      o.results.emplace_back(name, std::move(bytes));
    }
  }
  o.open = twin.OpenNames();
  return o;
}

// Every CR is followed by LF, every LF follows a CR.
bool OnlyCrLf(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// How long the program's layouts make a line of the result file.
struct LineLengths {
  std::size_t wide_row, middle_row, narrow_row, absent_row, unmatched;
};

const LineLengths& Lengths() {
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
std::size_t CommaBehindTheNumber(std::string_view line) {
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

bool IsRow(std::string_view row) {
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

void CheckResultFile(std::string_view file, const Outputs& o) {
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

void Check(const Outputs& o) {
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
  for (const auto& [path, bytes] : o.results) CheckResultFile(bytes, o);
}

// Splits `bytes` at the first two separators.
std::vector<std::string_view> Parts(std::string_view bytes) {
  std::vector<std::string_view> parts;
  for (int i = 0; i < 2; ++i) {
    const std::size_t at = bytes.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(bytes);
  parts.resize(3);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts =
      Parts(std::string_view(reinterpret_cast<const char*>(data), size));
  // A record ends at a line end, LF or CR.
  const auto line_ends = std::count_if(parts[1].begin(), parts[1].end(),
                                       [](char c) { return c == '\n' || c == '\r'; });
  if (static_cast<std::size_t>(line_ends) > kMaxMarkLines) {
    return -1;  // not run, and not kept
  }
  Check(Run(parts[0], parts[1], parts[2]));
  return 0;
}
