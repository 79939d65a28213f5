#include "process/run_end.h"

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "process/active_calls.h"
#include "process/fault_handler.h"
#include "streams/streams.h"
#include "system/memory_system.h"

namespace kestravoln {
namespace {

TEST(RuntimeFailureReport, LocusLineThenMessageLine) {
  const Statement at(std::source_location::current());
  const RuntimeFailure failure(3, "", "File 'list.txt' does not exist", at);
  EXPECT_EQ(RuntimeFailureReport(failure),
            "At line " + std::to_string(at.line) +
                " of file process/run_end_test.cc (unit = 3, file = '')\n"
                "Runtime error: File 'list.txt' does not exist\n");
}

struct ChildEnd {
  std::string err;
  int status;      // exit status, or 128 + signal
  int signal = 0;  // the signal the process died by; 0 when it exited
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
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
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
    // Killed by the signal itself, not an exit with a status that looks so.
    EXPECT_EQ(end.signal, c.signal_number) << "status " << end.status;
    const std::string head = std::string("\n") + c.line + "\n\nBacktrace for this error:\n";
    ASSERT_EQ(end.err.substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_match(end.err.substr(head.size()),
                                 std::regex("(#\\d+  0x[0-9a-f]+\n)+")))
        << end.err;
  }
}

// A chain of three calls whose innermost one faults. Each records the
// address its caller returns to, so that a test knows which entries of the
// fault report must name the two outer calls.
volatile int fault_signal = 0;
volatile int after_call = 0;
void* volatile return_into_middle = nullptr;
void* volatile return_into_outer = nullptr;
int* volatile invalid_address = reinterpret_cast<int*>(std::uintptr_t{16});

__attribute__((noinline)) void Innermost() {
  return_into_middle = __builtin_return_address(0);
  switch (fault_signal) {
    case SIGILL:
      __builtin_trap();
    case SIGSEGV:
      *invalid_address = 1;
      break;
    case SIGABRT:
      std::abort();
    case 0:
      break;
    default:
      raise(fault_signal);
  }
}

__attribute__((noinline)) void Middle() {
  return_into_outer = __builtin_return_address(0);
  Innermost();
  after_call = after_call + 1;
}

__attribute__((noinline)) void Outer() {
  Middle();
  after_call = after_call + 1;
}

// The code addresses of a fault report, in its order.
std::vector<std::uintptr_t> ListedCalls(const std::string& report) {
  std::vector<std::uintptr_t> calls;
  static const std::regex line("#\\d+  0x([0-9a-f]+)\n");
  for (std::sregex_iterator it(report.begin(), report.end(), line), end; it != end; ++it) {
    calls.push_back(std::stoull((*it)[1].str(), nullptr, 16));
  }
  return calls;
}

TEST(FaultHandler, ListsTheCallsThatLedToTheFault) {
  // Real faults where the sanitizers let them through; the arithmetic fault
  // is raised, as an integer division by zero would be reported by them.
  for (int signal_number : {SIGILL, SIGSEGV, SIGFPE, SIGABRT}) {
    SCOPED_TRACE(signal_number);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // The child runs the chain once without a fault to learn the two return
    // addresses, tells them through the pipe, then runs it again to fault.
    const ChildEnd end = InChild([&] {
      close(pipe_fds[0]);
      InstallFaultHandler();
      fault_signal = 0;
      Outer();
      void* const marks[2] = {return_into_middle, return_into_outer};
      (void)!write(pipe_fds[1], marks, sizeof marks);
      close(pipe_fds[1]);
      fault_signal = signal_number;
      Outer();
    });
    close(pipe_fds[1]);
    void* marks[2] = {nullptr, nullptr};
    ASSERT_EQ(read(pipe_fds[0], marks, sizeof marks), static_cast<ssize_t>(sizeof marks));
    close(pipe_fds[0]);
    EXPECT_EQ(end.signal, signal_number) << "status " << end.status << "\n" << end.err;
    const std::vector<std::uintptr_t> calls = ListedCalls(end.err);
    const auto at = [&](void* address) {
      for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == reinterpret_cast<std::uintptr_t>(address)) return static_cast<int>(i);
      }
      return -1;
    };
    const int middle = at(marks[0]), outer = at(marks[1]);
    EXPECT_GT(middle, 0) << end.err;
    EXPECT_EQ(outer, middle + 1) << end.err;
    // A fault of the innermost call's own instruction is the first entry,
    // before anything of the handler; a raised one passes through the C
    // library's calls first.
    if (signal_number == SIGILL || signal_number == SIGSEGV) {
      EXPECT_EQ(middle, 1) << end.err;
    }
  }
}

void* volatile taken_block = nullptr;

TEST(FaultHandler, ListingTheCallsAllocatesNothingOnceInstalled) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not count through mallinfo2";
#else
  const ChildEnd end = InChild([] {
    InstallFaultHandler();
    // The allocator hands out recently freed small blocks from a per-thread
    // cache that its counts take as still in use; taking every such block
    // now makes any later allocation show in the counts.
    for (std::size_t size = 8; size <= 1032; size += 8) {
      for (int i = 0; i < 8; ++i) taken_block = std::malloc(size);
    }
    const struct mallinfo2 before = mallinfo2();
    void* calls[64];
    const int count = ListActiveCalls(calls, 64);
    const int from_interrupted = ListInterruptedCalls(calls, 64);
    const struct mallinfo2 after = mallinfo2();
    if (count < 2 || from_interrupted < 2 || before.uordblks != after.uordblks ||
        before.hblkhd != after.hblkhd) {
      std::fprintf(stderr, "%d and %d calls; bytes in use %zu, then %zu; mapped %zu, then %zu\n",
                   count, from_interrupted, before.uordblks, after.uordblks, before.hblkhd,
                   after.hblkhd);
      _exit(1);
    }
    _exit(0);
  });
  EXPECT_EQ(end.status, 0) << end.err;
#endif
}

// Memory refused in the steps of a run on the twin: the two lines on its
// standard error, the held console bytes written out, status 1.
TEST(RunEnd, ExhaustedMemoryWritesTwoLinesAndEndsWithOne) {
  MemorySystem twin;
  twin.output_is_file = true;
  const RunSteps steps = [](System&) -> ExitStatus {
    WriteRecord(kConsoleOutput, "held");
    throw std::bad_alloc();
  };
  EXPECT_EQ(RunProgramInHost(steps, twin), kExitNoMemory);
  EXPECT_EQ(twin.error,
            "Operating system error: Cannot allocate memory\nMemory allocation failed\n");
  EXPECT_EQ(twin.output, "held\r\n");
}

}  // namespace
}  // namespace kestravoln
