// Whole runs of the program in this process, on the twin of the system in
// memory (system/memory_system.h): the order of console and file effects,
// refusals at every point and memory refused at every request. What only
// the real system can show (pipes, limits, mounts, permissions, terminals)
// stays with the end-to-end tests.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "process/run_end.h"
#include "run/run_sequence.h"
#include "base/shift_jis.h"
#include "system/memory_system.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

constexpr std::string_view kMarks = "14806, 6.30\r\n14807,204\r\n14808,11.9\r\n14806,5\r\n99999,1\r\n";
constexpr std::string_view kRoster = "14806\r\n14807\r\n14808\r\n14809\r\n";
constexpr std::string_view kResult = "data.MATCH.csv";

// A machine with the mark data and the roster, and the answers typed for a
// whole run: the data's name, Enter for the roster, Enter at the end.
MemorySystem Machine(std::string_view marks = kMarks) {
  MemorySystem twin;
  twin.files["data.txt"] = std::string(marks);
  twin.files["meibo.txt"] = std::string(kRoster);
  twin.input = "data.txt\r\n\r\n\r\n";
  twin.time.tm_year = 126;
  twin.time.tm_mday = 1;
  return twin;
}

int RunOn(MemorySystem& twin) { return RunProgram(&RunSequence, twin); }

// The system's own words for exhausted memory ("Cannot allocate memory" in
// glibc) come first.
std::string MemoryReport() {
  return std::string(texts::kOperatingSystemError) + std::string(OutOfMemoryDescription()) + "\n" +
         std::string(texts::kMemoryAllocationFailed) + "\n";
}

// Whether the calls `wanted` occur in `log` in this order.
bool InOrder(const std::vector<std::string>& log, std::vector<std::string> wanted) {
  auto at = log.begin();
  for (const std::string& call : wanted) {
    at = std::find(at, log.end(), call);
    if (at == log.end()) return false;
    ++at;
  }
  return true;
}

std::string Log(const MemorySystem& twin) {
  std::string text;
  for (const std::string& line : twin.log) text += line + "\n";
  return text;
}

// The four header lines of the result file.
std::size_t HeaderLength(const std::string& result) {
  std::size_t at = 0;
  for (int line = 0; line < 4; ++line) at = result.find("\r\n", at) + 2;
  return at;
}

// The whole run's effects in order: the mark data is read and closed
// before the result file is made, the roster after the announcement, and
// the result file is written out at its close, before the closing text.
TEST(TwinRun, TheDialogueAndTheOrderOfItsEffects) {
  MemorySystem twin = Machine();
  EXPECT_EQ(RunOn(twin), kExitNormal);
  EXPECT_EQ(twin.error, "");
  EXPECT_TRUE(InOrder(twin.log, {"prepare console", "read stdin 14", "open data.txt rw",
                                 "close data.txt", "open data.MATCH.csv rw", "open meibo.txt rw",
                                 "close meibo.txt", "close data.MATCH.csv"}))
      << Log(twin);
  // Nothing is left open, and the console's texts came one record per
  // write, the result file's in one write at its close.
  EXPECT_TRUE(twin.OpenNames().empty());
  const auto result_writes = std::count_if(twin.log.begin(), twin.log.end(), [](const std::string& l) {
    return l.starts_with("write data.MATCH.csv");
  });
  EXPECT_EQ(result_writes, 1) << Log(twin);
  const std::string& result = twin.files.at(std::string(kResult));
  EXPECT_TRUE(result.starts_with(" KESTRAVOLN [ 151126 ]\r\n DATE  : ")) << result;
  EXPECT_NE(result.find(" OUTPUT: data.MATCH.csv\r\n"), std::string::npos);
  EXPECT_TRUE(twin.output.ends_with("\r\n"));
  EXPECT_NE(twin.output.find(std::string_view(texts::kStdoutName).empty() ? "" : "data.MATCH.csv"),
            std::string::npos);
  // A second run in the same process starts from empty tables and gives
  // the same bytes.
  MemorySystem again = Machine();
  EXPECT_EQ(RunOn(again), kExitNormal);
  EXPECT_EQ(again.output, twin.output);
  EXPECT_EQ(again.files, twin.files);
}

// The date line holds the twin's time, as the date slot's 30 bytes; a
// machine that cannot tell the time leaves the slot blank.
TEST(TwinRun, TheDateLineHoldsTheTimeOrBlanks) {
  for (const bool known : {true, false}) {
    SCOPED_TRACE(known ? "time known" : "time unknown");
    MemorySystem twin = Machine();
    twin.time_known = known;
    twin.time.tm_mon = 11;
    twin.time.tm_mday = 16;
    twin.time.tm_hour = 10;
    twin.time.tm_min = 15;
    twin.time.tm_sec = 30;
    ASSERT_EQ(RunOn(twin), kExitNormal);
    const std::string& result = twin.files.at(std::string(kResult));
    const std::size_t line = result.find("\r\n") + 2;
    const std::string date = result.substr(line, result.find("\r\n", line) - line);
    ASSERT_EQ(date.size(), 39u) << date;
    EXPECT_TRUE(date.starts_with(" DATE  : ")) << date;
    if (known) {
      EXPECT_NE(date.find("10:15:30"), std::string::npos) << date;
    } else {
      EXPECT_EQ(date, " DATE  : " + std::string(30, ' '));
    }
  }
}

// When standard output and standard error are the same file, the runtime
// error report comes before the console bytes that completing the files
// writes out (standard output on a file is held in a block).
TEST(TwinRun, TheReportComesBeforeTheConsoleBytesHeldForTheFile) {
  MemorySystem twin = Machine();
  twin.files.erase("meibo.txt");
  twin.output_is_file = true;
  twin.error_to_output = true;
  EXPECT_EQ(RunOn(twin), kExitRuntimeError);
  const std::string report =
      "At line 63 of file run/loading.cc (unit = 3, file = '')\n"
      "Runtime error: File 'meibo.txt' does not exist\n";
  ASSERT_TRUE(twin.output.starts_with(report)) << twin.output;
  // Behind it, the console's texts, from the banner on.
  EXPECT_GT(twin.output.size(), report.size() + 100);
  EXPECT_TRUE(InOrder(twin.log, {"write stderr 56", "write stderr 47", "write stdout " +
                                     std::to_string(twin.output.size() - report.size())}))
      << Log(twin);
}

// Standard output that refuses every write, a pipe whose reader has gone or
// a regular file (its bytes held in blocks, the console's lines of a hundred
// duplicate pairs filling several): the run goes on to its normal end with
// the same files and nothing on standard error.
TEST(TwinRun, RefusedStandardOutputDoesNotChangeTheRun) {
  std::string marks;
  for (int i = 0; i < 120; ++i) marks += "14806," + std::to_string(i % 10) + "\r\n";
  MemorySystem whole = Machine(marks);
  ASSERT_EQ(RunOn(whole), kExitNormal);
  ASSERT_GT(whole.output.size(), 2 * 64 * 1024);
  for (const bool regular_file : {false, true}) {
    SCOPED_TRACE(regular_file ? "a regular file" : "a pipe");
    MemorySystem twin = Machine(marks);
    twin.output_is_file = regular_file;
    twin.output_refused = true;
    EXPECT_EQ(RunOn(twin), kExitNormal);
    EXPECT_EQ(twin.error, "");
    EXPECT_EQ(twin.output, "");
    EXPECT_EQ(twin.files, whole.files);
  }
}

// A disk that refuses the result file's bytes at every point: the run ends
// with the runtime error report of the result file, whatever fitted stays
// in it, and the other files are complete.
TEST(TwinRun, ADiskThatFillsAtEveryPoint) {
  MemorySystem whole = Machine();
  ASSERT_EQ(RunOn(whole), kExitNormal);
  const std::string full = whole.files.at(std::string(kResult));
  for (std::size_t space = 0; space <= full.size(); ++space) {
    SCOPED_TRACE("space " + std::to_string(space));
    MemorySystem twin = Machine();
    twin.space = static_cast<std::int64_t>(space);
    const int status = RunOn(twin);
    EXPECT_EQ(twin.files.at(std::string(kResult)), full.substr(0, space));
    EXPECT_TRUE(twin.OpenNames().empty());
    if (space == full.size()) {
      EXPECT_EQ(status, kExitNormal);
      EXPECT_EQ(twin.output, whole.output);
      continue;
    }
    EXPECT_EQ(status, kExitRuntimeError);
    // Held in one block, the bytes meet the disk when the file is closed.
    EXPECT_EQ(twin.error,
              "At line 100 of file run/run_sequence.cc (unit = 2, file = 'data.MATCH.csv')\n"
              "Runtime error: No space left on device\n");
    // The run stopped there: the closing text never came.
    EXPECT_TRUE(whole.output.starts_with(twin.output));
    EXPECT_LT(twin.output.size(), whole.output.size());
  }
}

// Many duplicate pairs: the result file's block fills while they are
// written, and a disk full at a block's end stops the run at the pair's
// statement in the duplicate report. The pairs go to the console and to the
// file a line to each in turn, the console first: the console shows the
// pair whose file line met the full disk, and nothing after it.
TEST(TwinRun, ADiskThatFillsBetweenDuplicatePairs) {
  std::string marks;
  for (int i = 0; i < 120; ++i) marks += "14806," + std::to_string(i % 10) + "\r\n";
  MemorySystem whole = Machine(marks);
  ASSERT_EQ(RunOn(whole), kExitNormal);
  const std::size_t block = 64 * 1024;
  const std::string& full = whole.files.at(std::string(kResult));
  ASSERT_GT(full.size(), 2 * block);
  // The first pair line, in the file and on the console.
  const std::string first_pair = full.substr(full.find("\r\n       1") + 2, 72);
  const std::size_t file_pairs = full.find(first_pair);
  const std::size_t console_pairs = whole.output.find(first_pair);
  ASSERT_NE(console_pairs, std::string::npos);
  for (const std::size_t space : {std::size_t{0}, block - 1, block, block + 1, 2 * block - 1}) {
    SCOPED_TRACE("space " + std::to_string(space));
    MemorySystem twin = Machine(marks);
    twin.space = static_cast<std::int64_t>(space);
    EXPECT_EQ(RunOn(twin), kExitRuntimeError);
    const std::size_t kept = space < block ? 0 : space < 2 * block ? block : 2 * block;
    EXPECT_EQ(twin.files.at(std::string(kResult)),
              whole.files.at(std::string(kResult)).substr(0, std::min(space, kept + space % block)));
    EXPECT_TRUE(twin.error.find(" of file matching/duplicates.cc (unit = 2, file = 'data.MATCH.csv')\n"
                                "Runtime error: No space left on device\n") != std::string::npos)
        << twin.error;
    EXPECT_TRUE(twin.OpenNames().empty());
    // The refused write took the block up to the pair that did not fit it
    // (or up to that pair's line end): the bytes of the file's writes before
    // it and its own end there.
    std::size_t end = 0;
    for (const std::string& call : twin.log) {
      if (call.starts_with("write data.MATCH.csv ")) end += std::stoul(call.substr(21));
    }
    ASSERT_GT(end, file_pairs);
    const auto refused_pair =
        std::count(full.begin() + static_cast<std::ptrdiff_t>(file_pairs),
                   full.begin() + static_cast<std::ptrdiff_t>(end), '\n') + 1;
    EXPECT_EQ(twin.output, whole.output.substr(0, console_pairs + refused_pair * 72))
        << "the refused pair: " << refused_pair;
  }
}

// Memory refused at each request of a whole run, one after another: every
// refusal ends in the memory report with status 1, the files that were
// open are completed (a result file holds whole lines of the complete
// run's, its header at least once the roster was asked for), and nothing
// stays open. The run's last request ends the sweep.
TEST(TwinRun, MemoryRefusedAtEachRequest) {
  MemorySystem whole = Machine();
  ASSERT_EQ(RunOn(whole), kExitNormal);
  const std::string full = whole.files.at(std::string(kResult));
  const std::string roster_prompt_shown = "close data.MATCH.csv";
  long n = 1;
  for (;; ++n) {
    MemorySystem twin = Machine();
    memory_requests::RefuseAt(n);
    const int status = RunOn(twin);
    const bool refused = memory_requests::Refused();
    memory_requests::RefuseAt(0);
    if (!refused) {
      EXPECT_EQ(status, kExitNormal);
      EXPECT_EQ(twin.files, whole.files);
      break;
    }
    SCOPED_TRACE("request " + std::to_string(n));
    ASSERT_EQ(status, kExitNoMemory) << twin.error;
    EXPECT_EQ(twin.error, MemoryReport());
    EXPECT_TRUE(twin.OpenNames().empty()) << Log(twin);
    const auto result = twin.files.find(std::string(kResult));
    if (result == twin.files.end()) continue;
    EXPECT_TRUE(full.starts_with(result->second)) << result->second;
    EXPECT_TRUE(result->second.empty() || result->second.ends_with("\r\n"));
    const bool roster_asked = twin.log.end() != std::find(twin.log.begin(), twin.log.end(),
                                                          "open meibo.txt rw");
    if (roster_asked) {
      EXPECT_GE(result->second.size(), HeaderLength(full)) << result->second;
    }
  }
  EXPECT_GT(n, 10);  // the sweep went through the run
}

// Memory refused while a file is being closed is reported, not swallowed.
// A roster with more records than the table takes stops the run while the
// result file holds its header in its block, on a disk that takes nothing:
// completing the files meets the refused write, and the failure it makes
// asks for memory. Every refused request of that run, the ones inside the
// close included, ends in the memory report with status 1; the roster is
// closed all the same and nothing stays open.
TEST(TwinRun, MemoryRefusedWhileAFileIsClosedIsReported) {
  std::string roster;
  for (int i = 1; i <= 2000; ++i) roster += std::to_string(10000 + i) + "\r\n";
  const auto machine = [&roster] {
    MemorySystem twin = Machine();
    twin.files["meibo.txt"] = roster;
    twin.space = 0;
    return twin;
  };
  MemorySystem whole = machine();
  ASSERT_EQ(RunOn(whole), kExitRuntimeError);
  ASSERT_EQ(whole.error,
            "At line 33 of file run/loading.cc (unit = 2, file = 'data.MATCH.csv')\n"
            "Runtime error: No space left on device\n");
  int refused_in_the_close = 0;
  for (long n = 1;; ++n) {
    MemorySystem twin = machine();
    memory_requests::RefuseAt(n, &twin.log);
    const int status = RunOn(twin);
    const bool refused = memory_requests::Refused();
    memory_requests::RefuseAt(0);
    if (!refused) {
      EXPECT_EQ(status, kExitRuntimeError);
      break;
    }
    SCOPED_TRACE("request " + std::to_string(n) + "\n" + Log(twin));
    EXPECT_EQ(status, kExitNoMemory);
    EXPECT_EQ(twin.error, MemoryReport());
    EXPECT_TRUE(twin.OpenNames().empty());
    if (InOrder(twin.log, {"close data.MATCH.csv", "memory refused", "close meibo.txt"})) {
      ++refused_in_the_close;
    }
  }
  // The sweep met the refusal inside the close of the result file.
  EXPECT_GE(refused_in_the_close, 1);
}

// A terminal that shows UTF-8, a name typed on it in UTF-8: the program's
// texts come as UTF-8, the name as typed opens the file, and the result
// file names it in Shift_JIS.
TEST(TwinRun, AUtf8Terminal) {
  MemorySystem twin = Machine();
  twin.files["\xe5\x90\x8d.txt"] = twin.files["data.txt"];  // 名.txt
  twin.input = "\xe5\x90\x8d.txt\r\n\r\n\r\n";
  twin.utf8_terminal = true;
  EXPECT_EQ(RunOn(twin), kExitNormal);
  EXPECT_NE(twin.output.find("マークシートデータファイル名 > "), std::string::npos);
  EXPECT_EQ(twin.output.find(texts::kStdoutName.empty() ? "\x83\x7d" : "\x83\x7d\x81\x5b"),
            std::string::npos);  // no Shift_JIS of マー left
  EXPECT_NE(twin.output.find("\xe5\x90\x8d.MATCH.csv"), std::string::npos);
  const std::string& result = twin.files.at("\xe5\x90\x8d.MATCH.csv");
  EXPECT_NE(result.find(" OUTPUT: \x96\xbc.MATCH.csv\r\n"), std::string::npos) << result;
}

// A name typed on a console whose input code page is 932: it opens in that
// code page, the texts stay Shift_JIS, and the result file names it as
// typed. A console in code page 65001 sends UTF-8, which the result file
// gets in Shift_JIS.
TEST(TwinRun, ANameTypedInACodePage) {
  const struct {
    unsigned code_page;
    std::string typed;
    std::string in_file;
  } cases[] = {
      {932, "\x96\xbc.txt", "\x96\xbc.MATCH.csv"},
      {65001, "\xe5\x90\x8d.txt", "\x96\xbc.MATCH.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    MemorySystem twin = Machine();
    twin.files[c.typed] = twin.files["data.txt"];
    twin.input = c.typed + "\r\n\r\n\r\n";
    twin.typed_code_page = c.code_page;
    EXPECT_EQ(RunOn(twin), kExitNormal);
    const std::string cp = " cp" + std::to_string(c.code_page);
    const std::string result_name = c.typed.substr(0, c.typed.size() - 3) + "MATCH.csv";
    EXPECT_TRUE(InOrder(twin.log, {"open " + c.typed + " rw" + cp, "open " + result_name + " rw" + cp,
                                   "open meibo.txt rw" + cp}))
        << Log(twin);
    EXPECT_NE(twin.output.find(std::string(texts::kMarkDataPrompt.substr(4, 10))), std::string::npos);
    EXPECT_NE(twin.files.at(result_name).find(" OUTPUT: " + c.in_file + "\r\n"), std::string::npos);
  }
}

// The name typed with the input method on: a full-width dot where the dot
// should be, in the last part of the name, gets a third line in the stop,
// found in the encoding the name came in (UTF-8 from a terminal that shows
// it or a console in code page 65001, else Shift_JIS). The stop is the same
// otherwise: nothing opened, one more line read, status 3.
TEST(TwinRun, AFullWidthDotGetsItsLine) {
  const std::string second = " Oh No> MS-DOSのようにドット\".\"を含む名前に変更してください．\r\n";
  const std::string third =
      " Oh No> ドットが全角になっています。日本語入力をオフにして\".\"を打ってください．\r\n";
  const struct {
    std::string typed;
    bool utf8_terminal;
    unsigned code_page;
    bool line;
  } cases[] = {
      {"data\x81\x44txt", false, 0, true},               // ．
      {"data\x81\x42txt", false, 0, true},               // 。
      {"t.yamada/data\x81\x44txt", false, 0, true},      // the dot of a folder
      {"data\xef\xbc\x8etxt", true, 0, true},            // ． on a UTF-8 terminal
      {"data\xe3\x80\x82txt", true, 0, true},            // 。
      {"data\xe3\x80\x82txt", false, 65001, true},       // a console in code page 65001
      {"data", false, 0, false},
      {"data\x81\x44txt", true, 0, false},                // Shift_JIS is no UTF-8
      {"data\xef\xbc\x8etxt", false, 0, false},          // nor the other way round
      {"data\x81\x44txt/data", false, 0, false},         // not in the last part
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    MemorySystem twin = Machine();
    twin.input = c.typed + "\r\nanything\r\n";
    twin.utf8_terminal = c.utf8_terminal;
    twin.typed_code_page = c.code_page;
    EXPECT_EQ(RunOn(twin), kExitIncomplete);
    const bool utf8 = c.utf8_terminal;
    const std::string ending = (utf8 ? second : ShiftJisOfUtf8(second)) +
                               (c.line ? (utf8 ? third : ShiftJisOfUtf8(third)) : "");
    EXPECT_TRUE(twin.output.ends_with(ending)) << twin.output;
    EXPECT_TRUE(twin.OpenNames().empty());
    EXPECT_EQ(twin.files.size(), 2u) << "nothing is created";
  }
}

// One run after another in one process, the second on data whose values
// the file leaves null: the tables of the run are not cleared when it
// starts, and each slot the second run reads into by the general path
// starts from number 0 and no score, not from what the first run left in
// it. A blank score gives K; a line of only a comma is roster number 0.
TEST(TwinRun, ARunAfterAnotherStartsItsSlotsAfresh) {
  MemorySystem first = Machine();
  ASSERT_EQ(RunOn(first), kExitNormal);
  MemorySystem second = Machine("14806,,\r\n14807, 6.5\r\n");
  second.files["meibo.txt"] = "14806\r\n,\r\n14807\r\n";
  RunOn(second);
  const std::string& result = second.files.at(std::string(kResult));
  EXPECT_NE(result.find("\r\n14806,K\r\n    0,K\r\n14807,6.500\r\n"), std::string::npos)
      << result;
}

}  // namespace
}  // namespace kestravoln
