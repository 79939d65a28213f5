#include "layout/console_text.h"

#include <fstream>
#include <map>
#include <string>

#include "gtest/gtest.h"
#include "layout/statement.h"
#include "streams/streams.h"
#include "system/memory_system.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The texts of texts/texts.txt by name, as UTF-8.
std::map<std::string, std::string> SourceTexts() {
  std::map<std::string, std::string> texts;
  std::ifstream in(KESTRAVOLN_TEXTS_SOURCE, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) texts[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return texts;
}

std::string ForUtf8Terminal(std::string_view record, ValueRuns values = {}) {
  std::string out;
  EXPECT_TRUE(AppendForUtf8Terminal(record, values, out));
  return out;
}

// Every text of the program, layout strings included, comes out on a UTF-8
// terminal exactly as its source spells it.
TEST(Utf8Terminal, EveryTextOfTheProgramReadsAsItsSource) {
  const std::map<std::string, std::string> source = SourceTexts();
  ASSERT_EQ(source.size(), std::size(texts::kAll));
  for (const texts::NamedText& text : texts::kAll) {
    SCOPED_TRACE(text.name);
    const auto it = source.find(std::string(text.name));
    ASSERT_NE(it, source.end());
    EXPECT_EQ(ForUtf8Terminal(text.text), it->second);
  }
}

// Values pass as they came, whatever their bytes; the program's own bytes
// around them are converted, ASCII kept.
TEST(Utf8Terminal, ValuesPassUnchanged) {
  const std::string arrow(texts::kResultAnnouncement.substr(
      texts::kResultAnnouncement.find('\'') + 1, 2));  // the arrow, in Shift_JIS
  const std::string typed = "\xe6\x9c\x9f\xe6\x9c\xab.MATCH.csv";  // 期末 in UTF-8
  const std::string record = "  " + arrow + " " + typed + " " + arrow + arrow;
  const ValueRun runs[] = {{5, typed.size()}};
  EXPECT_EQ(ForUtf8Terminal(record, runs), "  → " + typed + " →→");
  // A value whose bytes are the arrow in Shift_JIS stays so.
  const ValueRun whole[] = {{0, 2}};
  EXPECT_EQ(ForUtf8Terminal(arrow + arrow, whole), arrow + "→");
  const ValueRun two[] = {{1, 1}, {5, 1}};  // a lone first byte, and "c"
  EXPECT_EQ(ForUtf8Terminal("a" + arrow.substr(0, 1) + "b" + arrow + "c", two),
            "a\x81" "b" "→c");
}

// A character the table lacks goes out as it is, and is told.
TEST(Utf8Terminal, ACharacterOutsideTheTableGoesAsItIs) {
  std::string out;
  // 0x88 0x9f is 亜, which no text of the program holds.
  EXPECT_FALSE(AppendForUtf8Terminal("x\x88\x9fy", {}, out));
  EXPECT_EQ(out, "x\x88\x9fy");
}

// The stream sink on a twin of the system: standard output on a terminal
// that shows UTF-8 gets the program's own bytes as UTF-8 and the value runs
// as they came, the held line too, and a record that its ending follows;
// standard output elsewhere and every file get the record as it is.
TEST(Utf8Terminal, TheStreamSinkConvertsForAUtf8TerminalOnly) {
  const std::string typed = "\xe5\x90\x8d.txt";  // 名.txt in UTF-8
  const std::string record = "\x8f\x49\x97\xb9" + typed + " ";  // 終了, the name, a blank
  const ValueRun runs[] = {{4, typed.size()}};
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "UTF-8 terminal" : "a pipe");
    MemorySystem twin;
    twin.utf8_terminal = terminal;
    ConnectConsole(twin);
    OpenStream(kResultUnit, "r.csv", OpenStatus::kUnknown);
    StreamSink console(kConsoleOutput), result(kResultUnit);
    // The same record with its ending behind it, as the writer hands it on.
    const std::string followed = record + "\r\n";
    const std::string_view ended = std::string_view(followed).substr(0, record.size());
    for (RecordSink* sink : {static_cast<RecordSink*>(&console), static_cast<RecordSink*>(&result)}) {
      sink->EndStatement(record, runs, false, Statement());
      sink->EndStatement(record, runs, true, Statement());  // held: no line end
      sink->EndStatementFollowed(ended, runs, Statement());
    }
    const std::string shown = terminal ? "終了" + typed + " " : record;
    EXPECT_EQ(twin.output, shown + "\r\n" + shown + shown + "\r\n");
    CloseStream(kResultUnit);
    EXPECT_EQ(twin.files["r.csv"], record + "\r\n" + record + record + "\r\n");
  }
}

}  // namespace
}  // namespace kestravoln
