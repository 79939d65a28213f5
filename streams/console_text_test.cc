#include "streams/console_text.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "streams/streams.h"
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

// Sets LC_ALL, LC_CTYPE and LANG for the life of the object, and puts them
// back.
class Locale {
 public:
  explicit Locale(const char* lang) {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      saved_[name] = value == nullptr ? std::nullopt : std::optional<std::string>(value);
      unsetenv(name);
    }
    if (lang != nullptr) setenv("LANG", lang, 1);
  }
  ~Locale() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// What reaches the other end of `read_fd` by now.
std::string Drain(int read_fd) {
  std::string bytes;
  char buffer[4096];
  struct pollfd ready = {read_fd, POLLIN, 0};
  while (poll(&ready, 1, 100) > 0) {
    const ssize_t n = read(read_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// Standard output gets the conversion only on a terminal, unless the locale
// names another character set; a pipe, or a terminal in another character
// set, gets the bytes as they are. The held line is converted as well. The
// lines typed count as UTF-8 exactly where the output is converted.
TEST(Utf8Terminal, ConsoleOutputOnATerminalOrAPipe) {
  const std::string prompt(texts::kDefaultRosterName);  // ASCII
  const std::string text = "\x8f\x49\x97\xb9";          // 終了 in Shift_JIS
  const std::string typed = "\xe5\x90\x8d.txt";         // 名.txt in UTF-8
  const ValueRun runs[] = {{text.size(), typed.size()}};
  const struct {
    const char* what;
    bool terminal;
    const char* lang;
    bool utf8;
  } cases[] = {
      {"UTF-8 terminal", true, "C.UTF-8", true},
      {"terminal without a locale", true, nullptr, true},
      {"Shift_JIS terminal", true, "ja_JP.SJIS", false},
      {"EUC-JP terminal", true, "ja_JP.eucJP", false},
      {"pipe", false, "C.UTF-8", false},
      {"pipe without a locale", false, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int read_fd = -1;
    int write_fd = -1;
    if (c.terminal) {
      ASSERT_EQ(openpty(&read_fd, &write_fd, nullptr, nullptr, nullptr), 0);
      struct termios mode {};
      ASSERT_EQ(tcgetattr(write_fd, &mode), 0);
      cfmakeraw(&mode);  // the bytes as written, no LF widened
      ASSERT_EQ(tcsetattr(write_fd, TCSANOW, &mode), 0);
    } else {
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      read_fd = fds[0];
      write_fd = fds[1];
    }
    {
      Locale locale(c.lang);
      ConnectConsoleTo(RealSystem(), open("/dev/null", O_RDONLY), write_fd);
    }
    WriteRecord(kConsoleOutput, text + typed, runs);
    HoldRecord(kConsoleOutput, text);
    EXPECT_EQ(Drain(read_fd),
              c.utf8 ? "終了" + typed + "\r\n終了" : text + typed + "\r\n" + text);
    EXPECT_EQ(LastLineReadIsUtf8(), c.utf8);
    ConnectConsoleTo(RealSystem(), open("/dev/null", O_RDONLY), open("/dev/null", O_WRONLY));
    close(read_fd);
    close(write_fd);
  }
}

}  // namespace
}  // namespace kestravoln
