// What the platform decides, driven through the real program: how standard
// input ends, when two names designate the same file, and the mode of a
// file the program creates. The Windows build
// (KESTRAVOLN_PLATFORM=windows) reads standard input in text mode, where a
// Ctrl-Z byte ends it, and knows files by volume and file index, with names
// that ignore case; elsewhere Ctrl-Z is an ordinary byte.
#include <sys/stat.h>
#include <unistd.h>

#include "gtest/gtest.h"
#include "tests/harness.h"

namespace kestravoln::testing {
namespace {

const char kData[] = "14806, 6.30\r\n14807,204\r\n";
const char kRoster[] = "14806\r\n14809\r\n";

struct End {
  int status;
  std::string message;  // the runtime error message; empty for none
};

void ExpectEnd(const RunResult& run, const End& end) {
  EXPECT_EQ(run.status, end.status) << run.err;
  if (end.message.empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_TRUE(run.err.ends_with("\nRuntime error: " + end.message + "\n")) << run.err;
  }
}

TEST(Platform, CtrlZOnStandardInput) {
  const struct {
    const char* what;
    std::string input;
    End windows;
    End elsewhere;
  } cases[] = {
      {"before the mark-data name", "\x1a" "data.txt\n\n\n",
       {2, "End of file"}, {2, "File '\x1a" "data.txt' does not exist"}},
      {"behind the mark-data name", "data.txt\x1a\n\n\n",
       // The name is complete at the end of input; the roster prompt meets it.
       {2, "End of file"}, {2, "File 'data.txt\x1a' does not exist"}},
      {"as the roster name", "data.txt\n\x1a\nmore\n",
       {2, "End of file"}, {0, ""}},
      {"in the line of the final wait", "data.txt\n\nabc\x1a\n",
       {2, "End of file"}, {0, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("meibo.txt", kRoster);
    const RunResult run = box.Run(c.input);
    ExpectEnd(run, TestingWindowsBuild() ? c.windows : c.elsewhere);
  }
}

TEST(Platform, TheResultFileUnderAnotherName) {
  const End already_open = {2, "File already opened in another unit"};
  const struct {
    const char* roster_name;
    End windows;
    End elsewhere;
  } cases[] = {
      {"./data.MATCH.csv", already_open, already_open},
      {"../work/data.MATCH.csv", already_open, already_open},
      {"alias.txt", already_open, already_open},  // a hard link to it
      {"DATA.match.CSV", already_open, {2, "File 'DATA.match.CSV' does not exist"}},
      {".\\data.MATCH.csv", already_open, {2, "File '.\\data.MATCH.csv' does not exist"}},
      {"meibo.txt", {0, ""}, {0, ""}},  // another file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.roster_name);
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("meibo.txt", kRoster);
    box.Write("data.MATCH.csv", "old\r\n");
    ASSERT_EQ(link(box.Path("data.MATCH.csv").c_str(), box.Path("alias.txt").c_str()), 0);
    const RunResult run = box.Run(std::string("data.txt\n") + c.roster_name + "\n\n");
    ExpectEnd(run, TestingWindowsBuild() ? c.windows : c.elsewhere);
    if (run.status == 2) {
      EXPECT_NE(run.err.find("(unit = 3, file = '')\n"), std::string::npos) << run.err;
    }
  }
}

TEST(Platform, TheResultFileTakesTheModeTheUmaskLeavesOfReadAndWriteForAll) {
  if (TestingWindowsBuild()) GTEST_SKIP() << "Windows files have no mode bits";
  for (const int mask : {022, 077, 0, 027}) {
    SCOPED_TRACE("umask 0" + std::to_string(mask / 64) + std::to_string(mask / 8 % 8) +
                 std::to_string(mask % 8));
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("meibo.txt", kRoster);
    const RunResult run = box.Run("data.txt\n\n\n", {.umask = mask});
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat st;
    ASSERT_EQ(stat(box.Path("data.MATCH.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~static_cast<unsigned>(mask))
        << std::oct << "mode 0" << (st.st_mode & 07777);
  }
}

}  // namespace
}  // namespace kestravoln::testing
