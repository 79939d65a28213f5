// The fault handler on Windows: a short report of the fault and the active
// calls on standard error, then the process ends as the system ends it.
//
// Access violations, illegal instructions and integer arithmetic faults come
// as structured exceptions. The unhandled-exception filter reports them and
// lets the process end with the exception code as its exit status (for
// example 0xC0000005 for an access violation), without the system's error
// dialog. An abort comes through the C runtime's SIGABRT, whose default
// action then ends the process with status 3.
//
// The active calls are those CaptureStackBackTrace finds, innermost first.
// For an exception the list begins at the faulting instruction (the
// handler's own frames and the system's exception dispatch are left out when
// the address is found among them); it ends at the first frame the system
// cannot name.
//
// Neither way passes through exit(), so the handler puts the console's
// code pages back itself (see System::PrepareConsole).
#include <windows.h>

#include <csignal>
#include <cstdint>
#include <string_view>

#include "process/fault_handler.h"
#include "process/fault_report.h"
#include "system/system.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

constexpr DWORD kMaxCalls = 62;  // the most CaptureStackBackTrace takes on old systems
volatile LONG handling = 0;
LPTOP_LEVEL_EXCEPTION_FILTER previous_filter = nullptr;

// WriteFile alone, not the shared helpers: a fault's handler may neither allocate nor lock.
void Put(std::string_view text) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  while (!text.empty()) {
    DWORD put = 0;
    if (!::WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &put,
                     nullptr) ||
        put == 0) {
      return;
    }
    text.remove_prefix(put);
  }
}

// The report; false when one is being written already (a second fault).
// `fault_address`, when known, is where the list starts.
bool Report(std::string_view name, std::string_view text,
            const void* fault_address) {
  if (::InterlockedExchange(&handling, 1) != 0) return false;
  void* calls[kMaxCalls];
  const USHORT count = ::CaptureStackBackTrace(0, kMaxCalls, calls, nullptr);
  USHORT first = 0;
  for (USHORT i = 0; i < count && fault_address != nullptr; ++i) {
    if (calls[i] == fault_address) {
      first = i;
      break;
    }
  }
  WriteFaultReport(&Put, name, text, calls + first, count - first);
  return true;
}

LONG WINAPI OnException(EXCEPTION_POINTERS* exception) {
  std::string_view name, text;
  switch (exception->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      name = texts::kSigsegvName, text = texts::kSigsegvText;
      break;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
      name = texts::kSigillName, text = texts::kSigillText;
      break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK:
      name = texts::kSigfpeName, text = texts::kSigfpeText;
      break;
    default:
      return previous_filter != nullptr ? previous_filter(exception)
                                        : EXCEPTION_CONTINUE_SEARCH;
  }
  // Reported or not (a fault while reporting), the process ends now with
  // the exception code as its status. The console gets its code pages back
  // first, in case the report itself faults.
  RestoreConsole();
  Report(name, text, exception->ExceptionRecord->ExceptionAddress);
  return EXCEPTION_EXECUTE_HANDLER;
}

void OnAbort(int signal_number) {
  RestoreConsole();
  Report(texts::kSigabrtName, texts::kSigabrtText, nullptr);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void InstallFaultHandler() {
  previous_filter = ::SetUnhandledExceptionFilter(&OnException);
  std::signal(SIGABRT, &OnAbort);
}

}  // namespace kestravoln
