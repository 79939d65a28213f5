// Runs under hostile conditions, driven through the real program: a console
// that goes away or fills up, standard error closed, a result file on a disk
// that fills up (as root, in a mount namespace), typed input that ends
// inside a line or cannot be read, data files with lines of a hundred
// megabytes, and a mark file whose every record carries the same number.
//
// Memory is measured as the peak resident size of the program's process
// (wait4). That figure also holds what the test process had resident when
// it forked the run, so each large case runs in a test of its own and is
// held against a run on tiny files made just before it: the large input
// may add at most kMemorySlack.
//
// The sanitizer build runs the same tests on smaller inputs (16 MiB lines,
// 300 records of one number), as its program is many times slower.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "tests/harness.h"
#include "tests/transcript.h"

namespace kestravoln::testing {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::size_t kMiB = 1024 * 1024;
// The length of the long line of a data file.
constexpr std::size_t kLongLine = (kSanitized ? 16 : 100) * kMiB;
// Records of one number in the mark file of the duplicates case.
constexpr int kSameNumberRecords = kSanitized ? 300 : 1999;
// What a large input may add to the peak memory of a run on tiny files.
constexpr long kMemorySlackKiB = 16 * 1024;

const char kData[] = "14806, 6.30\r\n14807,204\r\n";
const char kRoster[] = "14806\r\n14807\r\n";
const char kRows[] = "14806,6.300\r\n14807,204.000\r\n";

// The lines of `bytes`, each without its CR LF.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string_view::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The result file with its date line (the second) left out.
std::string WithoutDate(const std::string& file) {
  const std::size_t first = file.find("\r\n");
  const std::size_t second = file.find("\r\n", first + 2);
  if (first == std::string::npos || second == std::string::npos) return file;
  return file.substr(0, first + 2) + file.substr(second + 2);
}

void ExpectEveryLineEndsInCrLf(const std::string& bytes) {
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "bare LF at byte " << at;
  }
}

// The runtime error report on standard input.
void ExpectEndOfInputReport(const RunResult& run) {
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(std::regex_match(
      run.err, std::regex("At line \\d+ of file [a-z_/]+\\.cc \\(unit = 5, file = 'stdin'\\)\n"
                          "Runtime error: End of file\n")))
      << run.err;
}

// --- The console goes away ------------------------------------------------

TEST(Hostile, ConsoleThatRefusesOutputDoesNotChangeTheRun) {
  // Enough output to fill a pipe (over 64 KiB): 60 records of one number
  // give 1770 pair lines on the console.
  std::string data;
  for (int i = 0; i < 60; ++i) data += "14806," + std::to_string(i) + ".5\r\n";
  data += "14807,204\r\n";
  Sandbox box;
  box.Write("data.txt", data);
  box.Write("meibo.txt", kRoster);
  const RunResult normal = box.Run("data.txt\n\n\n");
  ASSERT_EQ(normal.status, 0) << normal.err;
  ASSERT_GT(normal.out.size(), 70000u);
  const std::string result = WithoutDate(*normal.File("data.MATCH.csv"));

  const struct {
    const char* what;
    RunOptions options;
  } cases[] = {
      {"a pipe whose reader has gone before the start", {.stdout_reader_quits_after = 0}},
      {"a pipe whose reader leaves after the banner", {.stdout_reader_quits_after = 200}},
      {"a full disk", {.stdout_path = "/dev/full"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = box.Run("data.txt\n\n\n", c.options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ASSERT_TRUE(run.File("data.MATCH.csv"));
    EXPECT_EQ(WithoutDate(*run.File("data.MATCH.csv")), result);
    EXPECT_EQ(*run.File("data.txt"), data);
    EXPECT_EQ(run.out, normal.out.substr(0, run.out.size()));
  }
}

// Standard output on a regular file, which the console fills a block of
// 64 KiB at a time, that takes 32 KiB and refuses the rest (the file-size
// limit refuses writes even to root): the run goes on as with a pipe whose
// reader has gone, and ends as it would have. A thousand mark records whose
// scores stand on the next line give over 64 KiB of console lines about
// them but a result file of some 15 KiB, which the limit lets through.
TEST(Hostile, RegularFileThatRefusesConsoleOutputDoesNotChangeTheRun) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the file-size limit is the Linux system's, and would hold the loader's "
                    "own files too";
  }
  constexpr std::size_t kLimit = 32 * 1024;
  std::string data;
  for (int i = 0; i < 1000; ++i) {
    data += std::to_string(10000 + i) + "\r\n" + std::to_string(i) + ".5\r\n";
  }
  const struct {
    const char* what;
    const char* input;
    int status;
  } cases[] = {
      {"to its end, with the status of the records", "data.txt\n\n\n", 3},
      {"to a runtime error", "data.txt\nnone.txt\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("data.txt", data);
    box.Write("meibo.txt", kRoster);
    const RunResult normal = box.Run(c.input);
    ASSERT_EQ(normal.status, c.status) << normal.err;
    ASSERT_GT(normal.out.size(), 64 * 1024u);
    ASSERT_LT(normal.File("data.MATCH.csv").value_or("").size(), kLimit);
    ASSERT_LT(normal.err.size(), kLimit);
    const std::string result = WithoutDate(normal.File("data.MATCH.csv").value_or(""));
    ASSERT_EQ(std::remove(box.Path("data.MATCH.csv").c_str()), 0);

    const RunResult run = box.Run(c.input, {.file_size_limit = static_cast<long>(kLimit)});
    EXPECT_EQ(run.status, normal.status);
    EXPECT_EQ(run.err, normal.err);
    EXPECT_EQ(WithoutDate(run.File("data.MATCH.csv").value_or("")), result);
    EXPECT_EQ(run.out, normal.out.substr(0, kLimit));
  }
}

TEST(Hostile, ClosedStandardErrorStillEndsWithTheFailureStatus) {
  Sandbox box;
  box.Write("data.txt", kData);
  const RunResult run = box.Run("data.txt\nnone.txt\n\n", {.no_stderr = true});
  EXPECT_EQ(run.status, 2);
  // The report went nowhere: not into a file that took the closed stream.
  EXPECT_EQ(*run.File("data.txt"), kData);
  ASSERT_TRUE(run.File("data.MATCH.csv")) << "no result file; status " << run.status;
  const std::string result = *run.File("data.MATCH.csv");
  EXPECT_EQ(Lines(result).size(), 4u);
  ExpectEveryLineEndsInCrLf(result);
  EXPECT_EQ(result.find("Runtime error"), std::string::npos);
}

TEST(Hostile, ResultFileOnADiskThatFillsUp) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "the disk's message is the Windows system's";
  const struct {
    const char* what;
    int disk_kib;
    int records;  // of one number: the pairs make the result file long
    int roster;   // numbers on the roster
    bool full_from_the_start = false;
  } cases[] = {
      // The held block is refused when the file is closed.
      {"full before the end", 16, 40, 1},
      // A full block is refused while the pairs are written.
      {"full in the middle", 64, 100, 1},
      // The held header is refused when a roster of 2000 numbers stops the
      // run: the stop is no normal end.
      {"full at a stop", 16, 1, 2000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    SmallDisk disk(box.Path("disk"), c.disk_kib);
    if (!disk.mounted()) GTEST_SKIP() << "no file system of its own can be mounted here";
    std::string data;
    for (int i = 0; i < c.records; ++i) data += "14806,1\r\n";
    box.Write("disk/data.txt", data);
    if (c.full_from_the_start) disk.Fill("filler");
    std::string roster;
    for (int i = 0; i < c.roster; ++i) roster += std::to_string(14806 + i) + "\r\n";
    box.Write("meibo.txt", roster);
    const RunResult run = box.Run("disk/data.txt\n\n\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("At line \\d+ of file [a-z_/]+\\.cc \\(unit = 2, file = "
                            "'disk/data\\.MATCH\\.csv'\\)\n"
                            "Runtime error: No space left on device\n")))
        << run.err;
    // Nothing claims a result, and the mark data are untouched.
    EXPECT_EQ(ToUtf8(run.out).find(Closing()), std::string::npos);
    std::ifstream in(box.Path("disk/data.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);
  }
}

// --- Memory refused -------------------------------------------------------

// Runs under an address-space limit, from one where the program cannot even
// start up to one where the run comes to its normal end. Below some limit
// the C library's own start-up fails before any code of the program runs;
// from the first allocation of the program's own on, every refusal ends the
// run with the two lines and status 1, never with an abort. Standard output
// is a disk file, so that the console's first step is to take a block for
// it: some limit lets the program start and refuses that block.
TEST(Hostile, MemoryRefusedFromTheStartEndsWithTheTwoLines) {
  if (TestingWindowsBuild() || std::getenv("KESTRAVOLN_RUNNER") != nullptr) {
    GTEST_SKIP() << "the address-space limit applies to a program started directly";
  }
  if (kSanitized) GTEST_SKIP() << "the sanitizers' start-up needs more address space";
  const std::string report =
      "Operating system error: Cannot allocate memory\nMemory allocation failed\n";
  Sandbox box;
  box.Write("data.txt", kData);
  box.Write("meibo.txt", kRoster);
  const std::string input = "data.txt\r\n\r\n\r\n";
  const RunResult normal = box.Run(input);
  ASSERT_EQ(normal.status, 0) << normal.err;

  constexpr long kStep = 16 * 1024;
  constexpr long kHighest = 256L * 1024 * 1024;
  int refused_at_start = 0, refused_later = 0;
  long limit = 512 * 1024;
  for (; limit <= kHighest; limit += kStep) {
    const RunResult run = box.Run(input, {.address_space_limit = limit});
    SCOPED_TRACE("limit " + std::to_string(limit) + ", status " + std::to_string(run.status));
    if (run.status == 0) {
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, normal.out);
      break;
    }
    // Never the runtime's abort on an exception that nothing caught.
    ASSERT_NE(run.status, 128 + SIGABRT) << run.err;
    if (run.status == 1) {
      ASSERT_EQ(run.err, report);
      // Whatever the console got so far is the start of the dialogue.
      EXPECT_EQ(run.out, normal.out.substr(0, run.out.size()));
      ++(run.out.empty() ? refused_at_start : refused_later);
    } else {
      // The C library could not start: nothing of the program ran.
      ASSERT_EQ(refused_at_start + refused_later, 0)
          << "a refusal after the program's first allocation: " << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.find("Memory allocation failed"), std::string::npos);
    }
  }
  EXPECT_LE(limit, kHighest) << "the run never came to its end";
  EXPECT_GT(refused_at_start, 0) << "no limit let the program start and refused its console";
  RecordProperty("refused_at_start", std::to_string(refused_at_start));
  RecordProperty("refused_later", std::to_string(refused_later));
}

// --- Typed input that ends inside a line or cannot be read ----------------

TEST(Hostile, ConsoleInputEndingInsideALine) {
  const struct {
    const char* what;
    std::string input;
    bool rows;  // whether the run got as far as the rows
  } cases[] = {
      // The name is taken all the same; the roster prompt meets the end.
      {"a mark-data name without line end", "data.txt", false},
      {"a mark-data name ended by a lone CR", "data.txt\r", false},
      // The roster name is taken; the final wait meets the end.
      {"a roster name without line end", "data.txt\nlist.txt", true},
      // A CR does not end the line the final wait waits for.
      {"a lone CR at the final wait", "data.txt\nlist.txt\n\r", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("list.txt", kRoster);
    const RunResult run = box.Run(c.input);
    ExpectEndOfInputReport(run);
    ASSERT_TRUE(run.File("data.MATCH.csv"));
    const std::string result = *run.File("data.MATCH.csv");
    ExpectEveryLineEndsInCrLf(result);
    if (c.rows) {
      EXPECT_EQ(result.substr(result.size() - std::string(kRows).size()), kRows);
      EXPECT_NE(ToUtf8(run.out).find(RosterCount(2) + Closing()), std::string::npos);
    } else {
      EXPECT_EQ(Lines(result).size(), 4u);
      EXPECT_EQ(ToUtf8(run.out).substr(ToUtf8(run.out).size() - RosterPrompt().size()),
                RosterPrompt());
    }
  }
}

TEST(Hostile, ConsoleInputThatCannotBeReadIsTheEndOfInput) {
  Sandbox box;
  mkdir(box.Path("folder").c_str(), 0755);
  const RunResult run = box.Run("", {.stdin_path = box.Path("folder")});
  ExpectEndOfInputReport(run);
  EXPECT_EQ(ToUtf8(run.out), Opening());
}

// --- Data files with a line of a hundred megabytes -------------------------

// Writes `head`, then `unit` over and over up to `length` bytes, then
// `rest`, without holding the file in memory.
void WriteLarge(const std::string& path, const std::string& head, const std::string& unit,
                std::size_t length, const std::string& rest) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  std::string block;
  while (block.size() < kMiB) block += unit;
  std::size_t written = 0;
  for (; written + block.size() <= length; written += block.size()) out << block;
  for (; written + unit.size() <= length; written += unit.size()) out << unit;
  out << rest;
  ASSERT_TRUE(out.good()) << path;
}

// The peak memory of a run on tiny files, made in a sandbox of its own.
long TinyRunPeak() {
  Sandbox box;
  box.Write("data.txt", kData);
  box.Write("meibo.txt", kRoster);
  const RunResult run = box.Run("data.txt\n\n\n");
  EXPECT_EQ(run.status, 0);
  return run.peak_rss_kb;
}

struct LongLine {
  const char* name;
  bool in_roster;  // the long line is in the roster, else in the mark data
  std::string head, unit, rest;
  int count;         // what the load of that file counts
  std::string rows;  // the end of the result file
  int status = 0;    // 3 where a record is named as doubtful
};

void PrintTo(const LongLine& c, std::ostream* out) { *out << c.name; }

class LongLineTest : public ::testing::TestWithParam<LongLine> {};

TEST_P(LongLineTest, PassesWithSmallMemory) {
  const LongLine& c = GetParam();
  const long tiny = TinyRunPeak();
  Sandbox box;
  const std::string file = c.in_roster ? "meibo.txt" : "data.txt";
  WriteLarge(box.Path(file), c.head, c.unit, kLongLine, c.rest);
  box.Write(c.in_roster ? "data.txt" : "meibo.txt", c.in_roster ? kData : kRoster);
  const RunResult run = box.Run("data.txt\n\n\n");
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string out = ToUtf8(run.out);
  EXPECT_NE(out.find(c.in_roster ? RosterCount(c.count) : MarkCount(c.count)), std::string::npos)
      << out;
  // A run that stopped early may have left no result file.
  ASSERT_TRUE(run.File("data.MATCH.csv"))
      << "no result file; status " << run.status << ", standard error: " << run.err;
  const std::string result = *run.File("data.MATCH.csv");
  EXPECT_EQ(result.substr(result.size() - std::min(result.size(), c.rows.size())), c.rows);
  EXPECT_LE(run.peak_rss_kb, tiny + kMemorySlackKiB)
      << "peak " << run.peak_rss_kb << " KiB, on tiny files " << tiny << " KiB";
  RecordProperty("peak_rss_kib", std::to_string(run.peak_rss_kb));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, LongLineTest,
    ::testing::Values(
        // What follows the last value a record needs is passed over.
        LongLine{"TailAfterTheValues", false, "14806, 6.30 ", "x-x, 123 ", "\r\n14807,204\r\n", 2,
                 kRows},
        // Up to the end of the file, without a line end: the record is
        // not loaded, and named.
        LongLine{"TailToTheEndOfTheFile", false, "14806, 6.30\r\n14807,204 ", "junk ", "", 1,
                 "14806,6.300\r\n14807,K\r\n", 3},
        LongLine{"TailOnARosterLine", true, "14806 ", "and a name, ", "\r\n14807\r\n", 2, kRows},
        // A value of any length.
        LongLine{"NumberWithLeadingZeros", false, "", "0", "14806, 6.30\r\n14807,204\r\n", 2,
                 kRows},
        LongLine{"ScoreWithManyDigits", false, "14806, 6.3", "0", "\r\n14807,204\r\n", 2, kRows},
        LongLine{"NanWithALongText", false, "14806, nan(", "x", ")\r\n14807,204\r\n", 2,
                 "14806,K\r\n14807,204.000\r\n"},
        // Blanks and empty lines between the number and the score: the
        // record is named, since its score is not on its line.
        LongLine{"EmptyLinesBetweenValues", false, "14806,\r\n", " \t \r\n", "6.30\r\n14807,204\r\n",
                 2, kRows, 3}),
    [](const ::testing::TestParamInfo<LongLine>& info) { return std::string(info.param.name); });

// --- Every record carries the same number ---------------------------------

// A duplicate pair line for records m and o, both 14806 with score 6.3.
std::string PairLine(int m, int o) {
  static const std::string at = ToSjis(" 行目:");
  return Right(m, 8) + at + Right(14806, 7) + "    6.300   <- - ->" + Right(o, 8) + at +
         Right(14806, 7) + "    6.300";
}

TEST(Hostile, OneNumberInEveryRecordReportsEveryPairWithSmallMemory) {
  const int n = kSameNumberRecords;
  const long pairs = static_cast<long>(n) * (n - 1) / 2;
  const std::string count = pairs > 9999 ? "****" : Right(pairs, 4);
  const long tiny = TinyRunPeak();
  Sandbox box;
  {
    std::string data;
    for (int i = 0; i < n; ++i) data += "14806,6.3\r\n";
    box.Write("data.txt", data);
  }
  box.Write("meibo.txt", "14806\r\n");
  const RunResult run = box.Run("data.txt\n\n\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LE(run.peak_rss_kb, tiny + kMemorySlackKiB)
      << "peak " << run.peak_rss_kb << " KiB, on tiny files " << tiny << " KiB";
  RecordProperty("peak_rss_kib", std::to_string(run.peak_rss_kb));

  ASSERT_TRUE(run.File("data.MATCH.csv")) << "no result file; standard error: " << run.err;
  const std::string result = *run.File("data.MATCH.csv");
  ExpectEveryLineEndsInCrLf(result);
  const std::vector<std::string_view> lines = Lines(result);
  // Header, empty line, two count lines, the pairs, empty line, closing,
  // empty line, separator, the row, empty line, title, the other records.
  ASSERT_EQ(lines.size(), 4 + 3 + pairs + 2 + 3 + 2 + (n - 1));
  EXPECT_EQ(ToUtf8(std::string(lines[5])), "  マーク番号が重複していました：" + count);
  std::size_t at = 7;
  for (int m = 1; m < n; ++m) {
    for (int o = m + 1; o <= n; ++o, ++at) {
      ASSERT_EQ(lines[at], PairLine(m, o)) << "pair " << m << ", " << o;
    }
  }
  EXPECT_EQ(lines[at + 4], "14806,6.300");
  for (at += 7; at < lines.size(); ++at) ASSERT_EQ(lines[at], "14806,  6.300");

  // The console shows the same pairs.
  const std::string block_start = PairLine(1, 2) + "\r\n";
  const std::string block_end = PairLine(n - 1, n) + "\r\n";
  const std::size_t file_start = result.find(block_start);
  const std::size_t file_end = result.find(block_end) + block_end.size();
  const std::size_t out_start = run.out.find(block_start);
  ASSERT_NE(out_start, std::string::npos);
  EXPECT_EQ(std::string_view(run.out).substr(out_start, file_end - file_start),
            std::string_view(result).substr(file_start, file_end - file_start));
  EXPECT_NE(run.out.find(ToSjis("  重複しているマーク番号がありました：" + count + "\r\n")),
            std::string::npos);
}

}  // namespace
}  // namespace kestravoln::testing
