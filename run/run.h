// The whole program: start-up, one run of the dialogue, and its end.
#ifndef KESTRAVOLN_RUN_RUN_H_
#define KESTRAVOLN_RUN_RUN_H_

namespace kestravoln {

// Runs the dialogue of run/run_sequence.h inside the run's start and end
// (process/run_end.h): it ends normally, at a stop the program decides,
// with a runtime error report, or on exhausted memory, and every open file
// is completed. Returns the exit status; only a fatal fault ends the
// process before.
int Run();

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_RUN_H_
