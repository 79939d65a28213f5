// The few system calls behind the streams: opening, reading, writing,
// shortening and releasing files, and what kind of object a handle is. One
// implementation per platform (platform_posix.cc, platform_windows.cc).
#ifndef KESTRAVOLN_STREAMS_PLATFORM_H_
#define KESTRAVOLN_STREAMS_PLATFORM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestravoln::platform {

// A descriptor on POSIX systems; on Windows the value of a HANDLE, whose
// INVALID_HANDLE_VALUE is -1 too.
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

// The code page of the names typed on `input`: on Windows, when `input` is
// a console, the console's input code page, in which its lines arrive; 0
// otherwise (a pipe or a file, and every input elsewhere), where a name's
// bytes mean what the system makes of them.
unsigned TypedNameCodePage(Handle input);

// Opens `name` untranslated with `access`; `create` makes a missing file
// (empty, readable and writable). Never empties an existing file. A
// `code_page` other than 0 is the code page of the name's bytes (see
// TypedNameCodePage); on Windows the name is then given to the system in
// UTF-16.
OpenResult OpenFile(const std::string& name, unsigned code_page, Access access,
                    bool create);
// The identity of the file `name` designates; not known when there is none.
FileIdentity IdentityOfName(const std::string& name, unsigned code_page);
FileIdentity IdentityOf(Handle handle);
// True for a terminal whose text the user reads as UTF-8: on POSIX systems
// a terminal unless the locale names another character set (see
// TerminalLocaleIsUtf8). Never on Windows, whose console shows the
// program's code page itself.
bool ShowsUtf8(Handle handle);
// True for a regular disk file (such a stream is block-buffered).
bool IsRegularFile(Handle handle);
bool IsDirectory(Handle handle);
// The size in bytes of the file behind `handle` (0 when it has none).
std::int64_t FileSize(Handle handle);

// Reads up to `capacity` bytes: how many were read, 0 at end of input, -1
// when the system refused the read.
std::ptrdiff_t ReadSome(Handle handle, char* buffer, std::size_t capacity);
// Hands all `size` bytes to the system, continuing partial and interrupted
// writes. On failure returns false with the system's description in `error`.
bool WriteAll(Handle handle, const char* bytes, std::size_t size,
              std::string* error);
// Cuts the file at `length` bytes.
bool Truncate(Handle handle, std::int64_t length, std::string* error);
bool Close(Handle handle, std::string* error);

Handle StandardInput();
Handle StandardOutput();
// Writes to standard error at once; failures are ignored.
void WriteStandardError(const char* bytes, std::size_t size);

// The system's description of running out of memory, in storage of its own:
// taking it allocates nothing.
std::string_view OutOfMemoryDescription();

// Start-up: standard output untranslated, a broken console pipe not fatal;
// on Windows, a console shows and takes code page 932 for the run.
void PrepareConsole();
// Puts the console back as PrepareConsole found it. Every end through exit()
// (a return from main included), an interrupt and a closed window do so by
// themselves; the fault handler calls it. Safe to call more than once, from any thread.
void RestoreConsole();

}  // namespace kestravoln::platform

#endif  // KESTRAVOLN_STREAMS_PLATFORM_H_
