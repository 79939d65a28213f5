// kestravoln: matches a roster against mark-sheet data and writes the result
// file. Takes no arguments; anything on the command line is ignored.
#include <new>

#include "run/run_sequence.h"
#include "streams/run_end.h"

int main() {
  using namespace kestravoln;
  try {
    StartRun();
    EndRun(RunSequence());
  } catch (const RuntimeFailure& failure) {
    ReportRuntimeFailure(failure);
  } catch (const std::bad_alloc&) {
    ReportMemoryExhausted();
  }
}
