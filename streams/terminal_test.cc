// Which console the streams take as one that shows UTF-8, on the real
// system: a terminal unless the locale names another character set, never
// a pipe. The streams carry the bytes as they are given either way; the
// conversion is the writer's (layout/console_text.h).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "streams/streams.h"

namespace kestravoln {
namespace {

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

// Standard output shows UTF-8 only on a terminal, unless the locale names
// another character set; the lines typed count as UTF-8 exactly there. The
// bytes written reach the console as they are, the held line too.
TEST(Utf8Terminal, ConsoleOutputOnATerminalOrAPipe) {
  const std::string text = "\x8f\x49\x97\xb9";   // 終了 in Shift_JIS
  const std::string typed = "\xe5\x90\x8d.txt";  // 名.txt in UTF-8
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
    WriteRecord(kConsoleOutput, text + typed);
    HoldRecord(kConsoleOutput, text);
    EXPECT_EQ(Drain(read_fd), text + typed + "\r\n" + text);
    EXPECT_EQ(ShowsUtf8(kConsoleOutput), c.utf8);
    EXPECT_EQ(LastLineReadIsUtf8(), c.utf8);
    ConnectConsoleTo(RealSystem(), open("/dev/null", O_RDONLY), open("/dev/null", O_WRONLY));
    close(read_fd);
    close(write_fd);
  }
}

}  // namespace
}  // namespace kestravoln
