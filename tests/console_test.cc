// The program on a terminal, as a person sees it: started on a
// pseudo-terminal whose locale is UTF-8, driven by typing at its prompts.
//
// The Linux program writes its own texts to such a terminal in UTF-8, and
// the bytes of typed names as they came; so too on a terminal without a
// locale. On a terminal whose locale names another character set, and on a
// pipe, it writes its Shift_JIS bytes as they are. A name typed on a UTF-8
// terminal goes into the result file in Shift_JIS. The Windows program
// (KESTRAVOLN_PLATFORM=windows, started through KESTRAVOLN_RUNNER) has a
// console; it shows its texts in code page 932, which the console turns
// into readable text whatever code page it was in, and puts the console's
// code pages back when the run ends. The last part looks at the console
// before and after the run through a helper program,
// KESTRAVOLN_CONSOLE_PROBE (built by `make windows-test`).
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/harness.h"
#include "tests/transcript.h"

namespace kestravoln::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(30);

// The terminal's output as lines of text: the control sequences that move
// the cursor forward become blanks, all others go, CR goes, and every line
// loses its trailing blanks. The same for an expected transcript.
std::string Screen(const std::string& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7e)) ++end;
      if (end == bytes.size()) break;  // not complete yet
      if (bytes[end] == 'C') {
        const std::string count = bytes.substr(i + 2, end - i - 2);
        text.append(count.empty() ? 1 : std::stoul(count), ' ');
      }
      i = end;
    } else if (c == '\n') {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      text += '\n';
    } else if (c != '\r') {
      text += c;
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The locale settings a program is started with; null leaves one unset.
struct Locale {
  const char* lc_all = nullptr;
  const char* lc_ctype = nullptr;
  const char* lang = "C.UTF-8";
  // Nothing else in the environment either, as under `env -i`.
  bool empty_environment = false;
};

void SetOrUnset(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

// A program started on a new pseudo-terminal of 120 columns and 50 lines in
// `dir`, with LANG=C.UTF-8 unless `locale` says otherwise. Every wait has a
// deadline; a program still running when the terminal is dropped is killed.
class Terminal {
 public:
  Terminal(const std::string& dir, const std::vector<std::string>& command,
           const Locale& locale = Locale()) {
    struct winsize size {};
    size.ws_col = 120;
    size.ws_row = 50;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      if (locale.empty_environment && clearenv() != 0) _exit(121);
      SetOrUnset("LC_ALL", locale.lc_all);
      SetOrUnset("LC_CTYPE", locale.lc_ctype);
      SetOrUnset("LANG", locale.lang);
      std::vector<char*> argv;
      for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(122);
    }
  }
  ~Terminal() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // What the terminal has shown so far, as Screen() gives it.
  std::string Shown() const { return Screen(output_); }

  // Reads until the screen holds `text` (as Screen() gives it); false when
  // the deadline or the end of the output comes first.
  bool WaitFor(const std::string& text) {
    const std::string wanted = Screen(text);
    const auto deadline = Clock::now() + kPatience;
    while (Shown().find(wanted) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }

  // Types `keys`. Wine's console reads the keys itself, with the terminal
  // in raw mode from its first read on; keys typed before that would go
  // through the terminal's own line editing, so for the Windows program
  // typing waits for the raw mode.
  void Type(const std::string& keys) {
    const auto deadline = Clock::now() + kPatience;
    while (TestingWindowsBuild() && LineEditing() && Clock::now() < deadline) {
      ReadSome(Clock::now() + std::chrono::milliseconds(10));
    }
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("typing on the terminal");
    }
  }

  // Waits for the program to end and collects what it still shows: its exit
  // status, or -1 when the deadline came first.
  int WaitForEnd() {
    const auto deadline = Clock::now() + kPatience;
    int wait_status = 0;
    for (;;) {
      const pid_t done = waitpid(pid_, &wait_status, WNOHANG);
      if (done == pid_) break;
      if (done < 0 && errno != EINTR) return -1;
      if (Clock::now() > deadline) return -1;
      ReadSome(Clock::now() + std::chrono::milliseconds(100));
    }
    pid_ = -1;
    // The output that was on its way when the program ended.
    while (ReadSome(Clock::now() + std::chrono::milliseconds(500))) {
    }
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  }

 private:
  // Appends what arrives before `deadline`; false at the deadline or at the
  // end of the output.
  bool ReadSome(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    struct pollfd ready = {master_, POLLIN, 0};
    const int got = poll(&ready, 1, static_cast<int>(left.count()));
    if (got < 0) return errno == EINTR;
    if (got == 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return n < 0 && errno == EINTR;  // EIO: every writer is gone
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  bool LineEditing() const {
    struct termios mode {};
    return tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

// The command that starts `program` (with `args`), through
// KESTRAVOLN_RUNNER when one is set.
std::vector<std::string> Command(const std::string& program,
                                 const std::vector<std::string>& args = {}) {
  std::vector<std::string> command;
  const char* runner = std::getenv("KESTRAVOLN_RUNNER");
  if (runner != nullptr && *runner != '\0') command.push_back(runner);
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// Waits until the screen shows `shown`, then types `keys`.
struct Step {
  std::string shown;
  std::string keys;
};

const char kData[] = "14806, 6.30\r\n14807,204\r\n";
const char kRoster[] = "14806\r\n14809\r\n";

// A whole dialogue: what the terminal shows before each typed line, then
// the whole screen once the program has ended.
TEST(Console, DialogueOnAUtf8Terminal) {
  Sandbox box;
  box.Write("data.txt", kData);
  box.Write("meibo.txt", kRoster);
  // A typed line is echoed, and its Enter ends the line on the screen.
  const std::string to_roster_prompt = Opening() + "data.txt\r\n" + MarkCount(2) +
                                       Announcement("data.MATCH.csv") + RosterPrompt();
  const std::string to_closing = to_roster_prompt + "\r\n" + RosterCount(2) +
                                 "\r\n名簿になっかた番号\r\n  14807, 204.0\r\n" + Closing();
  Terminal terminal(box.dir(), Command(ProgramPath()));
  ASSERT_TRUE(terminal.WaitFor(Opening())) << terminal.Shown();
  terminal.Type("data.txt\r");
  ASSERT_TRUE(terminal.WaitFor(to_roster_prompt)) << terminal.Shown();
  terminal.Type("\r");
  ASSERT_TRUE(terminal.WaitFor(to_closing)) << terminal.Shown();
  terminal.Type("\r");
  EXPECT_EQ(terminal.WaitForEnd(), 0);
  EXPECT_EQ(terminal.Shown(), Screen(to_closing + "\r\n"));
  std::ifstream file(box.Path("data.MATCH.csv"), std::ios::binary);
  ASSERT_TRUE(file);
  const std::string result((std::istreambuf_iterator<char>(file)), {});
  EXPECT_TRUE(result.ends_with("14806,6.300\r\n14809,K\r\n\r\n" + ToSjis("名簿になっかた番号") +
                                "\r\n14807,204.000\r\n"))
      << ToUtf8(result);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

// Japanese file names typed at the prompts: the files are found, the result
// file is made under its Japanese name, and the screen shows the program's
// texts and the names readably. The names on disk are UTF-8, as the
// terminal's locale has them. The result file is Shift_JIS from end to end,
// its own name included: the Linux program converts the name typed in
// UTF-8, the Windows console delivers it in code page 932.
TEST(Console, JapaneseFileNamesOnAUtf8Terminal) {
  const std::string data_name = "期末テスト.txt";
  const std::string roster_name = "3年1組名簿.txt";
  const std::string result_name = "期末テスト.MATCH.csv";
  Sandbox box;
  box.Write(data_name, kData);
  box.Write(roster_name, kRoster);
  const std::string to_roster_prompt = Opening() + data_name + "\r\n" + MarkCount(2) +
                                       Announcement(result_name) + RosterPrompt();
  const std::string to_closing = to_roster_prompt + roster_name + "\r\n" + RosterCount(2) +
                                 "\r\n名簿になっかた番号\r\n  14807, 204.0\r\n" + Closing();
  Terminal terminal(box.dir(), Command(ProgramPath()));
  ASSERT_TRUE(terminal.WaitFor(Opening())) << terminal.Shown();
  terminal.Type(data_name + "\r");
  ASSERT_TRUE(terminal.WaitFor(to_roster_prompt)) << terminal.Shown();
  terminal.Type(roster_name + "\r");
  ASSERT_TRUE(terminal.WaitFor(to_closing)) << terminal.Shown();
  terminal.Type("\r");
  EXPECT_EQ(terminal.WaitForEnd(), 0);
  EXPECT_EQ(terminal.Shown(), Screen(to_closing + "\r\n"));
  const std::string result = ReadFile(box.Path(result_name));
  EXPECT_TRUE(DecodesAsCp932(result)) << ToUtf8(result);
  EXPECT_NE(result.find("\r\n OUTPUT: " + ToSjis(result_name) + "\r\n"), std::string::npos)
      << ToUtf8(result);
  EXPECT_TRUE(result.ends_with("14806,6.300\r\n14809,K\r\n\r\n" + ToSjis("名簿になっかた番号") +
                                "\r\n14807,204.000\r\n"))
      << ToUtf8(result);
}

// A name with characters that code page 932 lacks, typed on a UTF-8
// terminal: it opens as typed, the screen shows it as typed, and the result
// file shows "?" for each of those characters.
TEST(Console, ANameWithCharactersBeyondShiftJis) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the Windows console takes code page 932 alone";
  }
  const std::string data_name = "Café①한.txt";
  const std::string result_name = "Café①한.MATCH.csv";
  Sandbox box;
  box.Write(data_name, kData);
  box.Write("meibo.txt", kRoster);
  Terminal terminal(box.dir(), Command(ProgramPath()));
  ASSERT_TRUE(terminal.WaitFor(Opening())) << terminal.Shown();
  terminal.Type(data_name + "\r");
  ASSERT_TRUE(terminal.WaitFor(Announcement(result_name) + RosterPrompt())) << terminal.Shown();
  terminal.Type("\r");
  ASSERT_TRUE(terminal.WaitFor(Closing())) << terminal.Shown();
  terminal.Type("\r");
  EXPECT_EQ(terminal.WaitForEnd(), 0);
  const std::string result = ReadFile(box.Path(result_name));
  EXPECT_TRUE(DecodesAsCp932(result)) << ToUtf8(result);
  EXPECT_NE(result.find("\r\n OUTPUT: Caf?" + ToSjis("①") + "?.MATCH.csv\r\n"),
            std::string::npos)
      << ToUtf8(result);
}

// A Japanese name that is not there: the report names it readably.
TEST(Console, AMissingJapaneseNameOnAUtf8Terminal) {
  Sandbox box;
  Terminal terminal(box.dir(), Command(ProgramPath()));
  ASSERT_TRUE(terminal.WaitFor(Opening())) << terminal.Shown();
  terminal.Type("期末テスト.txt\r");
  EXPECT_EQ(terminal.WaitForEnd(), 2);
  EXPECT_TRUE(terminal.Shown().ends_with(
      "\nRuntime error: File '期末テスト.txt' does not exist\n"))
      << terminal.Shown();
}

// The locale decides on Linux: a terminal gets UTF-8 unless the first of
// LC_ALL, LC_CTYPE and LANG that is set names another character set, or is
// a locale without one other than C and POSIX. A terminal without a locale
// (none of the three set, or C or POSIX) gets UTF-8.
TEST(Console, WhichLocalesGetUtf8) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the Windows console shows code page 932 in every locale";
  }
  const struct {
    const char* what;
    Locale locale;
    bool utf8;
  } cases[] = {
      {"LANG in Shift_JIS", {nullptr, nullptr, "ja_JP.SJIS"}, false},
      {"LANG in EUC-JP", {nullptr, nullptr, "ja_JP.eucJP"}, false},
      {"LANG without a character set", {nullptr, nullptr, "ja_JP"}, false},
      {"LC_ALL in EUC-JP before LANG=C.UTF-8", {"ja_JP.eucJP", nullptr, "C.UTF-8"}, false},
      {"LC_CTYPE in UTF-8 before LANG=ja_JP.SJIS", {nullptr, "ja_JP.UTF-8", "ja_JP.SJIS"}, true},
      {"LC_ALL=C before LANG=ja_JP.SJIS", {"C", nullptr, "ja_JP.SJIS"}, true},
      {"LANG=POSIX", {nullptr, nullptr, "POSIX"}, true},
      {"no locale", {nullptr, nullptr, nullptr}, true},
      {"an empty environment", {nullptr, nullptr, nullptr, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    const std::string shown = Opening() + "nodot\r\n" + NoDotLines();
    const std::string expected = c.utf8 ? shown : ToSjis(shown);
    Terminal terminal(box.dir(), Command(ProgramPath()), c.locale);
    ASSERT_TRUE(terminal.WaitFor(c.utf8 ? Opening() : ToSjis(Opening()))) << terminal.Shown();
    terminal.Type("nodot\r");
    ASSERT_TRUE(terminal.WaitFor(expected)) << terminal.Shown();
    terminal.Type("\r");
    EXPECT_EQ(terminal.WaitForEnd(), 3);
    EXPECT_EQ(terminal.Shown(), Screen(expected + "\r\n"));
  }
}

// A Japanese name typed on a terminal in EUC-JP, the character set of its
// names on disk: the terminal gets the Shift_JIS texts as they are, and the
// name goes into the result file as it came, unconverted.
TEST(Console, AJapaneseNameOnAnEucJpTerminal) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "the Windows console shows code page 932 in every locale";
  }
  const std::string data_name = "\xb4\xfc\xcb\xf6.txt";  // 期末.txt in EUC-JP
  const std::string result_name = "\xb4\xfc\xcb\xf6.MATCH.csv";
  Sandbox box;
  box.Write(data_name, kData);
  box.Write("meibo.txt", kRoster);
  Terminal terminal(box.dir(), Command(ProgramPath()), {nullptr, nullptr, "ja_JP.eucJP"});
  ASSERT_TRUE(terminal.WaitFor(ToSjis(Opening()))) << terminal.Shown();
  terminal.Type(data_name + "\r");
  const std::string announcement = Announcement("@");
  const std::size_t at = announcement.find('@');
  ASSERT_TRUE(terminal.WaitFor(ToSjis(announcement.substr(0, at)) + result_name +
                               ToSjis(announcement.substr(at + 1) + RosterPrompt())))
      << terminal.Shown();
  terminal.Type("\r");
  ASSERT_TRUE(terminal.WaitFor(ToSjis(Closing()))) << terminal.Shown();
  terminal.Type("\r");
  EXPECT_EQ(terminal.WaitForEnd(), 0);
  const std::string result = ReadFile(box.Path(result_name));
  EXPECT_NE(result.find("\r\n OUTPUT: " + result_name + "\r\n"), std::string::npos)
      << ToUtf8(result);
}

// The same Japanese names from a pipe, with standard output to a pipe and
// LANG=C.UTF-8: standard output gets the Shift_JIS texts as they are, and
// the names' bytes as they came. (On Windows a name from a pipe is read in
// the system's ANSI code page, which under wine here is not Japanese.)
TEST(Console, JapaneseNamesWithOutputToAPipe) {
  if (TestingWindowsBuild()) {
    GTEST_SKIP() << "a piped name has the ANSI code page's meaning on Windows";
  }
  const char* lang = std::getenv("LANG");
  const std::string saved = lang == nullptr ? "" : lang;
  setenv("LANG", "C.UTF-8", 1);
  Sandbox box;
  box.Write("期末テスト.txt", kData);
  box.Write("3年1組名簿.txt", kRoster);
  RunOptions options;
  options.stdout_to_pipe = true;
  const RunResult run = box.Run("期末テスト.txt\n3年1組名簿.txt\n\n", options);
  if (lang == nullptr) {
    unsetenv("LANG");
  } else {
    setenv("LANG", saved.c_str(), 1);
  }
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string announcement = Announcement("@");
  const std::size_t at = announcement.find('@');
  EXPECT_EQ(run.out, ToSjis(Opening() + MarkCount(2) + announcement.substr(0, at)) +
                         "期末テスト.MATCH.csv" +
                         ToSjis(announcement.substr(at + 1) + RosterPrompt() + RosterCount(2) +
                                "\r\n名簿になっかた番号\r\n  14807, 204.0\r\n" + Closing()));
  EXPECT_TRUE(run.File("期末テスト.MATCH.csv").has_value());
}

// The Windows path of a file on this machine: wine's drive Z: is /.
std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return "Z:" + path;
}

// The console's code pages after every way a run can be ended from the
// keyboard, starting from a console in another code page.
TEST(Console, CodePagesComeBackAfterTheRun) {
  const char* probe = std::getenv("KESTRAVOLN_CONSOLE_PROBE");
  if (!TestingWindowsBuild() || probe == nullptr || *probe == '\0') {
    GTEST_SKIP() << "the Windows program and KESTRAVOLN_CONSOLE_PROBE are needed";
  }
  const std::string mark_prompt = " マークシートデータファイル名 > ";
  const std::string roster_prompt = " 名簿ファイル（番号リスト）名 [meibo.txt] > ";
  const std::string closing = "終了しました。リターンしてください・・・・";
  const struct {
    const char* what;
    const char* code_page;  // the console's before the run
    std::vector<Step> steps;  // after the opening texts
    std::string last;         // the screen's end before the probe's last line
    int status;               // the program's exit status; -1: not checked
  } cases[] = {
      {"normal end", "850",
       {{"", "data.txt\r"}, {roster_prompt, "\r"}, {closing, "\r"}}, Closing() + "\r\n", 0},
      {"normal end, console in UTF-8", "65001",
       {{"", "data.txt\r"}, {roster_prompt, "\r"}, {closing, "\r"}}, Closing() + "\r\n", 0},
      {"no dot in the name", "437",
       {{"", "nodot\r"}, {"変更してください．", "\r"}}, NoDotLines() + "\r\n", 3},
      // The typed name reaches the program in code page 932 too, and comes
      // back in the report.
      {"runtime error", "850", {{"", "名簿.txt\r"}},
       "\nRuntime error: File '名簿.txt' does not exist\n", 2},
      // Under wine the interrupted program ends with status 0, on Windows
      // with 0xC000013A.
      {"Ctrl-C", "850", {{"", "\x03"}}, mark_prompt, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("meibo.txt", kRoster);
    const std::string pages = "input=" + std::string(c.code_page) +
                              " output=" + std::string(c.code_page);
    Terminal terminal(box.dir(), Command(probe, {c.code_page, WindowsPath(ProgramPath())}));
    ASSERT_TRUE(terminal.WaitFor("probe: before " + pages + "\r\n" + Opening()))
        << terminal.Shown();
    for (const Step& step : c.steps) {
      ASSERT_TRUE(terminal.WaitFor(step.shown)) << terminal.Shown();
      terminal.Type(step.keys);
    }
    ASSERT_TRUE(terminal.WaitFor("probe: after")) << terminal.Shown();
    EXPECT_EQ(terminal.WaitForEnd(), 0);
    const std::string shown = terminal.Shown();
    const std::string after = c.last + "probe: after " + pages + " status=";
    if (c.status >= 0) {
      char status[16];
      std::snprintf(status, sizeof status, "0x%08x", c.status);
      EXPECT_TRUE(shown.ends_with(Screen(after + status + "\r\n"))) << shown;
    } else {
      EXPECT_NE(shown.find(Screen(after)), std::string::npos) << shown;
    }
  }
}

}  // namespace
}  // namespace kestravoln::testing
