// The harness's unprivileged runs: they start the program wherever it lives,
// also in a folder that the unprivileged user cannot enter, and when that
// user cannot reach what a run needs, the run says which path and why
// instead of ending with a bare status.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <vector>

#include "gtest/gtest.h"
#include "tests/harness.h"
#include "tests/transcript.h"

namespace kestravoln::testing {
namespace {

const char kData[] = "14806, 6.30\r\n14807,204\r\n14808,11.9\r\n14809,3.05";

// An environment variable set (or unset, for nullopt) while the object
// lives; what was there before comes back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A fresh folder of mode 0700 under TMPDIR (else /tmp), as `mktemp -d`
// makes it: no user but its owner may enter it. Removed with what it holds.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/kestravoln-private-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
    chmod(path_.c_str(), 0700);
  }
  ~PrivateFolder() { std::filesystem::remove_all(path_); }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool CannotRunUnprivileged() {
  return TestingWindowsBuild() || access("/usr/bin/setpriv", X_OK) != 0;
}

TEST(Harness, UnprivilegedRunOfAProgramInAFolderOthersCannotEnter) {
  if (CannotRunUnprivileged()) {
    GTEST_SKIP() << "no unprivileged runs here (the Windows build, or no setpriv)";
  }
  // The runner of this test run, if any (qemu-i386 for the 32-bit program),
  // and, when there is none, env as a runner: like an emulator, it starts
  // without privileges and only then opens the program by its path.
  const char* configured = std::getenv("KESTRAVOLN_RUNNER");
  std::vector<std::optional<std::string>> runners = {
      configured ? std::optional<std::string>(configured) : std::nullopt};
  if (configured == nullptr || *configured == '\0') runners.push_back("/usr/bin/env");

  PrivateFolder folder;
  const std::filesystem::path original = ProgramPath();
  const std::string program = folder.path() + "/" + original.filename().string();
  std::filesystem::copy_file(original, program);
  const ScopedEnv binary("KESTRAVOLN_BINARY", program);
  for (const std::optional<std::string>& runner : runners) {
    SCOPED_TRACE("runner: " + runner.value_or("none"));
    const ScopedEnv runner_env("KESTRAVOLN_RUNNER", runner);
    Sandbox box;
    box.Write("data.txt", kData);
    box.Write("meibo.txt", "14806\r\n");
    // Only an unprivileged run is refused the roster.
    chmod(box.Path("meibo.txt").c_str(), 0);
    const RunResult run = box.Run("data.txt\n\n\n", {.unprivileged = true});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(ToUtf8(run.out),
              Opening() + MarkCount(4) + Announcement("data.MATCH.csv") + RosterPrompt());
    const std::string refused = "Runtime error: Permission denied trying to open file 'meibo.txt'\n";
    EXPECT_TRUE(run.err.ends_with(refused)) << run.err;
  }
}

TEST(Harness, UnprivilegedRunThatCannotBeReachedSaysWhatAndWhy) {
  if (CannotRunUnprivileged()) {
    GTEST_SKIP() << "no unprivileged runs here (the Windows build, or no setpriv)";
  }
  const std::string user = "an unprivileged run cannot start: user 65534 cannot reach ";
  const std::string program = std::filesystem::path(ProgramPath()).filename().string();
  struct Case {
    const char* name;
    bool private_tmpdir;   // TMPDIR in the private folder
    bool private_runner;   // KESTRAVOLN_RUNNER in the private folder
    std::string expected;  // the message, with <SANDBOX> and <FOLDER> for the paths
  };
  const Case cases[] = {
      {"the sandbox under a TMPDIR that others cannot enter", true, false,
       user + "the copy of the program in the run's temporary folder, under TMPDIR or "
              "/tmp, which every user must be able to enter: <SANDBOX>/program/" +
           program + " (Permission denied)"},
      {"a runner in a folder that others cannot enter", false, true,
       user + "the runner (KESTRAVOLN_RUNNER) <FOLDER>/runner (Permission denied)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateFolder folder;
    const std::string runner = folder.path() + "/runner";
    std::ofstream(runner) << "#!/bin/sh\nexec \"$@\"\n";
    chmod(runner.c_str(), 0755);
    std::optional<ScopedEnv> tmpdir, runner_env;
    if (c.private_tmpdir) tmpdir.emplace("TMPDIR", folder.path());
    if (c.private_runner) runner_env.emplace("KESTRAVOLN_RUNNER", runner);
    Sandbox box;
    box.Write("data.txt", kData);
    std::string expected = c.expected;
    const std::string sandbox = box.dir().substr(0, box.dir().rfind('/'));
    for (const auto& [mark, path] : {std::pair<std::string, std::string>{"<SANDBOX>", sandbox},
                                     {"<FOLDER>", folder.path()}}) {
      if (const std::size_t at = expected.find(mark); at != std::string::npos) {
        expected.replace(at, mark.size(), path);
      }
    }
    try {
      const RunResult run = box.Run("data.txt\n\n\n", {.unprivileged = true});
      ADD_FAILURE() << "the run started and ended with status " << run.status << ": "
                    << run.err;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), expected);
    }
  }
}

// Under wine, a run that ends with status 1 and not a byte on either
// stream never started the Windows program: wine's loader ends so when the
// wine server it had to start failed. The harness says so, with the status
// and the time, instead of a bare status, and starts it only once. A
// stand-in for wine (named wine64, as the loader is) that ends at once with
// status 1 shows it; one that writes a byte, or a runner of another name,
// is a run like any other.
TEST(Harness, WineThatNeverStartedTheProgramIsNamed) {
  PrivateFolder folder;
  const std::string starts = folder.path() + "/starts";
  const struct {
    const char* name;
    std::string script;
    bool named;
  } cases[] = {
      {"wine64", "echo started >>" + starts + "\nexit 1\n", true},
      {"wine64", "echo started >>" + starts + "\necho x >&2\nexit 1\n", false},
      {"qemu-i386", "echo started >>" + starts + "\nexit 1\n", false},
  };
  for (const auto& c : cases) {
    const std::string runner = folder.path() + "/" + c.name;
    std::ofstream(runner, std::ios::trunc) << "#!/bin/sh\n" << c.script;
    chmod(runner.c_str(), 0755);
    const ScopedEnv runner_env("KESTRAVOLN_RUNNER", runner);
    const std::regex sentence("wine \\(" + runner +
                              "\\) ended within [0-9]+ ms with status 1 and wrote nothing on "
                              "either stream: the Windows program never started\\. .*the run "
                              "is not tried again\\.");
    for (const bool live : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + ": " + c.script + (live ? ", a live run" : ""));
      std::filesystem::remove(starts);
      Sandbox box;
      try {
        const RunResult run = live ? LiveRun(box).Finish() : box.Run("data.txt\n");
        EXPECT_FALSE(c.named) << "a run that wine never started ended with status " << run.status;
        EXPECT_EQ(run.status, 1);
      } catch (const std::runtime_error& e) {
        EXPECT_TRUE(c.named) << e.what();
        EXPECT_TRUE(std::regex_match(e.what(), sentence)) << e.what();
      }
      std::ifstream started(starts);
      const std::string all((std::istreambuf_iterator<char>(started)),
                            std::istreambuf_iterator<char>());
      EXPECT_EQ(all, "started\n") << "the runner was started more than once";
    }
  }
}

}  // namespace
}  // namespace kestravoln::testing
