#include "streams/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "gtest/gtest.h"

using namespace std::string_literals;

namespace kestravoln {
namespace {

// A scratch folder for files; removed with its contents.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/kestravoln-streams-XXXXXX";
    dir_ = mkdtemp(name);
  }
  ~ScratchDir() {
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }
  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Path(const std::string& name) {
    files_.push_back(dir_ + "/" + name);
    return files_.back();
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

// Connects the console input to `typed`.
void TypeIn(ScratchDir& dir, const std::string& typed) {
  const int fd = open(dir.Put("stdin", typed).c_str(), O_RDONLY);
  ConnectConsoleTo(RealSystem(), fd, open("/dev/null", O_WRONLY));
}

std::string Field(const std::string& start) {
  return start + std::string(kNameFieldLength - start.size(), ' ');
}

std::string FailureOf(auto operation) {
  try {
    operation();
  } catch (const RuntimeFailure& failure) {
    return std::to_string(failure.unit()) + " '" + failure.name() + "' " + failure.message();
  }
  return "no failure";
}

TEST(ReadLine, TakesOneLineIntoTheField) {
  const std::string eighty(80, 'e');
  const struct {
    std::string typed;
    std::vector<std::string> fields;  // one read each, then end of input
  } cases[] = {
      {"data.txt\r\nnext\n", {Field("data.txt"), Field("next")}},
      {"data.txt\nnext\n", {Field("data.txt"), Field("next")}},
      {"data.txt\rnext\n", {Field("data.txt"), Field("next")}},
      {"data.txt\r", {Field("data.txt")}},
      {"data.txt", {Field("data.txt")}},
      {"\n\n", {Field(""), Field("")}},
      {eighty + "\r\nnext\n", {eighty, Field("next")}},
      {eighty + "0123456789\rstill the same line\nnext\n", {eighty, Field("next")}},
      {eighty + "tail", {eighty}},
      {" a,\tb\x82\xa0\0c\n"s, {Field(" a,\tb\x82\xa0\0c"s)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchDir dir;
    TypeIn(dir, c.typed);
    NameField field;
    for (const std::string& expected : c.fields) {
      ReadLine(field);
      EXPECT_EQ(std::string(field.view()), expected);
    }
    EXPECT_EQ(FailureOf([&] { ReadLine(field); }), "5 'stdin' End of file");
  }
}

TEST(ReadLine, ALineEndedByCrDoesNotWaitForTheNextByte) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ConnectConsoleTo(RealSystem(), fds[0], open("/dev/null", O_WRONLY));
  ASSERT_EQ(write(fds[1], "data.txt\r", 9), 9);
  NameField field;
  ReadLine(field);  // returns while the writer is still there, silent
  EXPECT_EQ(std::string(field.view()), Field("data.txt"));
  // The LF that follows later still belongs to that line end.
  ASSERT_EQ(write(fds[1], "\nlist.txt\r\n\n", 13), 13);
  close(fds[1]);
  ReadLine(field);
  EXPECT_EQ(std::string(field.view()), Field("list.txt"));
  SkipLine();
  EXPECT_EQ(FailureOf([] { SkipLine(); }), "5 'stdin' End of file");
  close(fds[0]);
}

TEST(SkipLine, ConsumesUpToTheNextLineFeed) {
  ScratchDir dir;
  TypeIn(dir, "\nab\rcd\r\nkept\n");
  SkipLine();
  SkipLine();  // a CR does not end the line here
  NameField field;
  ReadLine(field);
  EXPECT_EQ(std::string(field.view()), Field("kept"));

  TypeIn(dir, "abc");
  EXPECT_EQ(FailureOf([] { SkipLine(); }), "5 'stdin' End of file");
}

TEST(OpenStream, FailuresCarryTheirMessages) {
  ScratchDir dir;
  const std::string file = dir.Put("x.txt", "1\n");
  const std::string folder = dir.Path("sub");
  mkdir(folder.c_str(), 0755);
  ConnectConsole(RealSystem());
  const std::string missing = dir.Path("none.txt");
  EXPECT_EQ(FailureOf([&] { OpenStream(kRosterUnit, missing + "   ", OpenStatus::kOld); }),
            "3 '' File '" + missing + "' does not exist");
  EXPECT_EQ(FailureOf([&] { OpenStream(kRosterUnit, folder, OpenStatus::kOld); }),
            "3 '' '" + folder + "' is a directory");
  EXPECT_EQ(FailureOf([&] {
              OpenStream(kResultUnit, dir.Path("no/such.csv"), OpenStatus::kUnknown);
            }),
            "2 '' File '" + dir.Path("no/such.csv") + "' does not exist");
  // The same file under another name is refused while it is connected.
  OpenStream(kResultUnit, file, OpenStatus::kUnknown);
  const std::string other_name = file.substr(0, file.rfind('/')) + "/./x.txt";
  EXPECT_EQ(FailureOf([&] { OpenStream(kRosterUnit, other_name, OpenStatus::kOld); }),
            "3 '' File already opened in another unit");
  CloseStream(kResultUnit);
  OpenStream(kRosterUnit, other_name, OpenStatus::kOld);
  CloseStream(kRosterUnit);
}

TEST(OpenStream, TrailingBlanksAreNotPartOfTheName) {
  ScratchDir dir;
  const std::string file = dir.Put("x.txt", "12\n");
  ConnectConsole(RealSystem());
  OpenStream(kMarkDataUnit, file + std::string(20, ' '), OpenStatus::kOld);
  ByteInput* input = InputOf(kMarkDataUnit);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->Next(), '1');
  CloseStream(kMarkDataUnit);
}

TEST(FileOutput, AnOldFileIsCutBehindTheFirstStatement) {
  ScratchDir dir;
  const std::string file = dir.Put("r.csv", std::string(10000, 'o'));
  ConnectConsole(RealSystem());
  OpenStream(kResultUnit, file, OpenStatus::kUnknown);
  WriteRecord(kResultUnit, "first");
  EXPECT_EQ(ScratchDir::Read(file).size(), 10000u) << "cut only at the statement's end";
  EndOutputStatement(kResultUnit);
  EXPECT_EQ(ScratchDir::Read(file), "first\r\n");
  HoldRecord(kResultUnit, "held");
  EndOutputStatement(kResultUnit);
  CloseStream(kResultUnit);
  EXPECT_EQ(ScratchDir::Read(file), "first\r\nheld");
}

TEST(FileOutput, ManyRecordsReachTheFileInOrder) {
  ScratchDir dir;
  const std::string file = dir.Path("big.csv");
  ConnectConsole(RealSystem());
  OpenStream(kResultUnit, file, OpenStatus::kUnknown);
  std::string expected;
  const std::string wide(70000, 'w');  // wider than a block
  for (int i = 0; i < 20000; ++i) {
    const std::string record = i == 5000 ? wide : std::to_string(i);
    WriteRecord(kResultUnit, record);
    EndOutputStatement(kResultUnit);
    expected += record + "\r\n";
  }
  CloseStream(kResultUnit);
  EXPECT_EQ(ScratchDir::Read(file), expected);
}

// Found by the run fuzzer: an empty record or held line whose bytes have no
// storage behind them (a null pointer with length 0) must not be copied.
TEST(FileOutput, EmptyPiecesWithoutStorage) {
  ScratchDir dir;
  const std::string file = dir.Path("empty.csv");
  ConnectConsole(RealSystem());
  OpenStream(kResultUnit, file, OpenStatus::kUnknown);
  WriteRecord(kResultUnit, std::string_view());
  HoldRecord(kResultUnit, std::string_view());
  WriteRecord(kResultUnit, "after");
  CloseStream(kResultUnit);
  EXPECT_EQ(ScratchDir::Read(file), "\r\nafter\r\n");
}

TEST(FileOutput, ADiskThatRefusesTheBytesEndsTheRun) {
  ConnectConsole(RealSystem());
  OpenStream(kResultUnit, "/dev/full", OpenStatus::kUnknown);
  EXPECT_EQ(FailureOf([] { WriteRecord(kResultUnit, "x"); }),
            "2 '/dev/full' No space left on device");
  CloseStream(kResultUnit);
}

TEST(CloseAllStreams, ClosesEveryFileAndReportsTheFirstRefusal) {
  ScratchDir dir;
  const std::string file = dir.Path("r.csv");
  ConnectConsole(RealSystem());
  OpenStream(kResultUnit, file, OpenStatus::kUnknown);
  WriteRecord(kResultUnit, "kept");
  EXPECT_FALSE(CloseAllStreams().has_value());
  EXPECT_EQ(ScratchDir::Read(file), "kept\r\n");
  EXPECT_EQ(InputOf(kResultUnit), nullptr);
}

}  // namespace
}  // namespace kestravoln
