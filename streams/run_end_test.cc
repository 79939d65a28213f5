#include "streams/run_end.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "gtest/gtest.h"
#include "streams/streams.h"

namespace kestravoln {
namespace {

TEST(RuntimeFailureReport, LocusLineThenMessageLine) {
  const Statement at(std::source_location::current());
  const RuntimeFailure failure(3, "", "File 'list.txt' does not exist", at);
  EXPECT_EQ(RuntimeFailureReport(failure),
            "At line " + std::to_string(at.line) +
                " of file streams/run_end_test.cc (unit = 3, file = '')\n"
                "Runtime error: File 'list.txt' does not exist\n");
}

struct ChildEnd {
  std::string err;
  int status;  // exit status, or 128 + signal
};

// Runs `body` in a child process with standard error on a pipe.
template <typename Body>
ChildEnd InChild(Body body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    body();
    _exit(99);
  }
  close(fds[1]);
  ChildEnd end;
  char buffer[4096];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) {
    end.err.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return end;
}

TEST(FaultHandler, ReportsTheFaultAndTheCallsThenDiesByIt) {
  const struct {
    int signal_number;
    const char* line;
  } cases[] = {
      {SIGABRT, "Program received signal SIGABRT: Process abort signal."},
      {SIGSEGV, "Program received signal SIGSEGV: Segmentation fault - invalid memory reference."},
      {SIGFPE,
       "Program received signal SIGFPE: Floating-point exception - erroneous arithmetic "
       "operation."},
      {SIGILL, "Program received signal SIGILL: Illegal instruction."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ChildEnd end = InChild([&] {
      InstallFaultHandler();
      raise(c.signal_number);
    });
    EXPECT_EQ(end.status, 128 + c.signal_number);
    const std::string head = std::string("\n") + c.line + "\n\nBacktrace for this error:\n";
    ASSERT_EQ(end.err.substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_match(end.err.substr(head.size()),
                                 std::regex("(#\\d+  0x[0-9a-f]+\n)+")))
        << end.err;
  }
}

TEST(RunEnd, ExhaustedMemoryWritesTwoLinesAndEndsWithOne) {
  const ChildEnd end = InChild([] {
    ConnectConsole();
    _exit(ReportMemoryExhausted());
  });
  EXPECT_EQ(end.status, 1);
  EXPECT_EQ(end.err,
            "Operating system error: Cannot allocate memory\nMemory allocation failed\n");
}

}  // namespace
}  // namespace kestravoln
