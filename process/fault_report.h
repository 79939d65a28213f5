// The text of a fault report, shared by the platforms' fault handlers. It
// allocates nothing, so a handler may call it after any fault.
#ifndef KESTRAVOLN_PROCESS_FAULT_REPORT_H_
#define KESTRAVOLN_PROCESS_FAULT_REPORT_H_

#include <string_view>

namespace kestravoln {

// Hands `text` to standard error at once.
using PutFunction = void (*)(std::string_view text);

// Writes, through `put`: an empty line, "Program received signal <name>:
// <text>.", an empty line, the backtrace title, and one "#n  0x…" line per
// entry of `calls` (innermost first) up to `count` or the first null entry.
void WriteFaultReport(PutFunction put, std::string_view name, std::string_view text,
                      void* const* calls, int count);

}  // namespace kestravoln

#endif  // KESTRAVOLN_PROCESS_FAULT_REPORT_H_
