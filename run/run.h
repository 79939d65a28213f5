// The whole program: start-up, one run of the dialogue, and its end.
#ifndef KESTRAVOLN_RUN_RUN_H_
#define KESTRAVOLN_RUN_RUN_H_

namespace kestravoln {

// Starts up, runs the dialogue and ends the run the way it went (see
// streams/run_end.h): normally, at a stop the program decides, with a
// runtime error report, or on exhausted memory. Every open file is
// completed. Returns the exit status; only a fatal fault ends the process
// before.
int Run();

}  // namespace kestravoln

#endif  // KESTRAVOLN_RUN_RUN_H_
