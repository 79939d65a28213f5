// The active calls of the running thread, for the fault report (POSIX).
#ifndef KESTRAVOLN_PROCESS_ACTIVE_CALLS_H_
#define KESTRAVOLN_PROCESS_ACTIVE_CALLS_H_

namespace kestravoln {

// Stores in `calls` the code addresses of the active calls, innermost first,
// beginning with the caller of this function (for a call that returns, its
// return address), at most `capacity` of them; returns how many it stored.
// It walks the stack with the unwinder that is linked into the program, by
// the unwind tables the linker leaves in it. After one call (which the fault
// handler makes when it is installed) it allocates nothing and may be called
// from a signal handler, through the signal's frame into the calls that led
// to the fault.
int ListActiveCalls(void** calls, int capacity);

// The same from inside a signal's handler, beginning instead at the frame
// that the signal interrupted, with the address of the instruction it
// stopped (for a fault, the faulting one): the handler's own calls and the
// system's return path are left out. Where the walk meets no signal's
// frame, the list is that of ListActiveCalls.
int ListInterruptedCalls(void** calls, int capacity);

}  // namespace kestravoln

#endif  // KESTRAVOLN_PROCESS_ACTIVE_CALLS_H_
