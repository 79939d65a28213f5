// The ways a step ends a run before its end, side by side with the exit
// statuses: the runtime failure of a stream operation and the stop the
// program decides itself. Neither is tested for by a caller: both travel up
// to the run's entry (process/run_end.h), which ends the run as they say.
#ifndef KESTRAVOLN_BASE_RUN_ENDS_H_
#define KESTRAVOLN_BASE_RUN_ENDS_H_

#include <string>
#include <utility>

#include "base/statement.h"

namespace kestravoln {

enum ExitStatus {
  kExitNormal = 0,        // the run read all its data and ended normally
  kExitNoMemory = 1,      // the system refused memory
  kExitRuntimeError = 2,  // after a runtime error report
  kExitIncomplete = 3,    // stopped on bad input: no complete result
};

// The condition with which a failing stream operation ends the run: the
// entry writes the runtime error report and completes the open files.
class RuntimeFailure {
 public:
  RuntimeFailure(int unit, std::string name, std::string message,
                 Statement statement)
      : unit_(unit),
        name_(std::move(name)),
        message_(std::move(message)),
        statement_(statement) {}

  int unit() const { return unit_; }
  // The stream's name as shown: empty when the stream is not yet connected.
  const std::string& name() const { return name_; }
  const std::string& message() const { return message_; }
  const Statement& statement() const { return statement_; }

 private:
  int unit_;
  std::string name_;
  std::string message_;
  Statement statement_;
};

// The stop the program decides itself on bad input (a mark-data name
// without ".", a full table), raised where it is decided. Nothing more is
// written; the run's files are completed and it ends with kExitIncomplete.
struct RunStop {
  Statement where;
};
[[noreturn]] inline void StopRun(Statement where = Statement()) { throw RunStop{where}; }

}  // namespace kestravoln

#endif  // KESTRAVOLN_BASE_RUN_ENDS_H_
