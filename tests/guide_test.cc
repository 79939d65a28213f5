// The teachers' guide (docs/guide.md) quotes what the program shows and
// writes. Each quotation is a fenced code block whose opening fence comes
// right after a line
//
//   <!-- output: SCENARIO STREAM -->
//
// SCENARIO names a run in the table below (the files in the folder, the
// typed answers); STREAM is `console` (the screen as a teacher sees it: each
// typed answer stands after its prompt, followed by the line break the
// terminal echoes), `file` (the result file) or `stderr`. This test runs the
// real program for every scenario and compares each quotation with what the
// program wrote, turned into the form shown: Shift_JIS as UTF-8, CR LF as a
// line break. A `file` or `stderr` quotation is the whole output; a `console`
// quotation is the whole screen or a run of consecutive lines of it. Blanks
// at line ends are not compared; the result file's date line is checked for
// its form only, and the line number and source file in the locus line of a
// runtime error report are not compared (they move with the code).
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "gtest/gtest.h"
#include "tests/harness.h"
#include "tests/transcript.h"

namespace kestravoln::testing {
namespace {

const std::string kSourceDir = KESTRAVOLN_SOURCE_DIR;
const std::string kGuidePath = kSourceDir + "/docs/guide.md";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// --- The scenarios ---------------------------------------------------------

struct Scenario {
  std::map<std::string, std::string> files;  // name → bytes
  std::vector<std::string> typed;            // the typed lines, in order
  int status = 0;                            // the exit status it must end with
  std::function<void(const Sandbox&)> prepare = {};  // folders, links, modes
  RunOptions options = {};
  // Why the Windows build cannot be run through this scenario, if it cannot.
  const char* only_on_linux = nullptr;
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// `count` numbers from `first`, one a line.
std::string Numbers(int count, int first) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += std::to_string(first + i) + "\r\n";
  return lines;
}

// Text in ASCII as UTF-16 little endian with its byte-order mark, as Excel
// saves "Unicode text".
std::string Utf16WithBom(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) bytes += std::string{c, '\0'};
  return bytes;
}

// A part of a class: four students, 14801 to 14804.
const std::string kFourStudents = Lines({"14801", "14802", "14803", "14804"});

const std::map<std::string, Scenario>& Scenarios() {
  static const std::map<std::string, Scenario> scenarios = [] {
    const std::map<std::string, std::string> samples = {
        {"data.txt", ReadFile(kSourceDir + "/examples/data.txt")},
        {"meibo.txt", ReadFile(kSourceDir + "/examples/meibo.txt")}};
    const std::map<std::string, std::string> only_data = {
        {"data.txt", samples.at("data.txt")}};
    std::string two_thousand_records;
    for (int i = 0; i < 2000; ++i) {
      two_thousand_records += std::to_string(20001 + i) + ",50\r\n";
    }
    std::string class_marks;  // a class of 35, 24101 to 24135
    for (int i = 0; i < 35; ++i) {
      class_marks += std::to_string(24101 + i) + "," + std::to_string(60 + i) + "\r\n";
    }
    const char* no_permission_bits =
        "the Windows build runs under wine as root, whom permission bits do not bind";

    std::map<std::string, Scenario> s;
    // The sample run: data.txt typed, Enter for meibo.txt, Enter at the end.
    s["sample"] = {.files = samples, .typed = {"data.txt", "", ""}};
    s["no-dot"] = {.files = samples, .typed = {"data", ""}, .status = 3};
    // The name typed with the Japanese input method on: a full-width point
    // or an ideographic full stop where the dot should be.
    s["ime-full-width-point"] = {
        .files = samples, .typed = {ToSjis("data．txt"), ""}, .status = 3};
    s["ime-full-stop"] = {.files = samples, .typed = {ToSjis("data。txt"), ""}, .status = 3};
    s["unreadable-line"] = {
        .files = {{"data.txt", ToSjis(Lines({"14801,78", "14802,65.5", "14803,欠席",
                                             "14804,52"}))},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    s["header-line"] = {
        .files = {{"data.txt", ToSjis(Lines({"番号,点数", "14801,78", "14802,65.5"}))},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    s["full-width-digits"] = {
        .files = {{"data.txt", ToSjis(Lines({"２４１０１,８０", "２４１０２,７５"}))},
                  {"meibo.txt", Numbers(2, 24101)}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    s["utf8-bom"] = {
        .files = {{"data.txt", "\xEF\xBB\xBF" + Lines({"14801,78", "14802,65.5"})},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    s["thousand"] = {
        .files = {{"data.txt", Lines({"14801,78", "14802,1000", "14803,100", "14804,52"})},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""}};
    s["empty-score"] = {
        .files = {{"data.txt", Lines({"14801,78", "14802,", "14803,100", "14804,52"})},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    s["blank-score"] = {
        .files = {{"data.txt", ToSjis(Lines({"14801,78", "14802,,欠席", "14803/", "14804,52",
                                             "14899,,"}))},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""}};
    // The roster typed as Explorer shows it, without its extension: the
    // program takes meibo.txt instead, which this folder lacks.
    s["roster-no-extension"] = {
        .files = {{"data.txt", samples.at("data.txt")},
                  {ToSjis("3年2組名簿.csv"), samples.at("meibo.txt")}},
        .typed = {"data.txt", ToSjis("3年2組名簿")},
        .status = 2};
    // The same in a folder that also holds another class's meibo.txt.
    s["other-class-roster"] = {
        .files = {{"data.txt", class_marks},
                  {ToSjis("3年2組名簿.csv"), Numbers(35, 24101)},
                  {"meibo.txt", Numbers(35, 24201)}},
        .typed = {"data.txt", ToSjis("3年2組名簿"), ""},
        .status = 3};
    // The last line cut off by the end of the file: behind its score, and
    // before it.
    s["cut-last-line"] = {
        .files = {{"data.txt", ToSjis("14801,78\r\n14802,65.5,井上")},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    s["cut-score"] = {.files = {{"data.txt", "14801,78\r\n14802,"}, {"meibo.txt", kFourStudents}},
                      .typed = {"data.txt", "", ""},
                      .status = 3};
    // A roster whose first column is the seat number.
    s["seat-number-column"] = {
        .files = {{"data.txt", Lines({"14801,78", "14802,65.5", "14803,100", "14804,52"})},
                  {"meibo.txt", Lines({"1,14801", "2,14802", "3,14803", "4,14804"})}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    // A typed name is kept to 80 bytes; this one loses the end of its extension.
    s["long-name"] = {
        .files = samples,
        .typed = {"C:\\Users\\sensei\\Documents\\seiseki\\2026nendo\\2gakki\\kimatsu\\"
                  "3nen2kumi\\kimatsu-1.csv"},
        .status = 2};
    s["quoted-fields"] = {
        .files = {{"data.txt", Lines({"\"14801\",\"78\"", "\"14802\",\"65.5\""})},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    // Books saved as they are: the zip of an .xlsx, the compound document
    // of an .xls (their first bytes are what the program looks at).
    s["excel-book"] = {
        .files = {{"data.txt", std::string("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00", 12)},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    s["excel-old-book"] = {
        .files = {{"data.txt", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    s["utf16-text"] = {
        .files = {{"data.txt", Utf16WithBom(Lines({"14801\t78", "14802\t65.5"}))},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    // A roster saved from a sheet whose empty rows have borders.
    s["roster-empty-rows"] = {
        .files = {{"data.txt", Lines({"14801,78", "14802,65.5", "14803,100", "14804,52"})},
                  {"meibo.txt", ToSjis(Lines({"14801,青木　一郎", "14802,井上　花子",
                                              "14803,上田　健", "14804,江藤　さくら", ",",
                                              ",", ","}))}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    // Mark data saved from a sheet whose empty rows have borders.
    s["mark-empty-rows"] = {
        .files = {{"data.txt",
                   Lines({"14801,78", "14802,65.5", "14803,100", "14804,52", ",", ",", ","})},
                  {"meibo.txt", kFourStudents}},
        .typed = {"data.txt", "", ""},
        .status = 3};
    s["too-many"] = {
        .files = {{"data.txt", two_thousand_records}}, .typed = {"data.txt"}, .status = 3};
    s["no-data-file"] = {.files = {}, .typed = {"data.txt"}, .status = 2};
    s["no-roster"] = {.files = only_data, .typed = {"data.txt", ""}, .status = 2};
    s["data-no-permission"] = {
        .files = samples,
        .typed = {"data.txt"},
        .status = 2,
        .prepare = [](const Sandbox& box) { chmod(box.Path("data.txt").c_str(), 0); },
        .options = {.unprivileged = true},
        .only_on_linux = no_permission_bits};
    s["roster-is-folder"] = {
        .files = only_data,
        .typed = {"data.txt", "meibo.2026"},
        .status = 2,
        .prepare = [](const Sandbox& box) { mkdir(box.Path("meibo.2026").c_str(), 0755); }};
    s["roster-is-result"] = {
        .files = samples, .typed = {"data.txt", "data.MATCH.csv"}, .status = 2};
    s["result-read-only"] = {
        .files = samples,
        .typed = {"data.txt", "", ""},
        .status = 2,
        .prepare =
            [](const Sandbox& box) {
              box.Write("data.MATCH.csv", "old\r\n");
              chmod(box.Path("data.MATCH.csv").c_str(), 0444);
            },
        .options = {.unprivileged = true},
        .only_on_linux = no_permission_bits};
    s["end-of-input"] = {.files = samples, .typed = {"data.txt"}, .status = 2};
    s["disk-full"] = {
        .files = samples,
        .typed = {"data.txt", "", ""},
        .status = 2,
        .prepare =
            [](const Sandbox& box) {
              symlink("/dev/full", box.Path("data.MATCH.csv").c_str());
            },
        .only_on_linux = "Windows describes a full disk in its own words"};
    return s;
  }();
  return scenarios;
}

// The typed lines, each ended by CR LF as on a Windows console (the Linux
// program takes CR LF as one line end too). A run that meets the end of the
// input simply gets no more lines.
std::string TypedInput(const Scenario& scenario) {
  std::string input;
  for (const std::string& line : scenario.typed) input += line + "\r\n";
  return input;
}

// --- The guide's quotations -------------------------------------------------

struct Quotation {
  int line = 0;  // the line of the guide holding the marker
  std::string scenario;
  std::string stream;
  std::vector<std::string> lines;
};

const std::regex kMarker(R"(<!-- output: (\S+) (\S+) -->)");

// The quotations of the guide. A marker that is not followed by a fenced
// block, or a block that is not closed, is a fault of the guide.
std::vector<Quotation> ParseGuide(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::vector<Quotation> quotations;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (!std::regex_match(lines[i], m, kMarker)) {
      if (lines[i].find("<!-- output:") != std::string::npos) {
        ADD_FAILURE() << "guide line " << i + 1 << ": a marker not of the form "
                      << "<!-- output: SCENARIO STREAM -->: " << lines[i];
      }
      continue;
    }
    Quotation q{static_cast<int>(i) + 1, m[1], m[2], {}};
    const std::size_t open = i + 1;
    if (open >= lines.size() || !lines[open].starts_with("```")) {
      ADD_FAILURE() << "guide line " << q.line << ": the marker is not followed by a fence";
      continue;
    }
    const std::string fence = lines[open].substr(0, lines[open].find_first_not_of('`'));
    std::size_t close = open + 1;
    while (close < lines.size() && lines[close] != fence) ++close;
    if (close == lines.size()) {
      ADD_FAILURE() << "guide line " << q.line << ": the block is not closed";
      break;
    }
    q.lines.assign(lines.begin() + static_cast<std::ptrdiff_t>(open) + 1,
                   lines.begin() + static_cast<std::ptrdiff_t>(close));
    quotations.push_back(std::move(q));
    i = close;
  }
  return quotations;
}

// --- What the program wrote, in the form shown ------------------------------

std::string WithoutTrailingBlanks(std::string line) {
  line.erase(line.find_last_not_of(" \t") + 1);
  return line;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The last line of a text that ends in a prompt left open.
std::string PromptOf(const std::string& text) { return text.substr(text.rfind("\r\n") + 2); }

// The screen: the program's output with each typed answer and the echoed
// line break behind its prompt. The prompts are the only reads that show
// what was typed, and the k-th prompt of a run always takes the k-th line.
std::string Screen(const std::string& output, const std::vector<std::string>& typed) {
  static const std::string prompts[] = {PromptOf(Opening()), PromptOf(RosterPrompt())};
  std::string screen = ToUtf8(output);
  std::size_t at = 0;
  for (std::size_t k = 0; k < typed.size(); ++k) {
    std::size_t found = std::string::npos, length = 0;
    for (const std::string& prompt : prompts) {
      const std::size_t p = screen.find(prompt, at);
      if (p < found) found = p, length = prompt.size();
    }
    if (found == std::string::npos) break;
    const std::string echo = ToUtf8(typed[k]) + "\n";
    screen.insert(found + length, echo);
    at = found + length + echo.size();
  }
  return screen;
}

const std::regex kLocus(R"(^At line \d+ of file \S+ \()");
const std::regex kWindowsDate(R"( DATE  : [01]\d/[0-3]\d/\d\d [0-2]\d:[0-5]\d:[0-6]\d)");
const std::regex kLinuxDate(
    R"( DATE  : [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d [0-2]\d:[0-5]\d:[0-6]\d \d{4})");

// A line as compared: no trailing blanks, and the locus line without the
// line number and source file.
std::string Comparable(const std::string& line, const std::string& stream) {
  std::string result = WithoutTrailingBlanks(line);
  if (stream == "stderr") result = std::regex_replace(result, kLocus, "At line # of file # (");
  return result;
}

struct Output {
  RunResult run;
  std::vector<std::string> typed;
};

const Output& RunScenario(const std::string& name) {
  static std::map<std::string, Output> done;
  auto it = done.find(name);
  if (it != done.end()) return it->second;
  const Scenario& scenario = Scenarios().at(name);
  Sandbox box;
  for (const auto& [file, bytes] : scenario.files) box.Write(file, bytes);
  if (scenario.prepare) scenario.prepare(box);
  Output output{box.Run(TypedInput(scenario), scenario.options), scenario.typed};
  EXPECT_EQ(output.run.status, scenario.status)
      << "scenario " << name << "\nstandard error:\n" << output.run.err;
  return done.emplace(name, std::move(output)).first->second;
}

// The program's lines for a quotation, or nullopt with a failure.
std::optional<std::vector<std::string>> ProgramLines(const Quotation& q) {
  const Output& output = RunScenario(q.scenario);
  if (q.stream == "console") return SplitLines(Screen(output.run.out, output.typed));
  if (q.stream == "stderr") return SplitLines(output.run.err);
  // The result file; its date line is checked for its form here.
  const auto file = output.run.File("data.MATCH.csv");
  if (!file) {
    ADD_FAILURE() << "scenario " << q.scenario << " leaves no result file";
    return std::nullopt;
  }
  std::vector<std::string> lines = SplitLines(ToUtf8(*file));
  if (lines.size() < 2 || q.lines.size() < 2) {
    ADD_FAILURE() << "the result file and its quotation need a date line (the second): the "
                  << "program wrote " << lines.size() << " lines, the guide quotes "
                  << q.lines.size();
    return std::nullopt;
  }
  const std::string date = WithoutTrailingBlanks(lines[1]);
  EXPECT_TRUE(std::regex_match(date, TestingWindowsBuild() ? kWindowsDate : kLinuxDate))
      << "the program's date line: " << date;
  EXPECT_TRUE(std::regex_match(WithoutTrailingBlanks(q.lines[1]), kWindowsDate))
      << "the guide shows the date line in the Windows form: " << q.lines[1];
  lines[1] = q.lines[1];
  return lines;
}

// Compares the quotation with the program's lines at `start`; returns the
// index of the first line that differs, or q.lines.size() when all agree.
std::size_t Agreement(const Quotation& q, const std::vector<std::string>& program,
                      std::size_t start) {
  std::size_t i = 0;
  while (i < q.lines.size() && start + i < program.size() &&
         Comparable(q.lines[i], q.stream) == Comparable(program[start + i], q.stream)) {
    ++i;
  }
  return i;
}

void CheckQuotation(const Quotation& q) {
  const std::optional<std::vector<std::string>> program = ProgramLines(q);
  if (!program) return;
  std::string written;
  for (const std::string& line : *program) written += line + "\n";
  if (q.lines.empty()) {
    ADD_FAILURE() << "an empty quotation";
    return;
  }
  // Where the quotation agrees best: at the start for the whole output, at
  // any line for a part of the screen.
  std::size_t best_start = 0, best = Agreement(q, *program, 0);
  if (q.stream == "console") {
    for (std::size_t start = 1; start < program->size(); ++start) {
      const std::size_t agreed = Agreement(q, *program, start);
      if (agreed > best) best = agreed, best_start = start;
    }
  }
  if (best == q.lines.size() && (q.stream == "console" || program->size() == q.lines.size())) {
    return;
  }
  const std::size_t at = best_start + best;
  const std::string program_line =
      q.stream == "console" && best == 0 ? "(no line of the screen agrees)"
      : at < program->size()             ? "\"" + (*program)[at] + "\""
                                         : "(no more lines)";
  ADD_FAILURE() << "guide line " << q.line + 2 + static_cast<int>(best)
                << " does not agree with what the program writes\n"
                << "  guide:   "
                << (best < q.lines.size() ? "\"" + q.lines[best] + "\"" : "(no more lines)")
                << "\n  program: " << program_line << "\nThe program wrote:\n"
                << written;
}

std::vector<Quotation> GuideQuotations() { return ParseGuide(ReadFile(kGuidePath)); }

TEST(Guide, QuotationsNameKnownScenariosAndStreams) {
  const std::vector<Quotation> quotations = GuideQuotations();
  EXPECT_FALSE(quotations.empty()) << kGuidePath << " quotes no program output";
  for (const Quotation& q : quotations) {
    EXPECT_TRUE(Scenarios().count(q.scenario))
        << "guide line " << q.line << ": no scenario \"" << q.scenario << "\" in the test";
    EXPECT_TRUE(q.stream == "console" || q.stream == "file" || q.stream == "stderr")
        << "guide line " << q.line << ": no stream \"" << q.stream << "\"";
    EXPECT_FALSE(q.lines.empty()) << "guide line " << q.line << ": an empty quotation";
  }
}

TEST(Guide, EveryScenarioIsQuoted) {
  std::set<std::string> used;
  for (const Quotation& q : GuideQuotations()) used.insert(q.scenario);
  for (const auto& [name, scenario] : Scenarios()) {
    EXPECT_TRUE(used.count(name)) << "the guide quotes no output of scenario " << name;
  }
}

TEST(Guide, QuotationsAreWhatTheProgramWrites) {
  const std::vector<Quotation> quotations = GuideQuotations();
  ASSERT_FALSE(quotations.empty()) << kGuidePath << " quotes no program output";
  const bool has_setpriv = access("/usr/bin/setpriv", X_OK) == 0;
  for (const Quotation& q : quotations) {
    SCOPED_TRACE("guide line " + std::to_string(q.line) + ": " + q.scenario + " " + q.stream);
    auto it = Scenarios().find(q.scenario);
    if (it == Scenarios().end()) {
      ADD_FAILURE() << "no scenario \"" << q.scenario << "\"";
      continue;
    }
    if (q.stream != "console" && q.stream != "file" && q.stream != "stderr") {
      ADD_FAILURE() << "no stream \"" << q.stream << "\"";
      continue;
    }
    const Scenario& scenario = it->second;
    if (TestingWindowsBuild() && scenario.only_on_linux != nullptr) {
      std::cout << "[ NOTE     ] guide line " << q.line << " (" << q.scenario
                << ") not checked: " << scenario.only_on_linux << "\n";
      continue;
    }
    if (scenario.options.unprivileged && !has_setpriv) {
      ADD_FAILURE() << "scenario " << q.scenario << " needs /usr/bin/setpriv";
      continue;
    }
    CheckQuotation(q);
  }
}

#if defined(KESTRAVOLN_GUIDE_HTML)
// The page of the guide shows every quotation of its prose as it is typed:
// a 「…」 that holds an asterisk (a score shown as 「*」, a file type as
// 「CSV (コンマ区切り) (*.csv)」) keeps it, rather than the Markdown taking
// two of them for italics.
TEST(Guide, ThePageShowsQuotedAsterisksAsTyped) {
  const std::string html = ReadFile(KESTRAVOLN_GUIDE_HTML);
  EXPECT_EQ(html.find("<em>"), std::string::npos) << "the page shows italics";
  // The page's text with the entities cmark-gfm writes turned back.
  std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
  for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&quot;", "\""},
                                  {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
    text = std::regex_replace(text, std::regex(entity), c);
  }
  std::istringstream guide(ReadFile(kGuidePath));
  bool in_block = false;
  int quoted = 0;
  const std::string open = "「", close = "」";
  for (std::string line; std::getline(guide, line);) {
    if (line.starts_with("```")) in_block = !in_block;
    if (in_block || line.starts_with("```")) continue;
    for (std::size_t at = line.find(open); at != std::string::npos; at = line.find(open, at + 1)) {
      const std::size_t end = line.find(close, at);
      if (end == std::string::npos) break;
      std::string as_shown = line.substr(at, end + close.size() - at);
      if (as_shown.find('*') == std::string::npos) continue;
      // A backslash before an asterisk is the Markdown's, not the text's.
      for (std::size_t k; (k = as_shown.find("\\*")) != std::string::npos;) as_shown.erase(k, 1);
      ++quoted;
      EXPECT_NE(text.find(as_shown), std::string::npos) << "the page lacks " << as_shown;
    }
  }
  EXPECT_GT(quoted, 0) << "the guide quotes no asterisk";
}
#endif

}  // namespace
}  // namespace kestravoln::testing
