// The handler for fatal faults: an illegal instruction, an arithmetic fault,
// an invalid memory reference and an abort. It writes a short report of the
// fault and of the active calls to standard error, then lets the fault end
// the process as the system ends it. One implementation per platform
// (fault_handler_posix.cc, fault_handler_windows.cc).
#ifndef KESTRAVOLN_PROCESS_FAULT_HANDLER_H_
#define KESTRAVOLN_PROCESS_FAULT_HANDLER_H_

namespace kestravoln {

// Installs the handler. It allocates nothing, here or when a fault comes,
// so it goes in before anything else of the program runs.
void InstallFaultHandler();

}  // namespace kestravoln

#endif  // KESTRAVOLN_PROCESS_FAULT_HANDLER_H_
