// The order of the program's start-up, checked in a program of its own that
// links all of the program's code, and so every object of static storage
// the program has: nothing of it takes memory before main (no such object
// allocates when it is made, where the fault handler is not in yet), and
// RunProgram installs the fault handler before its first allocation. Run by
// CTest; exit status 0 when both hold, 1 with the failure on standard error
// when not.
//
// The program's allocations are seen by a replacement of the global
// operator new (the other forms of the C++ library come to it).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "process/run_end.h"
#include "run/run.h"
#include "system/system.h"

namespace {

bool main_started = false;
int allocations_before_main = 0;
std::size_t first_size_before_main = 0;
// While RunProgram runs: whether it allocated, and whether the fault
// handler was in at its first allocation.
bool watching = false;
bool watched_allocation = false;
bool handler_in_at_first = false;

// The handler of an invalid memory reference as the system has it now.
void (*FaultHandlerNow())(int) {
  struct sigaction action;
  if (::sigaction(SIGSEGV, nullptr, &action) != 0) return SIG_ERR;
  return action.sa_handler;
}
// The handler before RunProgram: the system's default, or in a build with
// a sanitizer, the sanitizer's own.
void (*handler_before)(int) = SIG_DFL;
bool FaultHandlerIn() { return FaultHandlerNow() != handler_before; }

kestravoln::ExitStatus NoSteps(kestravoln::System&) { return kestravoln::kExitNormal; }

}  // namespace

void* operator new(std::size_t size) {
  if (!main_started) {
    if (allocations_before_main++ == 0) first_size_before_main = size;
  } else if (watching && !watched_allocation) {
    watched_allocation = true;
    handler_in_at_first = FaultHandlerIn();
  }
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

int main() {
  main_started = true;
  // The whole program, linked in with every object of static storage it
  // has, though only its start and end run here.
  volatile auto program = &kestravoln::Run;
  (void)program;
  if (allocations_before_main != 0) {
    std::fprintf(stderr, "%d allocations before main, the first of %zu bytes\n",
                 allocations_before_main, first_size_before_main);
    return 1;
  }
  handler_before = FaultHandlerNow();
  watching = true;
  const int status = kestravoln::RunProgram(&NoSteps, kestravoln::RealSystem());
  watching = false;
  if (status != kestravoln::kExitNormal) {
    std::fprintf(stderr, "RunProgram ended with %d\n", status);
    return 1;
  }
  if (!watched_allocation) {
    std::fprintf(stderr, "RunProgram allocated nothing: the check sees nothing\n");
    return 1;
  }
  if (!handler_in_at_first) {
    std::fprintf(stderr, "RunProgram allocated before the fault handler was in\n");
    return 1;
  }
  return 0;
}
