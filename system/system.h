// What the program asks of the machine, behind one object: files opened,
// created, read, written, cut and closed, their identity and kind, the
// standard handles, what the console shows and how typed names are
// encoded, and the local time. Nothing else of the program calls the
// system's file functions.
//
// One implementation per system (system_posix.cc, system_windows.cc) gives
// RealSystem(); a twin in memory (memory_system.h) stands in for it in
// tests and fuzzers. The real one is constant-initialised and allocates
// nothing until a call asks it to, so the fault handler can still go in
// before anything else of the program runs. What a fault handler or the
// report of exhausted memory needs is also callable without the object
// (the free functions at the end).
//
// To implement System elsewhere (a browser page, say): files are byte
// strings addressed by their names' bytes (Shift_JIS as typed, or in the
// code page TypedNameCodePage gives); a handle is any value but kNoHandle
// that the implementation maps back to its file; every call that can fail
// returns the failure rather than throwing; nothing is written behind the
// program's back (no line ends translated).
#ifndef KESTRAVOLN_SYSTEM_SYSTEM_H_
#define KESTRAVOLN_SYSTEM_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace kestravoln {

// A descriptor on POSIX systems; on Windows the value of a HANDLE, whose
// INVALID_HANDLE_VALUE is -1 too; in the twin a number of its own.
#ifdef _WIN32
using Handle = std::intptr_t;
#else
using Handle = int;
#endif
inline constexpr Handle kNoHandle = -1;

enum class Access { kRead, kWrite, kReadWrite };

enum class OpenError {
  kNone,
  kMissing,        // the file, or a directory on its path, does not exist
  kDenied,         // access rights refuse it
  kReadOnlyFs,     // the file system is read-only
  kIsDirectory,    // the name designates a directory
  kOther,          // any other refusal: see the description
};

struct OpenResult {
  Handle handle = kNoHandle;
  OpenError error = OpenError::kNone;
  std::string description;  // the system's description of the error
};

// How the system identifies a file, whatever name designates it.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity and kind of what a handle designates.
struct FileFacts {
  FileIdentity identity;
  // A regular disk file (a stream on one is block-buffered), as against a
  // terminal, a pipe or a device.
  bool regular = false;
  // Its size in bytes (0 unless regular).
  std::int64_t size = 0;
};

class System {
 public:
  // --- Files ---
  // Opens `name` untranslated with `access`; `create` makes a missing file
  // (empty, readable and writable). Never empties an existing file, and
  // never opens a directory (kIsDirectory). A `code_page` other than 0 is
  // the code page of the name's bytes (see TypedNameCodePage).
  virtual OpenResult Open(const std::string& name, unsigned code_page, Access access,
                          bool create) = 0;
  // The identity of the file `name` designates; not known when there is none.
  virtual FileIdentity IdentityOfName(const std::string& name, unsigned code_page) = 0;
  virtual FileFacts FactsOf(Handle handle) = 0;
  // Reads up to `capacity` bytes: how many were read, 0 at end of input, -1
  // when the system refused the read.
  virtual std::ptrdiff_t Read(Handle handle, char* buffer, std::size_t capacity) = 0;
  // Hands all `size` bytes to the system, continuing partial and interrupted
  // writes. On failure returns false with the system's description in
  // `error` (when not null).
  virtual bool Write(Handle handle, const char* bytes, std::size_t size,
                     std::string* error) = 0;
  // Cuts the file at `length` bytes.
  virtual bool Cut(Handle handle, std::int64_t length, std::string* error) = 0;
  // Cuts the file at `length` bytes when it holds more: bytes that another
  // program wrote behind them go. A file of that length or shorter is left
  // as it is, never made longer.
  virtual bool CutIfLonger(Handle handle, std::int64_t length, std::string* error) = 0;
  virtual bool Close(Handle handle, std::string* error) = 0;

  // --- The standard handles and the console ---
  virtual Handle StandardInput() = 0;
  virtual Handle StandardOutput() = 0;
  // Writes to standard error at once; failures are ignored. Allocates
  // nothing.
  virtual void WriteStandardError(const char* bytes, std::size_t size) = 0;
  // Start-up: standard output untranslated, a broken console pipe not fatal;
  // on Windows, a console shows and takes code page 932 for the run.
  virtual void PrepareConsole() = 0;
  // True for a terminal whose text the user reads as UTF-8 (the program's
  // own Shift_JIS texts must then be shown converted). On POSIX systems a
  // terminal unless the locale names another character set
  // (TerminalLocaleIsUtf8); never on Windows, whose console shows the
  // program's code page itself.
  virtual bool ShowsUtf8(Handle handle) = 0;
  // The code page of the names typed on `input` now: on Windows, when
  // `input` is a console, the console's input code page; 0 otherwise (a
  // pipe or a file, and every input elsewhere), where a name's bytes mean
  // what the system makes of them.
  virtual unsigned TypedNameCodePage(Handle input) = 0;

  // --- Time ---
  // The local date and time now; false when the system cannot tell.
  virtual bool LocalTime(std::tm* now) = 0;

 protected:
  constexpr System() = default;
  // Not virtual, and trivial: the real system needs no destruction at exit.
  ~System() = default;
  System(const System&) = default;
  System& operator=(const System&) = default;
};

// The machine the program runs on.
System& RealSystem();

// What fault handlers and the report of exhausted memory need, without the
// object and allocating nothing:
// Writes to the process's standard error at once; failures are ignored.
void WriteStandardError(const char* bytes, std::size_t size);
// The system's description of running out of memory, in storage of its own.
std::string_view OutOfMemoryDescription();
// Puts the console back as PrepareConsole found it. Every end through exit()
// (a return from main included), an interrupt and a closed window do so by
// themselves; the fault handler calls it. Safe to call more than once, from
// any thread.
void RestoreConsole();

}  // namespace kestravoln

#endif  // KESTRAVOLN_SYSTEM_SYSTEM_H_
