// How a run starts and every way it ends: the normal end, the stops the
// program decides itself, the runtime error report, exhausted memory, and
// the report of a fatal fault. Files still open are completed on every end
// but a fatal fault.
//
// RunProgram holds the whole run. It installs the fault handler before
// anything allocates, then connects the console and runs the program's
// steps; whatever they end with comes back to it: the normal end and the
// stops through EndRun, a RuntimeFailure through ReportRuntimeFailure,
// std::bad_alloc (from the first allocation on, the console's own blocks
// included, and also while another end is being reported) through
// ReportMemoryExhausted. A fatal fault (an abort included) ends the process
// in the fault handler; so does anything else that escapes, such as a
// malformed layout string, which a unit test rules out for every text of
// the program.
#ifndef KESTRAVOLN_PROCESS_RUN_END_H_
#define KESTRAVOLN_PROCESS_RUN_END_H_

#include <string>

#include "base/run_ends.h"
#include "system/system.h"

namespace kestravoln {

// The program's steps, from the first text to the last wait, on the system
// the run was started on: the exit status of a run that comes to its end.
using RunSteps = ExitStatus (*)(System& system);

// Starts up (fault handler, floating-point traps off, the console of
// `system`), runs `steps` and ends the run the way it went, its reports on
// the standard error of `system`. Returns the exit status; only a fatal
// fault ends the process before. The real system (RealSystem()) gives the
// program; a twin in memory gives a whole run inside a test.
int RunProgram(RunSteps steps, System& system);
// The same inside a host that handles fatal faults itself (a fuzzer, whose
// handlers keep the input that faulted): the fault handler is not
// installed and the floating-point environment is left as the host set it.
int RunProgramInHost(RunSteps steps, System& system);

// Completes every open file and returns `status`. A result file whose held
// bytes the system refuses ends with the runtime error report instead.
ExitStatus EndRun(ExitStatus status, Statement where = Statement());

// Writes the runtime error report to standard error, completes every open
// file and returns kExitRuntimeError.
ExitStatus ReportRuntimeFailure(const RuntimeFailure& failure);
// Writes the two lines for exhausted memory, completes every open file as
// far as it can and returns kExitNoMemory. Allocates nothing and throws
// nothing.
ExitStatus ReportMemoryExhausted() noexcept;

// The two report lines, each ended by LF.
std::string RuntimeFailureReport(const RuntimeFailure& failure);

}  // namespace kestravoln

#endif  // KESTRAVOLN_PROCESS_RUN_END_H_
