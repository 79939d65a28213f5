#include "streams/streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "gtest/gtest.h"
#include "system/memory_system.h"

using namespace std::string_literals;

namespace kestravoln {
namespace {

// Standard input of `twin` is `typed`, and the console is connected to it.
void TypeIn(MemorySystem& twin, const std::string& typed) {
  twin.input = typed;
  ConnectConsole(twin);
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
    MemorySystem twin;
    TypeIn(twin, c.typed);
    NameField field;
    for (const std::string& expected : c.fields) {
      ReadLine(field);
      EXPECT_EQ(std::string(field.view()), expected);
    }
    EXPECT_EQ(FailureOf([&] { ReadLine(field); }), "5 'stdin' End of file");
  }
}

// The typed line whole beside the field: the rest of a long line too, up
// to its LF, but for the CR of its line end; as far as kLongestTypedLine.
TEST(ReadLine, KeepsTheWholeLine) {
  const std::string eighty(80, 'e');
  const std::string too_long(kLongestTypedLine + 100, 'x');
  const struct {
    std::string typed;
    std::vector<std::string> lines;  // one read each, then end of input
  } cases[] = {
      {"data.txt\r\nnext\n", {"data.txt", "next"}},
      {" a b \n\n", {" a b ", ""}},
      {eighty + "\r\nnext\n", {eighty, "next"}},
      {eighty + "tail\r\nnext\n", {eighty + "tail", "next"}},
      {eighty + "0123\rstill the same line\nnext\n",
       {eighty + "0123\rstill the same line", "next"}},
      {eighty + "tail\r", {eighty + "tail"}},
      {eighty + "tail\r\r\n", {eighty + "tail\r"}},
      {too_long + "\nnext\n", {too_long.substr(0, kLongestTypedLine), "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 100));
    MemorySystem twin;
    TypeIn(twin, c.typed);
    NameField field;
    static TypedLine whole;
    for (const std::string& expected : c.lines) {
      ReadLine(field, whole);
      EXPECT_EQ(std::string(whole.view()), expected);
      EXPECT_EQ(std::string(field.view()), Field(expected.substr(0, 80)));
    }
    EXPECT_EQ(FailureOf([&] { ReadLine(field, whole); }), "5 'stdin' End of file");
  }
}

// Typed input that arrives a piece at a time, as from a terminal or a pipe:
// a line ended by CR is taken without a read for the byte behind it (on a
// pipe that read would wait for the next line), and the LF that comes with
// the next piece still belongs to that line end.
TEST(ReadLine, ALineEndedByCrDoesNotWaitForTheNextByte) {
  MemorySystem twin;
  twin.input_piece = 9;
  TypeIn(twin, "data.txt\r\nlist.txt\r\n\n");
  NameField field;
  ReadLine(field);
  EXPECT_EQ(std::string(field.view()), Field("data.txt"));
  EXPECT_EQ(twin.log, std::vector<std::string>{"read stdin 9"});
  ReadLine(field);
  EXPECT_EQ(std::string(field.view()), Field("list.txt"));
  SkipLine();
  EXPECT_EQ(FailureOf([] { SkipLine(); }), "5 'stdin' End of file");
}

TEST(SkipLine, ConsumesUpToTheNextLineFeed) {
  MemorySystem twin;
  TypeIn(twin, "\nab\rcd\r\nkept\n");
  SkipLine();
  SkipLine();  // a CR does not end the line here
  NameField field;
  ReadLine(field);
  EXPECT_EQ(std::string(field.view()), Field("kept"));

  TypeIn(twin, "abc");
  EXPECT_EQ(FailureOf([] { SkipLine(); }), "5 'stdin' End of file");
}

// Each refusal of an open carries its message, and the name as shown
// (trailing blanks removed).
TEST(OpenStream, RefusalsCarryTheirMessages) {
  MemorySystem twin;
  twin.files["x.txt"] = "1\n";
  twin.directories.insert("sub");
  twin.denied.insert("x.txt");
  ConnectConsole(twin);
  EXPECT_EQ(FailureOf([] { OpenStream(kRosterUnit, "none.txt   ", OpenStatus::kOld); }),
            "3 '' File 'none.txt' does not exist");
  EXPECT_EQ(FailureOf([] { OpenStream(kRosterUnit, "sub", OpenStatus::kOld); }),
            "3 '' 'sub' is a directory");
  EXPECT_EQ(FailureOf([] { OpenStream(kResultUnit, "x.txt", OpenStatus::kUnknown); }),
            "2 '' Permission denied trying to open file 'x.txt'");
  EXPECT_TRUE(twin.OpenNames().empty());
}

// On a file system mounted read-only the first attempt of every open is
// refused: a data file is read all the same, an old result file opens for
// reading and its first record fails, and a new one cannot be made.
TEST(OpenStream, AReadOnlyFileSystem) {
  MemorySystem twin;
  twin.read_only_fs = true;
  twin.files["data.txt"] = "14806, 6.30\r\n";
  twin.files["data.MATCH.csv"] = "old\r\n";
  ConnectConsole(twin);
  OpenStream(kMarkDataUnit, "data.txt", OpenStatus::kOld);
  EXPECT_EQ(InputOf(kMarkDataUnit)->Next(), '1');
  CloseStream(kMarkDataUnit);
  OpenStream(kResultUnit, "data.MATCH.csv", OpenStatus::kUnknown);
  EXPECT_EQ(FailureOf([] { WriteRecord(kResultUnit, " KESTRAVOLN [ 151126 ]"); }),
            "2 'data.MATCH.csv' Cannot write to file opened for READ");
  CloseStream(kResultUnit);
  EXPECT_EQ(twin.files.at("data.MATCH.csv"), "old\r\n");
  EXPECT_EQ(FailureOf([] { OpenStream(kResultUnit, "new.MATCH.csv", OpenStatus::kUnknown); }),
            "2 '' Read-only file system");
  EXPECT_EQ(twin.files.count("new.MATCH.csv"), 0u);
  EXPECT_EQ(twin.log, (std::vector<std::string>{
                          "open data.txt rw refused", "open data.txt r", "read data.txt 13",
                          "close data.txt", "open data.MATCH.csv rw refused",
                          "open data.MATCH.csv r", "close data.MATCH.csv",
                          "open new.MATCH.csv rw refused", "open new.MATCH.csv r refused"}));
}

// A scratch folder for files on the real system; removed with its contents.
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

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

// What only the real system tells: a folder missing on the path, and one
// file under two names (its identity, not its name, is compared).
TEST(OpenStream, TheRealSystemsRefusalsAndIdentities) {
  ScratchDir dir;
  const std::string file = dir.Put("x.txt", "1\n");
  ConnectConsole(RealSystem());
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

// A NUL byte ends a name for the system, which would open the file named
// by the bytes before it: such a name designates no file, and never reaches
// the system (the twin, unlike any system, could hold that name).
TEST(OpenStream, ANameWithANulDesignatesNoFile) {
  MemorySystem twin;
  const std::string name = "marks\0.txt"s;
  twin.files[name] = "1,1\n";
  twin.files["marks"] = "1,1\n";
  ConnectConsole(twin);
  EXPECT_FALSE(NameExists(name));
  EXPECT_TRUE(NameExists("marks   "));
  EXPECT_EQ(FailureOf([&] { OpenStream(kMarkDataUnit, name + "  ", OpenStatus::kOld); }),
            "1 '' File '" + name + "' does not exist");
  EXPECT_EQ(FailureOf([&] { OpenStream(kResultUnit, name, OpenStatus::kUnknown); }),
            "2 '' File '" + name + "' does not exist");
  EXPECT_TRUE(twin.log.empty()) << twin.log.front();
}

TEST(OpenStream, TrailingBlanksAreNotPartOfTheName) {
  MemorySystem twin;
  twin.files["x.txt"] = "12\n";
  ConnectConsole(twin);
  OpenStream(kMarkDataUnit, "x.txt" + std::string(20, ' '), OpenStatus::kOld);
  ByteInput* input = InputOf(kMarkDataUnit);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->Next(), '1');
  CloseStream(kMarkDataUnit);
  EXPECT_EQ(twin.log.front(), "open x.txt rw");
}

TEST(FileOutput, AnOldFileIsCutBehindTheFirstStatement) {
  MemorySystem twin;
  twin.files["r.csv"] = std::string(10000, 'o');
  ConnectConsole(twin);
  OpenStream(kResultUnit, "r.csv", OpenStatus::kUnknown);
  WriteRecord(kResultUnit, "first");
  EXPECT_EQ(twin.files["r.csv"].size(), 10000u) << "cut only at the statement's end";
  EndOutputStatement(kResultUnit);
  EXPECT_EQ(twin.files["r.csv"], "first\r\n");
  HoldRecord(kResultUnit, "held");
  EndOutputStatement(kResultUnit);
  CloseStream(kResultUnit);
  EXPECT_EQ(twin.files["r.csv"], "first\r\nheld");
}

TEST(FileOutput, ManyRecordsReachTheFileInOrder) {
  MemorySystem twin;
  ConnectConsole(twin);
  OpenStream(kResultUnit, "big.csv", OpenStatus::kUnknown);
  std::string expected;
  const std::string wide(70000, 'w');  // wider than a block
  for (int i = 0; i < 20000; ++i) {
    const std::string record = i == 5000 ? wide : std::to_string(i);
    WriteRecord(kResultUnit, record);
    EndOutputStatement(kResultUnit);
    expected += record + "\r\n";
  }
  CloseStream(kResultUnit);
  EXPECT_EQ(twin.files["big.csv"], expected);
}

// Records and held lines that end at and around the end of the output
// block, empty ones and ones as wide as a block: after each call the
// writes so far are those of the general rule (each piece, the bytes and
// then CR LF, copied into the block after writing out the block when it
// would not fit, a piece as large as the block written at once), and so
// are the file's bytes at the end.
TEST(FileOutput, RecordsAroundTheBlockEndAsTheGeneralRuleWritesThem) {
  constexpr std::size_t kBlock = 64 * 1024;
  struct Model {
    std::size_t used = 0;
    std::vector<std::string> writes;
    void Piece(std::size_t size) {
      if (size == 0) return;
      if (used + size > kBlock) {
        if (used > 0) writes.push_back("write m.csv " + std::to_string(used));
        used = 0;
      }
      if (size >= kBlock) {
        writes.push_back("write m.csv " + std::to_string(size));
      } else {
        used += size;
      }
    }
  };
  // The room left in the block before the record; a whole block: nothing
  // written before it.
  for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                           std::size_t{4}, std::size_t{5}, kBlock}) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3},
                             std::size_t{5}, kBlock - 2, kBlock - 1, kBlock, kBlock + 1}) {
      for (const bool hold : {false, true}) {
        SCOPED_TRACE(std::to_string(room) + " " + std::to_string(size) + " " +
                     std::to_string(hold));
        MemorySystem twin;
        ConnectConsole(twin);
        OpenStream(kResultUnit, "m.csv", OpenStatus::kUnknown);
        Model model;
        std::string expected;
        const auto write = [&](const std::string& bytes, bool held) {
          if (held) {
            HoldRecord(kResultUnit, bytes);
          } else {
            WriteRecord(kResultUnit, bytes);
          }
          model.Piece(bytes.size());
          if (!held) model.Piece(2);
          expected += bytes + (held ? "" : "\r\n");
          std::vector<std::string> writes;
          for (const std::string& entry : twin.log) {
            if (entry.rfind("write m.csv", 0) == 0) writes.push_back(entry);
          }
          EXPECT_EQ(writes, model.writes);
        };
        // The block filled up to `room` bytes before its end, then the
        // record, then a short one behind it.
        if (room < kBlock) write(std::string(kBlock - room - 2, 'f'), false);
        write(std::string(size, 'r'), hold);
        write("after", false);
        CloseStream(kResultUnit);
        EXPECT_EQ(twin.files["m.csv"], expected);
      }
    }
  }
}

// A statement's last record and its end in one call do what the two calls
// do: on a new and an old file (cut behind the statement), a file open for
// reading only, a full disk, a record wider than a block, standard output
// on a pipe, a file and a reader gone, and a unit with no stream; the
// machine's calls, the bytes and the failure alike. So do the record that
// its ending follows in memory and, where the stream gives room for it, the
// record written into that room.
TEST(EndStatementRecord, AsTheRecordAndTheStatementsEndApart) {
  struct Case {
    std::string name;
    int unit;
    std::string old_bytes;  // the file's bytes before, if it exists
    bool read_only;
    std::int64_t space;
    bool output_is_file;
    bool output_refused;
    std::string record;
    // Of the two statements not held, how many the stream gives room: a
    // disk file's block, once given and with no old bytes left to cut
    // behind the statement, that holds the record.
    int rooms;
  };
  const std::string wide(70000, 'w');
  const Case cases[] = {
      {"new file", kResultUnit, "", false, -1, false, false, "row", 1},
      {"old file", kResultUnit, std::string(500, 'o'), false, -1, false, false, "row", 1},
      {"old file, empty record", kResultUnit, "old", false, -1, false, false, "", 1},
      {"old file, wide record", kResultUnit, "old", false, -1, false, false, wide, 0},
      {"read only", kMarkDataUnit, "1\n", true, -1, false, false, "row", 0},
      {"full disk at the cut", kResultUnit, "old", false, 2, false, false, "row", 0},
      {"full disk, wide record", kResultUnit, "", false, 10, false, false, wide, 0},
      {"console", kConsoleOutput, "", false, -1, false, false, "shown", 0},
      {"console on a file", kConsoleOutput, "", false, -1, true, false, "shown", 2},
      {"console reader gone", kConsoleOutput, "", false, -1, false, true, "shown", 0},
      {"no stream", kRosterUnit, "", false, -1, false, false, "lost", 0},
  };
  for (const Case& c : cases) {
    for (const bool hold : {false, true}) {
      SCOPED_TRACE(c.name + (hold ? ", held" : ""));
      enum Way { kApart, kTogether, kFollowed, kInRoom };
      const auto run = [&](Way way) {
        MemorySystem twin;
        if (c.unit != kConsoleOutput && c.unit != kRosterUnit &&
            (!c.old_bytes.empty() || c.read_only)) {
          twin.files["f.txt"] = c.old_bytes;
        }
        if (c.read_only) twin.read_only.insert("f.txt");
        twin.output_is_file = c.output_is_file;
        twin.output_refused = c.output_refused;
        ConnectConsole(twin);
        if (c.unit != kConsoleOutput && c.unit != kRosterUnit) {
          OpenStream(c.unit, "f.txt", OpenStatus::kUnknown);
        }
        twin.space = c.space;
        std::string failure;
        std::string rooms;
        for (int statement = 0; statement < 2; ++statement) {
          Statement where;
          where.line = 7 + statement;
          try {
            if (way == kFollowed && !hold) {
              const std::string followed = c.record + "\r\n";
              EndStatementRecordFollowed(
                  c.unit, std::string_view(followed).substr(0, c.record.size()), where);
            } else if (way == kInRoom && !hold) {
              if (char* const room = StatementRoom(c.unit, c.record.size())) {
                std::copy(c.record.begin(), c.record.end(), room);
                EndStatementInRoom(c.unit, c.record.size());
                rooms += "room; ";
              } else {
                EndStatementRecord(c.unit, c.record, hold, where);
              }
            } else if (way != kApart) {
              EndStatementRecord(c.unit, c.record, hold, where);
            } else {
              if (hold) {
                HoldRecord(c.unit, c.record, where);
              } else {
                WriteRecord(c.unit, c.record, where);
              }
              EndOutputStatement(c.unit, where);
            }
          } catch (const RuntimeFailure& f) {
            failure += std::to_string(f.unit()) + " '" + f.name() + "' " + f.message() +
                       " at " + std::to_string(f.statement().line);
          }
          failure += "; ";
        }
        failure += FailureOf([] { CloseAllStreams(); });
        std::string seen = failure + "\n" + twin.output + "\n";
        for (const auto& [name, bytes] : twin.files) seen += name + ": " + bytes + "\n";
        for (const std::string& entry : twin.log) seen += entry + "\n";
        return std::pair(seen, rooms);
      };
      const auto apart = run(kApart);
      EXPECT_EQ(run(kTogether).first, apart.first);
      EXPECT_EQ(run(kFollowed).first, apart.first);
      const auto in_room = run(kInRoom);
      EXPECT_EQ(in_room.first, apart.first);
      std::string rooms;
      for (int n = 0; n < (hold ? 0 : c.rooms); ++n) rooms += "room; ";
      EXPECT_EQ(in_room.second, rooms) << in_room.first;
    }
  }
}

// A statement's room in a block: given only where the record and its
// ending leave the block not yet full, as EndStatementRecord copies such a
// record in; the block's bytes behind it written in their turn.
TEST(StatementRoom, OnlyWhereTheRecordFitsTheBlock) {
  constexpr std::size_t kBlock = 64 * 1024;
  for (const std::size_t left : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{9},
                                 std::size_t{10}, std::size_t{11}, std::size_t{12}, kBlock / 2}) {
    SCOPED_TRACE("left in the block " + std::to_string(left));
    MemorySystem twin;
    ConnectConsole(twin);
    OpenStream(kResultUnit, "r.csv", OpenStatus::kUnknown);
    const std::string filler(kBlock - left - 2, 'f');
    WriteRecord(kResultUnit, filler);
    char* const room = StatementRoom(kResultUnit, 8);
    EXPECT_EQ(room != nullptr, 8 + 2 < left);
    if (room != nullptr) {
      std::copy_n("12345678", 8, room);
      EndStatementInRoom(kResultUnit, 5);  // fewer bytes than asked for
    } else {
      EndStatementRecord(kResultUnit, "12345", false);
    }
    WriteRecord(kResultUnit, "after");
    CloseStream(kResultUnit);
    EXPECT_EQ(twin.files["r.csv"], filler + "\r\n12345\r\nafter\r\n");
  }
}

// One record to two streams in one call does what the two calls do: the
// console on a pipe (handing each record over at once), on a file and with
// its reader gone, or any other stream first; a new file whose block holds
// the record, has just no room for it or none at all, an old file, a file
// open for reading only, a full disk, standard output or no stream second;
// records of every length the in-place copy takes and longer. Statement
// after statement, the machine's calls, the bytes and the failure alike,
// before and after the block's end.
TEST(EndStatementRecordFollowedOnBoth, AsTheTwoCalls) {
  constexpr std::size_t kBlock = 64 * 1024;
  // The failure and the statement it names.
  const auto FailureAt = [](auto operation) {
    try {
      operation();
    } catch (const RuntimeFailure& failure) {
      return std::to_string(failure.unit()) + " '" + failure.name() + "' " + failure.message() +
             " at " + std::to_string(failure.statement().line);
    }
    return std::string("no failure");
  };
  struct Stream {
    std::string name;
    int unit;
    std::string old_bytes;  // a file's bytes before, if it exists
    bool read_only;
  };
  const Stream firsts[] = {
      {"console", kConsoleOutput, "", false},
      {"console input", kConsoleInput, "", false},
      {"a new file", kRosterUnit, "", false},
      {"no stream", kMarkDataUnit, "", false},
  };
  const Stream seconds[] = {
      {"new file", kResultUnit, "", false},
      {"old file", kResultUnit, std::string(300, 'o'), false},
      {"read only", kResultUnit, "1\n", true},
      {"console", kConsoleOutput, "", false},
      {"no stream", kMarkDataUnit, "", false},
  };
  struct Machine {
    std::string name;
    bool output_is_file;
    bool output_refused;
    std::int64_t space;
  };
  const Machine machines[] = {
      {"a pipe", false, false, -1},
      {"a file", true, false, -1},
      {"reader gone", false, true, -1},
      {"full disk", false, false, static_cast<std::int64_t>(kBlock) - 1},
  };
  for (const Stream& first : firsts) {
    for (const Stream& second : seconds) {
      for (const Machine& machine : machines) {
        for (const std::size_t size : {0, 5, 14, 15, 16, 17, 30, 31, 72, 126, 127, 128, 300}) {
          // How much room the block has left before the records: some
          // records then fit it, the one that meets its end does not.
          for (const std::size_t left : {kBlock, std::size_t{3 * 74 + 1}, std::size_t{size + 2},
                                         std::size_t{size + 3}}) {
            SCOPED_TRACE(first.name + ", then " + second.name + ", on " + machine.name +
                         ", record of " + std::to_string(size) + ", left " +
                         std::to_string(left));
            const auto run = [&](bool together) {
              MemorySystem twin;
              for (const Stream* stream : {&first, &second}) {
                if (stream->unit == kResultUnit && !stream->old_bytes.empty()) {
                  twin.files["r.csv"] = stream->old_bytes;
                }
                if (stream->read_only) twin.read_only.insert("r.csv");
              }
              twin.output_is_file = machine.output_is_file;
              twin.output_refused = machine.output_refused;
              ConnectConsole(twin);
              if (first.unit == kRosterUnit) {
                OpenStream(kRosterUnit, "n.txt", OpenStatus::kUnknown);
              }
              if (second.unit == kResultUnit) {
                OpenStream(kResultUnit, "r.csv", OpenStatus::kUnknown);
              }
              twin.space = machine.space;
              std::string seen;
              // The block of the result file filled up to `left` bytes before
              // its end, where it has one.
              seen += FailureOf([&] {
                if (second.unit == kResultUnit && left < kBlock) {
                  WriteRecord(kResultUnit, std::string(kBlock - left - 2, 'f'));
                }
              });
              for (int statement = 0; statement < 5; ++statement) {
                Statement where;
                where.line = 11 + statement;
                const std::string followed =
                    std::string(size, static_cast<char>('a' + statement)) + "\r\n";
                const std::string_view record = std::string_view(followed).substr(0, size);
                seen += FailureAt([&] {
                  if (together) {
                    EndStatementRecordFollowedOnBoth(first.unit, second.unit, record, where);
                  } else {
                    EndStatementRecordFollowed(first.unit, record, where);
                    EndStatementRecordFollowed(second.unit, record, where);
                  }
                });
                seen += "; ";
              }
              seen += FailureOf([] { CloseAllStreams(); });
              // The files by their length and their last bytes, behind the
              // filler.
              seen += "\n" + twin.output + "\n";
              for (const auto& [name, bytes] : twin.files) {
                seen += name + ": " + std::to_string(bytes.size()) + " bytes, ending " +
                        bytes.substr(bytes.size() - std::min<std::size_t>(bytes.size(), 2000)) +
                        "\n";
              }
              for (const std::string& entry : twin.log) seen += entry + "\n";
              return seen;
            };
            ASSERT_EQ(run(true), run(false));
          }
        }
      }
    }
  }
}

// Found by the run fuzzer: an empty record or held line whose bytes have no
// storage behind them (a null pointer with length 0) must not be copied.
TEST(FileOutput, EmptyPiecesWithoutStorage) {
  MemorySystem twin;
  ConnectConsole(twin);
  OpenStream(kResultUnit, "empty.csv", OpenStatus::kUnknown);
  WriteRecord(kResultUnit, std::string_view());
  HoldRecord(kResultUnit, std::string_view());
  WriteRecord(kResultUnit, "after");
  CloseStream(kResultUnit);
  EXPECT_EQ(twin.files["empty.csv"], "\r\nafter\r\n");
}

// A disk that takes nothing: the held record meets it at the close, which
// fails with the system's description and still releases the file.
TEST(FileOutput, ADiskThatRefusesTheBytesEndsTheRun) {
  MemorySystem twin;
  twin.space = 0;
  ConnectConsole(twin);
  OpenStream(kResultUnit, "r.csv", OpenStatus::kUnknown);
  WriteRecord(kResultUnit, "x");
  EXPECT_EQ(FailureOf([] { CloseStream(kResultUnit); }), "2 'r.csv' No space left on device");
  EXPECT_TRUE(twin.OpenNames().empty());
  EXPECT_EQ(InputOf(kResultUnit), nullptr);
}

// Two runs at once on one result file (two windows, a double click twice):
// at its close a file is cut at the end of what this connection wrote when
// it holds more, so that the last run to close it leaves exactly its own
// bytes. A file that holds no more is asked its size and left as it is,
// never made longer; a file only read is not asked at all. The run's end
// (CloseAllStreams, after a runtime error too) closes the same way.
TEST(FileOutput, AtItsCloseAFileIsCutBehindWhatThisConnectionWrote) {
  enum Close { kCloseStream, kCloseAll };
  const struct {
    const char* what;
    std::string old_bytes;                // the file before it is opened
    std::vector<std::string> statements;  // one record each
    std::optional<std::string> meanwhile;  // what another program leaves in it
    std::int64_t space;                   // what the disk takes at the close (-1: all)
    Close close;
    std::string bytes;                    // the file afterwards
    std::vector<std::string> calls;       // the machine's calls from the close on
    std::string failure;
  } cases[] = {
      {"another run wrote more behind", "", {"ours", "row"}, std::string(100, 'x'), -1,
       kCloseStream, "ours\r\nrow\r\n",
       {"write r.csv 11", "size r.csv", "cut r.csv 11", "close r.csv"}, "no failure"},
      {"the same at the run's end", "", {"ours", "row"}, std::string(100, 'x'), -1, kCloseAll,
       "ours\r\nrow\r\n", {"write r.csv 11", "size r.csv", "cut r.csv 11", "close r.csv"},
       "no failure"},
      {"nobody else wrote", "", {"ours", "row"}, std::nullopt, -1, kCloseStream,
       "ours\r\nrow\r\n", {"write r.csv 11", "size r.csv", "close r.csv"}, "no failure"},
      {"an old file, cut behind the first statement", std::string(500, 'o'), {"ours", "row"},
       std::nullopt, -1, kCloseStream, "ours\r\nrow\r\n",
       {"write r.csv 5", "size r.csv", "close r.csv"}, "no failure"},
      {"another run left it shorter", std::string(500, 'o'), {"ours"}, "", -1, kCloseStream, "",
       {"size r.csv", "close r.csv"}, "no failure"},
      {"the bytes at the close refused", "", {"ours", "row"}, std::string(100, 'x'), 3,
       kCloseStream, "our" + std::string(97, 'x'), {"write r.csv 11", "close r.csv"},
       "2 'r.csv' No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySystem twin;
    if (!c.old_bytes.empty()) twin.files["r.csv"] = c.old_bytes;
    ConnectConsole(twin);
    OpenStream(kResultUnit, "r.csv", OpenStatus::kUnknown);
    for (const std::string& record : c.statements) {
      WriteRecord(kResultUnit, record);
      EndOutputStatement(kResultUnit);
    }
    if (c.meanwhile) twin.files["r.csv"] = *c.meanwhile;
    twin.space = c.space;
    const std::size_t calls_before = twin.log.size();
    std::string failure = "no failure";
    if (c.close == kCloseStream) {
      failure = FailureOf([] { CloseStream(kResultUnit); });
    } else {
      EXPECT_FALSE(CloseAllStreams().has_value());
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(twin.files["r.csv"], c.bytes);
    EXPECT_EQ(std::vector<std::string>(twin.log.begin() + static_cast<long>(calls_before),
                                       twin.log.end()),
              c.calls);
    EXPECT_TRUE(twin.OpenNames().empty());
  }
  // A data file, read and never written, is released with no other call.
  MemorySystem twin;
  twin.files["data.txt"] = "14806,6.3\n";
  ConnectConsole(twin);
  OpenStream(kMarkDataUnit, "data.txt", OpenStatus::kOld);
  while (InputOf(kMarkDataUnit)->Next() != ByteInput::kEnd) {
  }
  CloseStream(kMarkDataUnit);
  EXPECT_EQ(twin.log.back(), "close data.txt");
  EXPECT_EQ(twin.log[twin.log.size() - 2].rfind("read data.txt", 0), 0u);
}

// Every file is closed, the first refusal is returned, and standard output
// on a file gets what it held.
TEST(CloseAllStreams, ClosesEveryFileAndReportsTheFirstRefusal) {
  MemorySystem twin;
  twin.files["data.txt"] = "1\n";
  twin.close_refused = {"r.csv", "data.txt"};
  twin.output_is_file = true;
  ConnectConsole(twin);
  OpenStream(kMarkDataUnit, "data.txt", OpenStatus::kOld);
  OpenStream(kResultUnit, "r.csv", OpenStatus::kUnknown);
  OpenStream(kRosterUnit, "meibo.txt", OpenStatus::kUnknown);
  WriteRecord(kResultUnit, "kept");
  WriteRecord(kConsoleOutput, "shown");
  const std::optional<RuntimeFailure> first = CloseAllStreams();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->unit(), kMarkDataUnit);
  EXPECT_EQ(first->message(), "Input/output error");
  EXPECT_TRUE(twin.OpenNames().empty());
  EXPECT_EQ(twin.files["r.csv"], "kept\r\n");
  EXPECT_EQ(twin.output, "shown\r\n");
  for (int unit : {kMarkDataUnit, kResultUnit, kRosterUnit}) EXPECT_EQ(InputOf(unit), nullptr);
}

}  // namespace
}  // namespace kestravoln
