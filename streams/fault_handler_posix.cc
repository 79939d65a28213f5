// The fault handler: a short report of the fault and the active calls on
// standard error, then the fault's default action.
#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "streams/run_end.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

constexpr int kMaxCalls = 64;
volatile sig_atomic_t handling = 0;

void Put(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDERR_FILENO, text.data(), text.size());
    if (put <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Writes "%s" slots of `pattern` from `values` without allocating.
void PutPattern(std::string_view pattern, std::string_view first,
                std::string_view second) {
  std::string_view values[2] = {first, second};
  int used = 0;
  std::size_t from = 0;
  for (std::size_t at = pattern.find("%s"); at != std::string_view::npos && used < 2;
       at = pattern.find("%s", from)) {
    Put(pattern.substr(from, at - from));
    Put(values[used++]);
    from = at + 2;
  }
  Put(pattern.substr(from));
}

std::string_view Decimal(unsigned value, char* buffer, std::size_t size) {
  char* end = buffer + size;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && p != buffer);
  return {p, static_cast<std::size_t>(end - p)};
}

std::string_view Hex(std::uintptr_t value, char* buffer, std::size_t size) {
  char* end = buffer + size;
  char* p = end;
  do {
    *--p = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0 && p - buffer > 2);
  *--p = 'x';
  *--p = '0';
  return {p, static_cast<std::size_t>(end - p)};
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
  Put("\n");
  PutPattern(texts::kSignalReceived, name, text);
  Put("\n\n");
  Put(texts::kBacktraceTitle);
  Put("\n");
  void* calls[kMaxCalls];
  const int count = ::backtrace(calls, kMaxCalls);
  for (int i = 0; i < count; ++i) {
    char number[16], address[24];
    Put("#");
    Put(Decimal(static_cast<unsigned>(i), number, sizeof number));
    Put("  ");
    Put(Hex(reinterpret_cast<std::uintptr_t>(calls[i]), address, sizeof address));
    Put("\n");
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

void InstallFaultHandler() {
  // The first call may load what backtrace needs; do it before any fault.
  void* warm_up[1];
  ::backtrace(warm_up, 1);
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
