#include "streams/run_end.h"

#include <cfenv>
#include <string>

#include "streams/platform.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

void WriteError(std::string_view text) {
  platform::WriteStandardError(text.data(), text.size());
}

}  // namespace

void StartRun() {
  platform::PrepareConsole();
  ConnectConsole();
  std::fenv_t environment;
  std::feholdexcept(&environment);
  InstallFaultHandler();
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
  // What goes wrong while completing the files now is not reported again.
  CloseAllStreams(failure.statement());
  return kExitRuntimeError;
}

ExitStatus ReportMemoryExhausted() {
  std::string text(texts::kOperatingSystemError);
  text += platform::OutOfMemoryDescription();
  text += '\n';
  WriteError(text);
  text.assign(texts::kMemoryAllocationFailed);
  text += '\n';
  WriteError(text);
  CloseAllStreams();
  return kExitNoMemory;
}

}  // namespace kestravoln
