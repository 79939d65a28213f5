// File names as the teacher gives them: dragged into the console window (in
// the form each terminal puts on the line, run/given_name.h), with folders,
// typed with the input method on, or holding a NUL byte; typed bytes in,
// the console, the reports and the files compared.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "tests/harness.h"
#include "tests/transcript.h"

using namespace std::string_literals;

namespace kestravoln::testing {
namespace {

const char kData[] = "14806, 6.30\r\n14807,204\r\n14808,11.9\r\n14809,3.05";
const char kRoster[] = "14806\r\n14809\r\n14810\r\n";
// The rows of a run of kData and kRoster, as the result file holds them.
bool HoldsTheRows(const std::string& result) {
  return result.find(RowsRule() + "14806,6.300\r\n14809,3.050\r\n14810,K\r\n") !=
         std::string::npos;
}

std::optional<std::string> ReadPath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Makes the folders of `name` in the sandbox and writes the file.
void Put(const Sandbox& box, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(box.Path(name)).parent_path());
  box.Write(name, bytes);
}

// The absolute path of `name` in the sandbox as the program's system spells
// it: on the Windows build the drive Z: of wine, which holds the root.
std::string Absolute(const Sandbox& box, const std::string& name) {
  if (!TestingWindowsBuild()) return box.Path(name);
  std::string path = "Z:" + box.Path(name);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// A file:// address of `name` in the sandbox, every byte but the unreserved
// ones %-encoded.
std::string Address(const Sandbox& box, const std::string& name) {
  std::string path = TestingWindowsBuild() ? "/Z:" + box.Path(name) : box.Path(name);
  std::string address = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::string_view("-._~/:").find(c) != std::string_view::npos) {
      address += c;
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      address += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return address;
}

// `text` in `'`, a `'` in it written `'\''`, and a blank behind: as GNOME
// Terminal and Konsole put a dropped path on the line.
std::string SingleQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? "'\\''"s : std::string(1, c);
  return quoted + "' ";
}

// `text` with a `\` before each blank, as WezTerm puts a dropped path there.
std::string BlanksEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) escaped += c == ' ' ? "\\ "s : std::string(1, c);
  return escaped;
}

// The announcement of the result file as bytes: the name as it came.
std::string AnnouncementBytes(const std::string& result_name) {
  return ToSjis("\r\n          → 結果は ") + result_name + ToSjis("  に保存されます．\r\n");
}

std::string Report(int unit, const std::string& message) {
  return "(unit = " + std::to_string(unit) + ", file = '')\nRuntime error: " + message + "\n";
}

// What each terminal puts on the line for a dropped file opens that file:
// the mark data and the roster, each dragged from its folder. The result
// file lands beside the data file, named after it as it was opened; the
// folder the program runs in gets nothing.
TEST(DraggedNames, EachTerminalsFormOpensItsFile) {
  const struct {
    const char* what;
    bool windows;  // the form of a Windows terminal, else of a Linux one
    std::string folder, data, result;
    // The line the terminal puts there for the path `name`.
    std::string (*line)(const Sandbox& box, const std::string& name);
  } cases[] = {
      {"GNOME Terminal and the VTE terminals", false, "3年1組 期末", "3年1組 期末テスト.csv",
       "3年1組 期末テスト.MATCH.csv",
       [](const Sandbox& box, const std::string& name) { return SingleQuoted(Absolute(box, name)); }},
      {"a ' in the path, written '\\''", false, "it's", "o'clock.txt", "o'clock.MATCH.csv",
       [](const Sandbox& box, const std::string& name) { return SingleQuoted(Absolute(box, name)); }},
      {"Konsole, a path with nothing to quote", false, "t.yamada", "data.2015.csv",
       "data.MATCH.csv",
       [](const Sandbox& box, const std::string& name) { return Absolute(box, name) + " "; }},
      {"WezTerm, blanks escaped", false, "3年1組 期末", "期末 テスト.csv", "期末 テスト.MATCH.csv",
       [](const Sandbox& box, const std::string& name) { return BlanksEscaped(Absolute(box, name)); }},
      {"WezTerm set to Posix, in \"", false, "sub dir", "a $b.csv", "a $b.MATCH.csv",
       [](const Sandbox& box, const std::string& name) {
         std::string line = "\"";
         for (const char c : Absolute(box, name)) line += c == '$' ? "\\$"s : std::string(1, c);
         return line + "\" ";
       }},
      {"a file:// address", false, "3年1組 期末", "期末.csv", "期末.MATCH.csv",
       [](const Sandbox& box, const std::string& name) { return Address(box, name); }},
      {"the Windows console, a path with a blank", true, "sub dir", "data file.csv",
       "data file.MATCH.csv",
       [](const Sandbox& box, const std::string& name) { return "\"" + Absolute(box, name) + "\""; }},
      {"the Windows console, a path without blanks", true, "t.yamada", "data.2015.csv",
       "data.MATCH.csv",
       [](const Sandbox& box, const std::string& name) { return Absolute(box, name); }},
      {"a file:// address on Windows", true, "sub dir", "data file.csv", "data file.MATCH.csv",
       [](const Sandbox& box, const std::string& name) { return Address(box, name); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.windows != TestingWindowsBuild()) continue;
    Sandbox box;
    Put(box, c.folder + "/" + c.data, kData);
    Put(box, c.folder + "/meibo.txt", kRoster);
    const std::string input = c.line(box, c.folder + "/" + c.data) + "\r\n" +
                              c.line(box, c.folder + "/meibo.txt") + "\r\n\r\n";
    const RunResult run = box.Run(input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string result_name = Absolute(box, c.folder + "/" + c.result);
    EXPECT_NE(run.out.find(ToSjis(MarkCount(4)) + AnnouncementBytes(result_name) +
                           ToSjis(RosterPrompt() + RosterCount(3))),
              std::string::npos)
        << ToUtf8(run.out);
    const auto result = ReadPath(box.Path(c.folder + "/" + c.result));
    ASSERT_TRUE(result) << "no result file beside the data file";
    EXPECT_NE(result->find(" OUTPUT: " + result_name + "\r\n"), std::string::npos) << *result;
    EXPECT_TRUE(HoldsTheRows(*result)) << *result;
    EXPECT_TRUE(run.files.empty()) << "the program's folder gets nothing";
  }
}

// A dragged path is often longer than the 80 bytes a typed name keeps: it
// is looked for whole.
TEST(DraggedNames, APathLongerThanTheFieldOpensItsFile) {
  Sandbox box;
  const std::string folder = TestingWindowsBuild()
                                 ? "marks of the second term, class 3-1, final version"
                                 : "2024年度 3年1組 期末テスト 成績一覧 最終版";
  Put(box, folder + "/data file.csv", kData);
  Put(box, "meibo.txt", kRoster);
  const std::string data = Absolute(box, folder + "/data file.csv");
  ASSERT_GT(data.size(), 80u);
  const std::string line =
      TestingWindowsBuild() ? "\"" + data + "\"" : SingleQuoted(data);
  const RunResult run = box.Run(line + "\r\n\r\n\r\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string result_name = Absolute(box, folder + "/data file.MATCH.csv");
  EXPECT_NE(run.out.find(AnnouncementBytes(result_name)), std::string::npos) << ToUtf8(run.out);
  const auto result = ReadPath(box.Path(folder + "/data file.MATCH.csv"));
  ASSERT_TRUE(result);
  EXPECT_NE(result->find(" OUTPUT: " + result_name + "\r\n"), std::string::npos);
  EXPECT_TRUE(HoldsTheRows(*result));
}

// A dragged form whose file is not there (deleted since, or typed wrongly)
// stops the run as a missing file, under the name as typed; on Windows the
// `"` are off, since no name holds them. Nothing is created.
TEST(DraggedNames, AMissingFileIsReportedUnderTheNameAsTyped) {
  Sandbox box;
  Put(box, "sub dir/meibo.txt", kRoster);
  const std::string gone = Absolute(box, "sub dir/gone.csv");
  const std::string line = TestingWindowsBuild() ? "\"" + gone + "\"" : SingleQuoted(gone);
  const std::string shown = TestingWindowsBuild() ? gone : "'" + gone + "'";
  const RunResult run = box.Run(line + "\r\n\r\n\r\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.ends_with(Report(1, "File '" + shown + "' does not exist"))) << run.err;
  EXPECT_TRUE(run.files.empty());
  EXPECT_FALSE(ReadPath(box.Path("sub dir/gone.MATCH.csv")));
}

// A name that names a file as typed is opened as typed, whatever form it
// has; the other file stays unread.
TEST(DraggedNames, ANameThatExistsAsTypedIsOpenedAsTyped) {
  Sandbox box;
  box.Write("'x'.csv", kData);
  box.Write("x.csv", "1,1\r\n");
  box.Write("meibo.txt", kRoster);
  const RunResult run = box.Run("'x'.csv\r\n\r\n\r\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(AnnouncementBytes("'x'.MATCH.csv")), std::string::npos);
  ASSERT_TRUE(run.File("'x'.MATCH.csv"));
  EXPECT_TRUE(HoldsTheRows(*run.File("'x'.MATCH.csv")));
  EXPECT_FALSE(run.File("x.MATCH.csv"));
}

// With folders, the result file lands beside the data file, whatever dots
// the folders hold; a last part without a dot is a name without a dot.
TEST(FolderNames, TheResultFileLandsBesideTheDataFile) {
  const struct {
    std::string typed, shown;  // the name typed, the result's name shown
    std::string data, result;  // the two files in the sandbox
    bool windows_only = false;
  } cases[] = {
      {"t.yamada/data.csv", "t.yamada/data.MATCH.csv", "t.yamada/data.csv",
       "t.yamada/data.MATCH.csv"},
      {"exam.new/marks.2015.csv", "exam.new/marks.MATCH.csv", "exam.new/marks.2015.csv",
       "exam.new/marks.MATCH.csv"},
      {"exam.new\\marks.txt", "exam.new\\marks.MATCH.csv", "exam.new/marks.txt",
       "exam.new/marks.MATCH.csv", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    if (c.windows_only && !TestingWindowsBuild()) continue;
    Sandbox box;
    Put(box, c.data, kData);
    box.Write("meibo.txt", kRoster);
    const RunResult run = box.Run(c.typed + "\r\n\r\n\r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(AnnouncementBytes(c.shown)), std::string::npos) << ToUtf8(run.out);
    const auto result = ReadPath(box.Path(c.result));
    ASSERT_TRUE(result) << "no " << c.result;
    EXPECT_NE(result->find(" OUTPUT: " + c.shown + "\r\n"), std::string::npos);
    EXPECT_TRUE(HoldsTheRows(*result));
    EXPECT_EQ(run.files.size(), 1u) << "only meibo.txt in the program's folder";
  }
}

// The same "no dot" stop for a last part without a dot as for a name
// without one, however many dots its folders hold.
TEST(FolderNames, ALastPartWithoutADotStops) {
  Sandbox box;
  Put(box, "t.yamada/data", kData);
  const RunResult run = box.Run("t.yamada/data\r\n\r\n");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ToUtf8(run.out), Opening() + NoDotLines());
  EXPECT_TRUE(run.files.empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(box.Path("t.yamada")),
                          std::filesystem::directory_iterator()),
            1);
}

// The input method left on: a full-width point or full stop where the dot
// should be gets one more line in the stop, which is otherwise the same.
TEST(FullWidthDot, GetsItsLineInTheStop) {
  const std::string line =
      " Oh No> ドットが全角になっています。日本語入力をオフにして\".\"を打ってください．\r\n";
  for (const std::string typed : {"data．txt", "data。txt", "3年2組データ．csv"}) {
    SCOPED_TRACE(typed);
    Sandbox box;
    box.Write("data.txt", kData);
    const RunResult run = box.Run(ToSjis(typed) + "\r\nanything\r\n");
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ToUtf8(run.out), Opening() + NoDotLines() + line);
    EXPECT_EQ(run.files.size(), 1u) << "nothing is created";
  }
}

// A NUL byte in a name (Ctrl+Space or Ctrl+@ on a terminal, or a pipe)
// names no file: the run stops as for a missing file, and every file keeps
// its bytes; the system never sees the name, which it would cut at the NUL.
TEST(NulInName, NamesNoFileAndNothingIsWritten) {
  {
    SCOPED_TRACE("the mark data");
    Sandbox box;
    box.Write("marks", kData);
    box.Write("meibo.txt", kRoster);
    const RunResult run = box.Run("marks\0.txt\r\n\r\n\r\n"s);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.ends_with(Report(1, "File 'marks\0.txt' does not exist"s))) << run.err;
    EXPECT_EQ(ToUtf8(run.out), Opening());
    EXPECT_EQ(run.files, (std::map<std::string, std::string>{{"marks", kData},
                                                             {"meibo.txt", kRoster}}));
  }
  {
    SCOPED_TRACE("the roster");
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("meibo", kRoster);
    const RunResult run = box.Run("data.txt\r\nmeibo\0.txt\r\n\r\n"s);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.ends_with(Report(3, "File 'meibo\0.txt' does not exist"s))) << run.err;
    EXPECT_EQ(*run.File("meibo"), kRoster);
    EXPECT_EQ(*run.File("data.txt"), kData);
    ASSERT_TRUE(run.File("data.MATCH.csv"));
    EXPECT_EQ(run.File("data.MATCH.csv")->find("14806,"), std::string::npos) << "no rows";
  }
}

}  // namespace
}  // namespace kestravoln::testing
