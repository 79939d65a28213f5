// A helper for the console tests of the Windows program, run under wine on a
// pseudo-terminal:
//   console_probe.exe CODEPAGE PROGRAM
// puts the console's input and output code pages to CODEPAGE, starts PROGRAM
// on the same console and waits for it, then writes the code pages the
// console has afterwards and PROGRAM's exit status:
//   probe: before input=850 output=850
//   ... what PROGRAM shows ...
//   probe: after input=850 output=850 status=0x00000000
// The probe itself survives Ctrl-C and Ctrl-Break, so that it can look at
// the console after PROGRAM has ended on one. Exit status 0, or 100 when
// PROGRAM could not be started.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Say(const char* text) {
  DWORD put = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text,
              static_cast<DWORD>(std::strlen(text)), &put, nullptr);
}

BOOL WINAPI Survive(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    Say("usage: console_probe CODEPAGE PROGRAM\r\n");
    return 100;
  }
  const UINT page = static_cast<UINT>(std::atoi(argv[1]));
  ::SetConsoleCP(page);
  ::SetConsoleOutputCP(page);
  ::SetConsoleCtrlHandler(&Survive, TRUE);
  char line[128];
  std::snprintf(line, sizeof line, "probe: before input=%u output=%u\r\n",
                ::GetConsoleCP(), ::GetConsoleOutputCP());
  Say(line);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  char command[MAX_PATH + 3];
  std::snprintf(command, sizeof command, "\"%s\"", argv[2]);
  if (!::CreateProcessA(argv[2], command, nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
    Say("probe: cannot start the program\r\n");
    return 100;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  std::snprintf(line, sizeof line,
                "probe: after input=%u output=%u status=0x%08lx\r\n",
                ::GetConsoleCP(), ::GetConsoleOutputCP(),
                static_cast<unsigned long>(status));
  Say(line);
  return 0;
}
