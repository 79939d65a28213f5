// The console dialogue from the banner to the final wait, the result-file
// name, and every way a run ends, driven through the real program.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>
#include <vector>

#include "gtest/gtest.h"
#include "tests/harness.h"
#include "tests/transcript.h"

namespace kestravoln::testing {
namespace {

// Checks the date line of a result file for its form (the locale every
// process starts in gives "Tue Dec 15 13:55:47 2026"; the Windows C runtime
// gives "12/15/26 13:55:47", 17 bytes) and puts <DATE> in its place.
std::string WithCheckedDate(const std::string& file) {
  const std::size_t first = file.find("\r\n");
  const std::size_t second = file.find("\r\n", first + 2);
  if (first == std::string::npos || second == std::string::npos) return file;
  const std::string line = file.substr(first + 2, second - first - 2);
  EXPECT_EQ(line.size(), 39u) << line;
  const std::regex form =
      TestingWindowsBuild()
          ? std::regex(R"( DATE  : [01]\d/[0-3]\d/\d\d [0-2]\d:[0-5]\d:[0-6]\d {13})")
          : std::regex(R"( DATE  : [A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4} {6})");
  EXPECT_TRUE(std::regex_match(line, form)) << line;
  return file.substr(0, first + 2) + "<DATE>" + file.substr(second);
}

const char kData[] = "14806, 6.30\r\n14807,204\r\n14808,11.9\r\n14809,3.05";
const char kRoster[] = "14806\r\n14809\r\n14810\r\n";

TEST(Dialogue, TypicalRunByteForByte) {
  Sandbox box;
  box.Write("data.txt", kData);
  box.Write("meibo.txt", kRoster);
  const RunResult run = box.Run("data.txt\r\n\r\n\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ToUtf8(run.out),
            Opening() + MarkCount(4) + Announcement("data.MATCH.csv") +
                RosterPrompt() + RosterCount(3) +
                "\r\n名簿になっかた番号\r\n"
                "  14807, 204.0\r\n"
                "  14808,  11.9\r\n" +
                Closing());
  ASSERT_TRUE(run.File("data.MATCH.csv"));
  EXPECT_EQ(ToUtf8(WithCheckedDate(*run.File("data.MATCH.csv"))),
            ResultHeader("data.MATCH.csv", "<DATE>") + RowsRule() +
                "14806,6.300\r\n14809,3.050\r\n14810,K\r\n"
                "\r\n名簿になっかた番号\r\n"
                "14807,204.000\r\n"
                "14808, 11.900\r\n");
}

TEST(Dialogue, TextsAreShiftJisBytes) {
  Sandbox box;
  const RunResult run = box.Run("nodot\n\n");
  // "名簿" and the arrow-free banner line, as code page 932 bytes.
  EXPECT_NE(run.out.find("  \x96\xbc\x95\xeb\x82\xc6"), std::string::npos);
  const std::string banner_line = run.out.substr(2, run.out.find("\r\n", 2) - 2);
  EXPECT_EQ(banner_line.size(), 59u);
  const std::size_t title = run.out.find("\r\n", 2) + 2;
  EXPECT_EQ(run.out.find("\r\n", title) - title, 57u);
  // Every line ends in CR LF; no LF stands alone.
  for (std::size_t at = run.out.find('\n'); at != std::string::npos;
       at = run.out.find('\n', at + 1)) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ(run.out[at - 1], '\r') << "at byte " << at;
  }
}

// The stop waits for one more line: with it the run ends with status 3;
// without it the wait meets the end of input, which is reported.
TEST(Dialogue, NameWithoutDotStopsAfterOneMoreLine) {
  for (const std::string typed : {"data", "", "   ", "data\xef\xbc\x8etxt"}) {
    SCOPED_TRACE(typed);
    Sandbox box;
    box.Write("data", kData);
    const RunResult run = box.Run(typed + "\nanything\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ToUtf8(run.out), Opening() + NoDotLines());
    EXPECT_EQ(run.files.size(), 1u) << "no file is created";
    const RunResult without_it = box.Run(typed + "\n");
    EXPECT_EQ(without_it.status, 2) << "the extra line was not waited for";
    EXPECT_TRUE(without_it.err.ends_with("Runtime error: End of file\n")) << without_it.err;
    EXPECT_EQ(ToUtf8(without_it.out), Opening() + NoDotLines());
    EXPECT_EQ(without_it.files.size(), 1u) << "no file is created";
  }
}

// The date line is the local time of the run: under a zone nine hours east
// of UTC (TZ=JST-9, which the C libraries of Linux and of Windows read
// alike) it shows the time there, not UTC's.
TEST(Dialogue, TheDateLineIsTheLocalTimeOfTheRun) {
  Sandbox box;
  box.Write("data.txt", kData);
  box.Write("meibo.txt", kRoster);
  const std::time_t before = std::time(nullptr);
  const RunResult run = box.Run("data.txt\n\n\n", {.environment = {"TZ=JST-9"}});
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(run.File("data.MATCH.csv"));
  const std::string file = *run.File("data.MATCH.csv");
  const std::size_t start = file.find("\r\n") + 2;
  const std::string line = file.substr(start, file.find("\r\n", start) - start);
  // The line for each second at which the run may have read the clock (a
  // second early too: the program's clock, under wine another one, may
  // stand some milliseconds behind the test's).
  std::vector<std::string> expected;
  for (std::time_t second = before - 1; second <= after; ++second) {
    const std::time_t there = second + 9 * 3600;
    std::tm tokyo{};
    gmtime_r(&there, &tokyo);
    char text[64];
    const std::size_t length =
        std::strftime(text, sizeof text,
                      TestingWindowsBuild() ? "%m/%d/%y %H:%M:%S" : "%a %b %e %H:%M:%S %Y", &tokyo);
    expected.push_back(" DATE  : " + std::string(text, length) + std::string(30 - length, ' '));
  }
  EXPECT_NE(std::find(expected.begin(), expected.end(), line), expected.end())
      << line << "\n nine hours east of UTC it was\n" << expected.front();
}

TEST(Dialogue, ResultNameIsCutAtTheFirstDot) {
  // How the name is cut is a unit test's (run/run_sequence_test.cc); here
  // the cut name is announced, written in the file and used to create it.
  const struct {
    const char* typed;
    const char* result;
  } cases[] = {
      {"data.txt", "data.MATCH.csv"},
      {"scores.", "scores.MATCH.csv"},
      {"C:\\exam.new\\marks.txt", "C:\\exam.MATCH.csv"},
      {"x.MATCH.csv", "x.MATCH.csv"},  // the result replaces the data file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string stored = c.typed;
    if (TestingWindowsBuild()) {
      // There "C:\" is a drive, and the dots that end a name are dropped:
      // "scores." designates the file "scores".
      if (stored.starts_with("C:\\")) continue;
      while (stored.ends_with('.')) stored.pop_back();
    }
    Sandbox box;
    box.Write(stored, "14806,6.3\n");
    box.Write("meibo.txt", "14806\n");
    const RunResult run = box.Run(std::string(c.typed) + "\n\n\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(ToUtf8(run.out).find(Announcement(c.result)), std::string::npos);
    ASSERT_TRUE(run.File(c.result));
    EXPECT_NE(run.File(c.result)->find(" OUTPUT: " + std::string(c.result) + "\r\n"),
              std::string::npos);
    EXPECT_NE(run.File(c.result)->find("\r\n14806,6.300\r\n"), std::string::npos);
  }
}

TEST(Dialogue, DotAtTheEndOfALongNameGivesALongerResultName) {
  const std::string stem(75, 'm');
  Sandbox box;
  box.Write(stem + ".txt", "1,1\n");
  box.Write("meibo.txt", "1\n");
  const RunResult run = box.Run(stem + ".txt\n\n\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.File(stem + ".MATCH.csv"));
}

TEST(Dialogue, TypedLineEndingsAndLengths) {
  const std::string eighty = std::string(76, 'a') + ".txt";
  const struct {
    std::string input;
    std::string data_name;
    std::string roster_name;
  } cases[] = {
      {"data.txt\r\nlist.txt\r\n\r\n", "data.txt", "list.txt"},
      {"data.txt\nlist.txt\n\n", "data.txt", "list.txt"},
      // A lone CR ends the line; the byte behind it begins the next one.
      {"data.txt\rlist.txt\n\n", "data.txt", "list.txt"},
      {eighty + "\r\nlist.txt\n\n", eighty, "list.txt"},
      // A line of 100 bytes keeps its first 80; the rest and its end go.
      {eighty + std::string(20, 'z') + "\nlist.txt\n\n", eighty, "list.txt"},
      // Roster names without a dot fall back to meibo.txt.
      {"data.txt\nroster\n\n", "data.txt", "meibo.txt"},
      // The default replaces the whole field, however long the answer; a
      // dot after byte 80 is not seen.
      {"data.txt\n" + std::string(82, 'r') + ".txt\n\n", "data.txt", "meibo.txt"},
      {"data.txt\n\n\n", "data.txt", "meibo.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    Sandbox box;
    box.Write(c.data_name, "1,1\n");
    box.Write(c.roster_name, "1\n2\n");
    const RunResult run = box.Run(c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ToUtf8(run.out).find(RosterCount(2)), std::string::npos);
  }
}

TEST(Dialogue, ALongerOldResultFileIsCutBehindItsFirstLine) {
  Sandbox box;
  box.Write("data.txt", kData);
  box.Write("meibo.txt", kRoster);
  box.Write("data.MATCH.csv", std::string(10000, 'x'));
  const RunResult run = box.Run("data.txt\n\n\n");
  ASSERT_EQ(run.status, 0);
  const std::string file = *run.File("data.MATCH.csv");
  EXPECT_EQ(file.find('x'), std::string::npos);
  EXPECT_LT(file.size(), 400u);
  EXPECT_EQ(file.substr(file.size() - 15), "14808, 11.900\r\n");
}

// Two runs at once on one data file (two windows, a double click twice)
// write the same result file, each from its start. Here their writes
// interleave: both have written their first line when the one with the
// longer roster writes its rows and closes; the shorter one, which opened
// the file before that, closes last, at its normal end or with the report
// of a roster that is missing. The file then holds exactly the shorter
// run's bytes, nothing of the longer one's behind them.
TEST(Dialogue, TwoRunsAtOnceLeaveExactlyTheBytesOfTheLastToClose) {
  const std::string header = ResultHeader("data.MATCH.csv", "<DATE>");
  const struct {
    const char* what;
    std::string roster_answer;  // the shorter run's
    int status;
    std::string rest;           // what its last wait or report is
    std::string file;           // what the file holds then
  } cases[] = {
      {"the normal end", "short.txt\n", 0, ToSjis(Closing()),
       header + RowsRule() +
           "14806,6.300\r\n"
           "\r\n名簿になっかた番号\r\n"
           "14807,204.000\r\n"
           "14808, 11.900\r\n"
           "14809,  3.050\r\n"},
      {"a runtime error report after the header", "none.txt\n", 2, "", header},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("data.txt", kData);
    // One number of the data's, so that the longer run ends complete.
    std::string long_roster = "14807\r\n";
    for (int number = 20000; number < 21000; ++number) {
      long_roster += std::to_string(number) + "\r\n";
    }
    box.Write("long.txt", long_roster);
    box.Write("short.txt", "14806\r\n");
    const std::string roster_prompt = ToSjis(RosterPrompt());
    LiveRun longer(box);
    LiveRun shorter(box);
    longer.Type("data.txt\n");
    longer.WaitFor(roster_prompt);
    shorter.Type("data.txt\n");
    shorter.WaitFor(roster_prompt);
    longer.Type("long.txt\n");
    longer.WaitFor(ToSjis(Closing()));
    EXPECT_GT(std::filesystem::file_size(box.Path("data.MATCH.csv")), 8000u)
        << "the longer run's rows are in the file";
    shorter.Type(c.roster_answer);
    if (!c.rest.empty()) shorter.WaitFor(c.rest);
    longer.Type("\n");
    shorter.Type("\n");
    const RunResult longer_run = longer.Finish();
    const RunResult shorter_run = shorter.Finish();
    EXPECT_EQ(longer_run.status, 0) << longer_run.err;
    EXPECT_EQ(shorter_run.status, c.status) << shorter_run.err;
    ASSERT_TRUE(shorter_run.File("data.MATCH.csv"));
    const std::string result = *shorter_run.File("data.MATCH.csv");
    if (result.find("20999,K") != std::string::npos) {
      ADD_FAILURE() << "the longer run's rows stay behind the shorter run's: " << result.size()
                    << " bytes";
      continue;
    }
    EXPECT_EQ(ToUtf8(WithCheckedDate(result)), c.file);
  }
}

TEST(Dialogue, StandardOutputToAPipeGetsTheSameBytes) {
  Sandbox box;
  box.Write("data.txt", kData);
  box.Write("meibo.txt", kRoster);
  const RunResult to_file = box.Run("data.txt\n\n\n");
  const RunResult to_pipe = box.Run("data.txt\n\n\n", {.stdout_to_pipe = true});
  EXPECT_EQ(to_pipe.status, 0);
  EXPECT_EQ(to_pipe.out, to_file.out);
}

// --- How a run ends -------------------------------------------------------

struct Failure {
  const char* what;
  std::string input;
  int unit;
  std::string shown_name;
  std::string message;
  // What the result file holds afterwards.
  enum Result { kNoResultFile, kHeaderOnly, kWithRows } result = kNoResultFile;
};

// The report: the locus line with the statement and the stream, then the
// message line, each ended by LF alone.
void ExpectReport(const RunResult& run, const Failure& f) {
  EXPECT_EQ(run.status, 2);
  const std::regex locus(R"(At line \d+ of file [a-z_/]+\.cc \(unit = )" +
                         std::to_string(f.unit) + ", file = '" + f.shown_name + "'\\)\n");
  const std::size_t end = run.err.find('\n');
  ASSERT_NE(end, std::string::npos) << run.err;
  EXPECT_TRUE(std::regex_match(run.err.substr(0, end + 1), locus)) << run.err;
  EXPECT_EQ(run.err.substr(end + 1), "Runtime error: " + f.message + "\n");
}

TEST(RunEnd, RuntimeFailuresReportAndKeepWhatWasWritten) {
  using enum Failure::Result;
  const Failure cases[] = {
      {"missing mark-data file", "nothere.txt\n", 1, "", "File 'nothere.txt' does not exist"},
      {"leading blank is part of the name", " data.txt\n", 1, "",
       "File ' data.txt' does not exist"},
      {"a trailing TAB is part of the name", "data.txt\t\n", 1, "",
       "File 'data.txt\t' does not exist"},
      {"end of input at the mark-data prompt", "", 5, "stdin", "End of file"},
      {"end of input after the missing-dot text", "nodot\n", 5, "stdin", "End of file"},
      {"end of input at the roster prompt", "data.txt\n", 5, "stdin", "End of file",
       kHeaderOnly},
      {"end of input at the final wait", "data.txt\n\n", 5, "stdin", "End of file",
       kWithRows},
      {"final wait on a line without LF", "data.txt\n\nabc", 5, "stdin", "End of file",
       kWithRows},
      {"missing roster", "data.txt\nnone.txt\n\n", 3, "", "File 'none.txt' does not exist",
       kHeaderOnly},
      {"roster is the result file", "data.txt\ndata.MATCH.csv\n\n", 3, "",
       "File already opened in another unit", kHeaderOnly},
      {"roster is a directory", "data.txt\nsub.d\n\n", 3, "", "'sub.d' is a directory",
       kHeaderOnly},
  };
  for (const Failure& f : cases) {
    SCOPED_TRACE(f.what);
    // Windows allows no TAB in a file name and says so in its own words.
    if (TestingWindowsBuild() && f.input.find('\t') != std::string::npos) continue;
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("meibo.txt", kRoster);
    mkdir(box.Path("sub.d").c_str(), 0755);
    const RunResult run = box.Run(f.input);
    ExpectReport(run, f);
    const auto result = run.File("data.MATCH.csv");
    switch (f.result) {
      case kNoResultFile:
        EXPECT_FALSE(result) << "no result file yet";
        break;
      case kHeaderOnly:
        // The header alone, written out by the clean-up.
        ASSERT_TRUE(result);
        EXPECT_EQ(std::count(result->begin(), result->end(), '\n'), 4);
        EXPECT_EQ(result->substr(result->size() - 42), std::string(40, '=') + "\r\n");
        break;
      case kWithRows:
        ASSERT_TRUE(result);
        EXPECT_NE(result->find("14810,K\r\n"), std::string::npos);
        break;
    }
  }
}

TEST(RunEnd, EndOfInputAtThePromptFollowsThePromptText) {
  Sandbox box;
  const RunResult run = box.Run("");
  EXPECT_EQ(ToUtf8(run.out), Opening());
}

TEST(RunEnd, ResultFileThatCannotBeCreatedOrWritten) {
  {
    SCOPED_TRACE("a directory of that name");
    Sandbox box;
    box.Write("data.txt", kData);
    mkdir(box.Path("data.MATCH.csv").c_str(), 0755);
    const RunResult run = box.Run("data.txt\n\n\n");
    ExpectReport(run, {"", "", 2, "", "'data.MATCH.csv' is a directory"});
    // The whole console: the result file is announced only once it is open.
    EXPECT_EQ(ToUtf8(run.out), Opening() + MarkCount(4));
  }
  {
    SCOPED_TRACE("a directory on its path is missing");
    Sandbox box;
    box.Write("no", "");
    box.Write("no/data.txt", "");
    const RunResult run = box.Run("nodir/data.txt\n\n\n");
    EXPECT_EQ(run.status, 2);
  }
  {
    SCOPED_TRACE("a full disk");
    Sandbox box;
    box.Write("data.txt", kData);
    ASSERT_EQ(symlink("/dev/full", box.Path("data.MATCH.csv").c_str()), 0);
    const RunResult run = box.Run("data.txt\n\n\n");
    if (TestingWindowsBuild()) {
      // The system's description of a full disk, which each Windows words
      // in its own way ("Disk full." under wine, in English).
      EXPECT_EQ(run.status, 2);
      EXPECT_TRUE(std::regex_search(
          run.err, std::regex(R"(\(unit = 2, file = 'data\.MATCH\.csv'\)\n)"
                              R"(Runtime error: [^\r\n]*[Dd]isk[^\r\n]*\n$)")))
          << run.err;
    } else {
      ExpectReport(run, {"", "", 2, "data.MATCH.csv", "No space left on device"});
    }
    // Nothing after the announcement claims a result.
    EXPECT_EQ(ToUtf8(run.out), Opening() + MarkCount(4) + Announcement("data.MATCH.csv"));
  }
}

TEST(RunEnd, ReadOnlyResultFileIsLeftUnchanged) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the Windows build runs under wine as this user (root), whom "
                    "permission bits do not bind, and setpriv cannot start it";
  }
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  Sandbox box;
  box.Write("data.txt", kData);
  box.Write("data.MATCH.csv", "old contents\r\n");
  chmod(box.Path("data.MATCH.csv").c_str(), 0444);
  const RunResult run = box.Run("data.txt\n\n\n", {.unprivileged = true});
  ExpectReport(run, {"", "", 2, "data.MATCH.csv", "Cannot write to file opened for READ"});
  EXPECT_EQ(*run.File("data.MATCH.csv"), "old contents\r\n");
}

TEST(RunEnd, UnreadableAndReadOnlyDataFiles) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the Windows build runs under wine as this user (root), whom "
                    "permission bits do not bind, and setpriv cannot start it";
  }
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  {
    SCOPED_TRACE("no access at all");
    Sandbox box;
    box.Write("data.txt", kData);
    chmod(box.Path("data.txt").c_str(), 0000);
    const RunResult run = box.Run("data.txt\n\n\n", {.unprivileged = true});
    ExpectReport(run, {"", "", 1, "", "Permission denied trying to open file 'data.txt'"});
  }
  {
    SCOPED_TRACE("read only: read normally");
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("meibo.txt", kRoster);
    chmod(box.Path("data.txt").c_str(), 0444);
    const RunResult run = box.Run("data.txt\n\n\n", {.unprivileged = true});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ToUtf8(run.out).find(MarkCount(4)), std::string::npos);
  }
  {
    SCOPED_TRACE("write only: nothing can be read");
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("meibo.txt", kRoster);
    chmod(box.Path("data.txt").c_str(), 0222);
    const RunResult run = box.Run("data.txt\n\n\n", {.unprivileged = true});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(ToUtf8(run.out).find(Unreadable(1) + MarkCount(0)), std::string::npos);
  }
}

TEST(RunEnd, FilesOnAReadOnlyFileSystem) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "no file system of its own under wine";
  Sandbox box;
  SmallDisk disk(box.Path("ro"), 64);
  if (!disk.mounted()) GTEST_SKIP() << "no file system of its own can be mounted here";
  box.Write("ro/data.txt", kData);
  box.Write("ro/meibo.txt", kRoster);
  box.Write("ro/data.MATCH.csv", "old contents\r\n");
  box.Write("data.txt", kData);
  ASSERT_TRUE(disk.MakeReadOnly());
  {
    SCOPED_TRACE("the roster is read normally");
    const RunResult run = box.Run("data.txt\nro/meibo.txt\n\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.File("data.MATCH.csv")->find("14810,K\r\n"), std::string::npos);
  }
  {
    SCOPED_TRACE("the mark data are read, the result file only opened for reading");
    const RunResult run = box.Run("ro/data.txt\n\n\n");
    ExpectReport(run, {"", "", 2, "ro/data.MATCH.csv", "Cannot write to file opened for READ"});
    EXPECT_NE(ToUtf8(run.out).find(MarkCount(4)), std::string::npos);
  }
}

TEST(RunEnd, ClosedStandardOutputNeverReachesTheDataFiles) {
  Sandbox box;
  box.Write("data.txt", kData);
  box.Write("meibo.txt", kRoster);
  const RunResult run = box.Run("data.txt\n\n\n", {.no_stdout = true});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(*run.File("data.txt"), kData);
  EXPECT_EQ(*run.File("meibo.txt"), kRoster);
  EXPECT_NE(run.File("data.MATCH.csv")->find("14810,K\r\n"), std::string::npos);
}

TEST(RunEnd, ClosedStandardInputIsEndOfInput) {
  Sandbox box;
  const RunResult run = box.Run("", {.no_stdin = true});
  ExpectReport(run, {"", "", 5, "stdin", "End of file"});
}

}  // namespace
}  // namespace kestravoln::testing
