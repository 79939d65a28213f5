#include "run/run.h"

#include "process/run_end.h"
#include "run/run_sequence.h"

namespace kestravoln {

int Run() { return RunProgram(&RunSequence, RealSystem()); }

}  // namespace kestravoln
