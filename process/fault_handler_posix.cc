// The fault handler: a short report of the fault and the active calls on
// standard error, then the fault's default action.
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "process/active_calls.h"
#include "process/fault_handler.h"
#include "process/fault_report.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

constexpr int kMaxCalls = 64;
volatile sig_atomic_t handling = 0;

// write() alone, not the shared helpers: a signal handler may make async-signal-safe calls only.
void Put(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, text.data(), text.size());
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

void OnFault(int signal_number) {
  if (handling) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    return;
  }
  handling = 1;
  std::string_view name, text;
  switch (signal_number) {
    case SIGILL:
      name = texts::kSigillName, text = texts::kSigillText;
      break;
    case SIGFPE:
      name = texts::kSigfpeName, text = texts::kSigfpeText;
      break;
    case SIGSEGV:
      name = texts::kSigsegvName, text = texts::kSigsegvText;
      break;
    default:
      name = texts::kSigabrtName, text = texts::kSigabrtText;
      break;
  }
  void* calls[kMaxCalls];
  // The list starts at the place of the fault, not in this handler.
  const int count = ListInterruptedCalls(calls, kMaxCalls);
  WriteFaultReport(&Put, name, text, calls, count);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void InstallFaultHandler() {
  // The first walk may prepare what the unwinder keeps (in a program that
  // registers its unwind tables at start-up: sorting them, with memory from
  // the heap); it happens here, before any fault. Where the unwinder finds
  // the tables through the linker's lookup table, as in this program's own
  // links, it costs one short walk.
  void* warm_up[1];
  ListActiveCalls(warm_up, 1);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = &OnFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER;
  for (int signal_number : {SIGILL, SIGFPE, SIGSEGV, SIGABRT}) {
    ::sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace kestravoln
