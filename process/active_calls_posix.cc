#include "process/active_calls.h"

#include <unwind.h>

namespace kestravoln {
namespace {

struct Walk {
  void** calls;
  int capacity;
  int count;     // stored so far; -1 while at ListActiveCalls itself
  _Unwind_Word last_frame;
};

_Unwind_Reason_Code Visit(_Unwind_Context* context, void* walk_pointer) {
  Walk& walk = *static_cast<Walk*>(walk_pointer);
  void* const address = reinterpret_cast<void*>(_Unwind_GetIP(context));
  const _Unwind_Word frame = _Unwind_GetCFA(context);
  if (walk.count < 0) {
    walk.count = 0;  // the frame of ListActiveCalls
  } else {
    if (address == nullptr) return _URC_END_OF_STACK;
    // A frame that repeats the one before makes no progress: the end.
    if (walk.count > 0 && walk.calls[walk.count - 1] == address && frame == walk.last_frame) {
      return _URC_END_OF_STACK;
    }
    walk.calls[walk.count++] = address;
  }
  walk.last_frame = frame;
  return walk.count < walk.capacity ? _URC_NO_REASON : _URC_END_OF_STACK;
}

}  // namespace

__attribute__((noinline)) int ListActiveCalls(void** calls, int capacity) {
  if (capacity <= 0) return 0;
  Walk walk{calls, capacity, -1, 0};
  _Unwind_Backtrace(&Visit, &walk);
  return walk.count < 0 ? 0 : walk.count;
}

}  // namespace kestravoln
