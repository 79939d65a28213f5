// Every way a run ends: the normal end, the stops the program decides itself,
// the runtime error report, exhausted memory, and the report of a fatal
// fault. Files still open are completed on every end but a fatal fault.
#ifndef KESTRAVOLN_STREAMS_RUN_END_H_
#define KESTRAVOLN_STREAMS_RUN_END_H_

#include "streams/runtime_failure.h"

namespace kestravoln {

enum ExitStatus {
  kExitNormal = 0,        // the run read all its data and ended normally
  kExitNoMemory = 1,      // the system refused memory
  kExitRuntimeError = 2,  // after a runtime error report
  kExitIncomplete = 3,    // stopped on bad input: no complete result
};

// Start-up: the console streams, floating-point traps off, the fault handler.
void StartRun();

// Completes every open file and ends the process with `status`. A result
// file whose held bytes the system refuses ends with a runtime error report.
[[noreturn]] void EndRun(ExitStatus status, Statement where = Statement());
// The stop the program decides itself on bad input.
[[noreturn]] inline void StopRun(Statement where = Statement()) {
  EndRun(kExitIncomplete, where);
}

// Writes the runtime error report to standard error, completes every open
// file and ends the process with exit status 2.
[[noreturn]] void ReportRuntimeFailure(const RuntimeFailure& failure);
// The two lines for exhausted memory, then exit status 1.
[[noreturn]] void ReportMemoryExhausted();

// The two report lines, each ended by LF.
std::string RuntimeFailureReport(const RuntimeFailure& failure);

// Installs the handler for illegal instructions, arithmetic faults, invalid
// memory references and aborts (one implementation per platform).
void InstallFaultHandler();

}  // namespace kestravoln

#endif  // KESTRAVOLN_STREAMS_RUN_END_H_
