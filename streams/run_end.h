// Every way a run ends: the normal end, the stops the program decides itself,
// the runtime error report, exhausted memory, and the report of a fatal
// fault. Files still open are completed on every end but a fatal fault.
//
// The ends other than a fatal fault all come back to the program's entry
// (run/run.h), which picks the end that fits and returns its exit status:
// the normal end and the stops through EndRun, a RuntimeFailure through
// ReportRuntimeFailure, std::bad_alloc through ReportMemoryExhausted. A
// fatal fault (an abort included) ends the process in the fault handler; so
// does anything else that escapes, such as a malformed layout string, which
// a unit test rules out for every text of the program.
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

// The stop the program decides itself on bad input (a mark-data name
// without ".", a full table), raised where it is decided. Nothing more is
// written; the run ends as EndRun(kExitIncomplete) ends it.
struct RunStop {
  Statement where;
};
[[noreturn]] inline void StopRun(Statement where = Statement()) { throw RunStop{where}; }

// Start-up: the console streams, floating-point traps off, the fault handler.
void StartRun();

// Completes every open file and returns `status`. A result file whose held
// bytes the system refuses ends with the runtime error report instead.
ExitStatus EndRun(ExitStatus status, Statement where = Statement());

// Writes the runtime error report to standard error, completes every open
// file and returns kExitRuntimeError.
ExitStatus ReportRuntimeFailure(const RuntimeFailure& failure);
// Writes the two lines for exhausted memory, completes every open file and
// returns kExitNoMemory.
ExitStatus ReportMemoryExhausted();

// The two report lines, each ended by LF.
std::string RuntimeFailureReport(const RuntimeFailure& failure);

// Installs the handler for illegal instructions, arithmetic faults, invalid
// memory references and aborts (one implementation per platform).
void InstallFaultHandler();

}  // namespace kestravoln

#endif  // KESTRAVOLN_STREAMS_RUN_END_H_
