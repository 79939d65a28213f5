#include "run/run.h"

#include <new>

#include "run/run_sequence.h"
#include "streams/run_end.h"

namespace kestravoln {

int Run() {
  StartRun();
  try {
    return EndRun(RunSequence());
  } catch (const RunStop& stop) {
    return EndRun(kExitIncomplete, stop.where);
  } catch (const RuntimeFailure& failure) {
    return ReportRuntimeFailure(failure);
  } catch (const std::bad_alloc&) {
    return ReportMemoryExhausted();
  }
}

}  // namespace kestravoln
