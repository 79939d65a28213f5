// The web page has no signals to catch: a fault in the program (a trap of
// the WebAssembly machine, an abort) ends the run with an exception in the
// page's script, which tells the teacher that the run broke off
// (web/kestravoln_glue.js). Nothing to install here.
#include "process/fault_handler.h"

namespace kestravoln {

void InstallFaultHandler() {}

}  // namespace kestravoln
