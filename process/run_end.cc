#include "process/run_end.h"

#include <algorithm>
#include <cfenv>
#include <new>
#include <string>

#include "process/fault_handler.h"
#include "base/fill_in.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The system of the run under way; its standard error takes the reports
// (the process's own before RunProgram is called).
System* run_system = nullptr;

void WriteError(std::string_view text) {
  if (run_system != nullptr) {
    run_system->WriteStandardError(text.data(), text.size());
  } else {
    WriteStandardError(text.data(), text.size());
  }
}

// Writes `head`, `tail` and LF to standard error, as one piece when they fit
// a line of this buffer; allocates nothing.
void WriteErrorLine(std::string_view head, std::string_view tail = {}) {
  char line[256];
  if (head.size() + tail.size() < sizeof line) {
    std::copy(head.begin(), head.end(), line);
    std::copy(tail.begin(), tail.end(), line + head.size());
    line[head.size() + tail.size()] = '\n';
    WriteError(std::string_view(line, head.size() + tail.size() + 1));
  } else {
    WriteError(head);
    WriteError(tail);
    WriteError("\n");
  }
}

// Start-up of the process: nothing here allocates, and the fault handler
// comes first.
void StartProcess() {
  InstallFaultHandler();
  std::fenv_t environment;
  std::feholdexcept(&environment);
}

// The console, the steps and every end but exhausted memory, which can
// come from anywhere in here, the reports of the other ends included.
ExitStatus RunAndEnd(RunSteps steps, System& system) {
  try {
    ConnectConsole(system);
    return EndRun(steps(system));
  } catch (const RunStop& stop) {
    return EndRun(kExitIncomplete, stop.where);
  } catch (const RuntimeFailure& failure) {
    return ReportRuntimeFailure(failure);
  }
}

}  // namespace

int RunProgram(RunSteps steps, System& system) {
  StartProcess();
  return RunProgramInHost(steps, system);
}

int RunProgramInHost(RunSteps steps, System& system) {
  run_system = &system;
  system.PrepareConsole();
  try {
    return RunAndEnd(steps, system);
  } catch (const std::bad_alloc&) {
    return ReportMemoryExhausted();
  }
}

ExitStatus EndRun(ExitStatus status, Statement where) {
  if (std::optional<RuntimeFailure> failure = CloseAllStreams(where)) {
    return ReportRuntimeFailure(*failure);
  }
  return status;
}

std::string RuntimeFailureReport(const RuntimeFailure& failure) {
  const Statement& at = failure.statement();
  std::string report = FillIn(texts::kLocusLine,
                              {std::to_string(at.line), at.file,
                               std::to_string(failure.unit()), failure.name()});
  report += '\n';
  report += texts::kMessagePrefix;
  report += failure.message();
  report += '\n';
  return report;
}

ExitStatus ReportRuntimeFailure(const RuntimeFailure& failure) {
  const std::string report = RuntimeFailureReport(failure);
  const std::size_t locus_end = report.find('\n') + 1;
  WriteError(std::string_view(report).substr(0, locus_end));
  WriteError(std::string_view(report).substr(locus_end));
  // What goes wrong while completing the files now is not reported again,
  // exhausted memory included: the report is out already.
  try {
    CloseAllStreams(failure.statement());
  } catch (const std::bad_alloc&) {
  }
  return kExitRuntimeError;
}

ExitStatus ReportMemoryExhausted() noexcept {
  WriteErrorLine(texts::kOperatingSystemError, OutOfMemoryDescription());
  WriteErrorLine(texts::kMemoryAllocationFailed);
  try {
    CloseAllStreams();
  } catch (const std::bad_alloc&) {
  }
  return kExitNoMemory;
}

}  // namespace kestravoln
