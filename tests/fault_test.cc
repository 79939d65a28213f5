// The fault report of the real program, built and linked as it is shipped:
// each of the four faults that its handler takes arrives while the program
// waits at its first prompt; the report lists the calls that led to the
// wait, from the read it waited in through the program's own code, and the
// process then dies by the signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "tests/harness.h"

namespace kestravoln::testing {
namespace {

// The address ranges of the executable mappings of `file` in process `pid`.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> CodeOf(pid_t pid,
                                                              const std::string& file) {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream fields(line);
    std::string range, permissions, offset, device, inode, path;
    fields >> range >> permissions >> offset >> device >> inode >> path;
    if (path != file || permissions.find('x') == std::string::npos) continue;
    const std::size_t dash = range.find('-');
    ranges.emplace_back(std::stoull(range.substr(0, dash), nullptr, 16),
                        std::stoull(range.substr(dash + 1), nullptr, 16));
  }
  return ranges;
}

// The instruction address at which process `pid` waits in a read of its
// standard input; 0 while it does not.
std::uintptr_t WaitsForInputAt(pid_t pid) {
  // The system call's number, its six arguments, the stack pointer and the
  // instruction address.
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string fields[9];
  for (std::string& field : fields) syscall >> field;
  if (!syscall || fields[0] != "0" || fields[1] != "0x0") return 0;
  return std::stoull(fields[8], nullptr, 16);
}

struct FaultEnd {
  std::string err;
  int status = -1;  // exit status, or 128 + signal
  int signal = 0;   // the signal the process died by; 0 when it exited
  std::uintptr_t waited_at = 0;  // where it waited when the signal came
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> code;
};

// Starts the program with standard input on a pipe that stays open, sends
// `signal_number` once it waits for the first line, and collects the end.
FaultEnd FaultWhileWaiting(int signal_number) {
  FaultEnd end;
  char resolved[PATH_MAX];
  const std::string program = ProgramPath();
  if (realpath(program.c_str(), resolved) == nullptr) {
    ADD_FAILURE() << "no program at " << program;
    return end;
  }
  int input[2], error[2];
  if (pipe(input) != 0 || pipe(error) != 0) {
    ADD_FAILURE() << "pipe";
    return end;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(input[0], 0);
    dup2(error[1], 2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    close(input[0]);
    close(input[1]);
    close(error[0]);
    close(error[1]);
    execl(resolved, resolved, nullptr);
    _exit(122);
  }
  close(input[0]);
  close(error[1]);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((end.waited_at = WaitsForInputAt(pid)) == 0 &&
         std::chrono::steady_clock::now() < give_up && waitpid(pid, nullptr, WNOHANG) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (end.waited_at != 0) {
    end.code = CodeOf(pid, resolved);
    kill(pid, signal_number);
  } else {
    ADD_FAILURE() << "the program did not come to wait for input";
    kill(pid, SIGKILL);
  }
  char buffer[4096];
  for (ssize_t got; (got = read(error[0], buffer, sizeof buffer)) > 0;) {
    end.err.append(buffer, static_cast<std::size_t>(got));
  }
  close(error[0]);
  close(input[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

TEST(FaultReport, ListsTheCallsThatLedToTheWaitForInput) {
  if (TestingWindowsBuild() || std::getenv("KESTRAVOLN_RUNNER") != nullptr) {
    GTEST_SKIP() << "signals and /proc are those of Linux";
  }
  const struct {
    int signal_number;
    const char* line;
  } cases[] = {
      {SIGILL, "Program received signal SIGILL: Illegal instruction."},
      {SIGFPE,
       "Program received signal SIGFPE: Floating-point exception - erroneous arithmetic "
       "operation."},
      {SIGSEGV, "Program received signal SIGSEGV: Segmentation fault - invalid memory reference."},
      {SIGABRT, "Program received signal SIGABRT: Process abort signal."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const FaultEnd end = FaultWhileWaiting(c.signal_number);
    // The process dies by the signal itself, not by an exit whose status
    // looks like it.
    EXPECT_EQ(end.signal, c.signal_number) << "status " << end.status;
    const std::string head = std::string("\n") + c.line + "\n\nBacktrace for this error:\n";
    ASSERT_EQ(end.err.substr(0, head.size()), head);
    const std::string list = end.err.substr(head.size());
    ASSERT_TRUE(std::regex_match(list, std::regex("(#\\d+  0x[0-9a-f]+\n)+"))) << end.err;
    // The calls are numbered by their place in the list: #0, #1, #2 ...
    static const std::regex number("#(\\d+)  ");
    int expected = 0;
    for (std::sregex_iterator it(list.begin(), list.end(), number), stop; it != stop;
         ++it, ++expected) {
      ASSERT_EQ((*it)[1].str(), std::to_string(expected)) << end.err;
    }
    // The first call is the place the signal came to: the read the program
    // waited in, not a call of the handler.
    static const std::regex first("#0  0x([0-9a-f]+)\n");
    std::smatch first_call;
    ASSERT_TRUE(std::regex_search(list, first_call, first)) << end.err;
    EXPECT_EQ(std::stoull(first_call[1].str(), nullptr, 16), end.waited_at)
        << std::hex << "waited at 0x" << end.waited_at << "\n" << end.err;
    // The calls that led to the wait run through the program's start, its
    // run sequence and the line input; several of them lie in the
    // program's own code, whatever library holds the read itself.
    int calls = 0, own = 0;
    static const std::regex address("0x([0-9a-f]+)");
    for (std::sregex_iterator it(list.begin(), list.end(), address), stop; it != stop; ++it) {
      const std::uintptr_t at = std::stoull((*it)[1].str(), nullptr, 16);
      ++calls;
      for (const auto& [low, high] : end.code) own += low <= at && at < high;
    }
    EXPECT_GE(calls, 4) << end.err;
    EXPECT_GE(own, 3) << end.err;
  }
}

}  // namespace
}  // namespace kestravoln::testing
