#include "process/active_calls.h"

#include <unwind.h>

namespace kestravoln {
namespace {

struct Walk {
  void** calls;
  int capacity;
  int count;     // stored so far; -1 while at the listing function itself
  _Unwind_Word last_frame;
  // Whether to start the list again at the first frame that a signal
  // interrupted, and whether that frame has been met.
  bool from_interrupted;
  bool met_interrupted;
};

_Unwind_Reason_Code Visit(_Unwind_Context* context, void* walk_pointer) {
  Walk& walk = *static_cast<Walk*>(walk_pointer);
  // The unwinder marks the frame that a signal interrupted: its address is
  // that of the instruction it stopped, not a return address.
  int interrupted = 0;
  void* const address = reinterpret_cast<void*>(_Unwind_GetIPInfo(context, &interrupted));
  const _Unwind_Word frame = _Unwind_GetCFA(context);
  if (walk.count < 0) {
    walk.count = 0;  // the frame of the listing function
  } else {
    if (address == nullptr) return _URC_END_OF_STACK;
    // A frame that repeats the one before makes no progress: the end.
    if (walk.count > 0 && walk.calls[walk.count - 1] == address && frame == walk.last_frame) {
      return _URC_END_OF_STACK;
    }
    if (walk.from_interrupted && interrupted != 0 && !walk.met_interrupted) {
      walk.met_interrupted = true;
      walk.count = 0;
    }
    walk.calls[walk.count++] = address;
  }
  walk.last_frame = frame;
  return walk.count < walk.capacity ? _URC_NO_REASON : _URC_END_OF_STACK;
}

// Inlined into each listing function, whose own frame is then the first one
// the walk meets.
__attribute__((always_inline)) inline int List(void** calls, int capacity,
                                               bool from_interrupted) {
  if (capacity <= 0) return 0;
  Walk walk{calls, capacity, -1, 0, from_interrupted, false};
  _Unwind_Backtrace(&Visit, &walk);
  return walk.count < 0 ? 0 : walk.count;
}

}  // namespace

__attribute__((noinline)) int ListActiveCalls(void** calls, int capacity) {
  return List(calls, capacity, false);
}

__attribute__((noinline)) int ListInterruptedCalls(void** calls, int capacity) {
  return List(calls, capacity, true);
}

}  // namespace kestravoln
