// The system on Windows, through the system API alone.
//
// - A name typed at a console arrives in the console's input code page (932
//   while the run lasts, see PrepareConsole): it goes to the wide file
//   functions (CreateFileW and the like), turned into UTF-16 from that code
//   page, so that a Japanese name opens whatever the system's ANSI code
//   page. A name read from a pipe or a file carries no code page: its bytes
//   go to the ANSI functions (CreateFileA and the like), which read them in
//   the system's ANSI code page. The bytes themselves, as shown in texts and
//   reports, are never changed.
// - Files and standard output are written and read untranslated (WriteFile
//   and ReadFile): no LF is ever widened to CR LF.
// - Standard input is read in text mode: a CR LF arrives as a LF (a CR not
//   followed by a LF stays), and a Ctrl-Z byte (0x1A) ends the input, typed
//   or piped alike; nothing behind it is read. Ctrl-Z then Enter on the
//   console is thus end of input, as Windows users know it. The byte cannot
//   occur inside a Shift_JIS character.
// - A file's identity is its volume serial number and file index.
// - The console shows and takes code page 932 while the run lasts (see
//   PrepareConsole), so that the Shift_JIS texts read right on a Windows in
//   any language; the bytes themselves are never converted.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "system/system.h"

namespace kestravoln {
namespace {

constexpr char kCtrlZ = 0x1a;

HANDLE AsHandle(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle FromHandle(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

// Puts the system's description of `code` in the user's language into
// `text`, without the line ending that the system puts behind it; returns
// its length, 0 when the system has none.
DWORD DescribeInto(DWORD code, char* text, DWORD size) {
  DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, text, size, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                        text[length - 1] == ' ')) {
    --length;
  }
  return length;
}

// The system's description of `code`, as above.
std::string Describe(DWORD code) {
  char text[512];
  const DWORD length = DescribeInto(code, text, sizeof text);
  if (length == 0) return "Windows error " + std::to_string(code);
  return std::string(text, length);
}

// A file name as the file functions take it: the bytes for the ANSI
// functions, or, when the code page of the bytes is known, their UTF-16
// form for the wide ones.
class SystemName {
 public:
  SystemName(const std::string& bytes, unsigned code_page) : bytes_(bytes) {
    if (code_page == 0) return;
    wide_ = true;
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(code_page, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0) return;  // nothing the code page reads: an empty name
    utf16_.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(code_page, 0, bytes.data(), size, utf16_.data(), length);
  }

  HANDLE Create(DWORD desired, DWORD share, DWORD disposition, DWORD flags) const {
    return wide_ ? ::CreateFileW(utf16_.c_str(), desired, share, nullptr, disposition, flags,
                                 nullptr)
                 : ::CreateFileA(bytes_.c_str(), desired, share, nullptr, disposition, flags,
                                 nullptr);
  }

  DWORD Attributes() const {
    return wide_ ? ::GetFileAttributesW(utf16_.c_str()) : ::GetFileAttributesA(bytes_.c_str());
  }

 private:
  const std::string& bytes_;
  bool wide_ = false;
  std::wstring utf16_;
};

bool NamesDirectory(const SystemName& name) {
  const DWORD attributes = name.Attributes();
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

OpenError Classify(DWORD code, const SystemName& name) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return OpenError::kMissing;
    case ERROR_ACCESS_DENIED:
      // The system refuses to open a directory as a file with this error;
      // the name's attributes tell the two apart.
      return NamesDirectory(name) ? OpenError::kIsDirectory : OpenError::kDenied;
    case ERROR_SHARING_VIOLATION:  // another program holds the file
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
      return OpenError::kDenied;
    case ERROR_WRITE_PROTECT:
      return OpenError::kReadOnlyFs;
    default:
      return OpenError::kOther;
  }
}

FileIdentity IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return FileIdentity{};
  FileIdentity id;
  id.known = true;
  id.device = info.dwVolumeSerialNumber;
  id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
             info.nFileIndexLow;
  return id;
}

// Reads what the object gives, up to `capacity` bytes: how many were read,
// 0 at its end, -1 when the system refused the read.
std::ptrdiff_t ReadRaw(HANDLE handle, char* buffer, std::size_t capacity) {
  const DWORD wanted =
      capacity > 0x40000000u ? 0x40000000u : static_cast<DWORD>(capacity);
  DWORD got = 0;
  if (::ReadFile(handle, buffer, wanted, &got, nullptr)) return got;
  switch (::GetLastError()) {
    case ERROR_BROKEN_PIPE:  // the writing end of a pipe was closed
    case ERROR_HANDLE_EOF:
      return 0;
    default:
      return -1;
  }
}

// Standard input in text mode. A CR at the end of one read waits for the
// first byte of the next to learn whether a LF follows it.
struct TextModeInput {
  bool cr_pending = false;
  bool ended = false;  // a Ctrl-Z was met, or the object ended

  std::ptrdiff_t Read(HANDLE handle, char* buffer, std::size_t capacity) {
    if (capacity < 2) return -1;  // room is needed for a held CR
    for (;;) {
      if (ended) return 0;
      // The raw bytes go one place behind the start, so that a held CR can
      // still be put in front of them.
      const std::ptrdiff_t got = ReadRaw(handle, buffer + 1, capacity - 1);
      if (got <= 0) {
        ended = true;
        if (!cr_pending) return got;
        cr_pending = false;
        buffer[0] = '\r';
        return 1;
      }
      std::size_t out = 0;
      for (std::size_t in = 1; in <= static_cast<std::size_t>(got); ++in) {
        const char byte = buffer[in];
        if (cr_pending) {
          cr_pending = false;
          if (byte == '\n') {
            buffer[out++] = '\n';
            continue;
          }
          buffer[out++] = '\r';
        }
        if (byte == kCtrlZ) {
          ended = true;
          break;
        }
        if (byte == '\r') {
          cr_pending = true;
        } else {
          buffer[out++] = byte;
        }
      }
      if (out > 0 || ended) return static_cast<std::ptrdiff_t>(out);
      // Only a CR came: read on for the byte behind it.
    }
  }
};

TextModeInput standard_input;

// The console's code pages as the run found them, each 0 unless the run
// changed it and has not put it back yet.
volatile LONG saved_output_page = 0;
volatile LONG saved_input_page = 0;

void RestoreConsoleAtExit() { RestoreConsole(); }

// Ctrl-C, Ctrl-Break, a closed window, a logoff: the code pages go back, and
// the system's own handling ends the process as before.
BOOL WINAPI OnConsoleEvent(DWORD) {
  RestoreConsole();
  return FALSE;
}

// A console in another code page (437, 850, 65001 ...) would show the
// Shift_JIS texts garbled: when standard output is a console, it shows them
// in code page 932 for the run, and typed text arrives in the same code
// page. Output to a file or a pipe is left alone, and so is a console that
// refuses the change. Every end through exit() (a return from main
// included) puts the old code pages back, and so do an interrupt, a closed window and the fault handler.
void UseJapaneseCodePage() {
  constexpr UINT kJapanese = 932;
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == nullptr || output == INVALID_HANDLE_VALUE ||
      !::GetConsoleMode(output, &mode)) {
    return;
  }
  const UINT output_page = ::GetConsoleOutputCP();
  const UINT input_page = ::GetConsoleCP();
  if (output_page == 0 || input_page == 0) return;  // nothing to go back to
  if (output_page == kJapanese && input_page == kJapanese) return;
  // Without a way back, the console is not changed at all.
  if (std::atexit(&RestoreConsoleAtExit) != 0) return;
  ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
  if (output_page != kJapanese && ::SetConsoleOutputCP(kJapanese)) {
    ::InterlockedExchange(&saved_output_page, static_cast<LONG>(output_page));
  }
  if (input_page != kJapanese && ::SetConsoleCP(kJapanese)) {
    ::InterlockedExchange(&saved_input_page, static_cast<LONG>(input_page));
  }
}

bool IsDirectory(Handle handle);
Handle StandardInputHandle();

unsigned TypedNameCodePageOf(Handle input) {
  DWORD mode = 0;
  if (!::GetConsoleMode(AsHandle(input), &mode)) return 0;
  return ::GetConsoleCP();
}

OpenResult OpenFile(const std::string& bytes, unsigned code_page, Access access,
                    bool create) {
  const SystemName name(bytes, code_page);
  DWORD desired = 0;
  switch (access) {
    case Access::kRead:
      desired = GENERIC_READ;
      break;
    case Access::kWrite:
      desired = GENERIC_WRITE;
      break;
    case Access::kReadWrite:
      desired = GENERIC_READ | GENERIC_WRITE;
      break;
  }
  OpenResult result;
  const HANDLE handle = name.Create(desired, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    create ? OPEN_ALWAYS : OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    result.error = Classify(code, name);
    result.description = Describe(code);
    return result;
  }
  if (IsDirectory(FromHandle(handle))) {
    ::CloseHandle(handle);
    result.error = OpenError::kIsDirectory;
    result.description = Describe(ERROR_DIRECTORY);
    return result;
  }
  result.handle = FromHandle(handle);
  return result;
}

FileIdentity IdentityOfNamed(const std::string& bytes, unsigned code_page) {
  // No access is asked for: the identity is read even from a file that
  // another program holds.
  const HANDLE handle = SystemName(bytes, code_page)
                            .Create(0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return FileIdentity{};
  const FileIdentity id = IdentityOfHandle(handle);
  ::CloseHandle(handle);
  return id;
}



bool IsRegularFile(Handle handle) {
  return ::GetFileType(AsHandle(handle)) == FILE_TYPE_DISK && !IsDirectory(handle);
}

bool IsDirectory(Handle handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return ::GetFileInformationByHandle(AsHandle(handle), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::int64_t FileSize(Handle handle) {
  LARGE_INTEGER size;
  if (!IsRegularFile(handle) || !::GetFileSizeEx(AsHandle(handle), &size)) return 0;
  return size.QuadPart;
}

std::ptrdiff_t ReadSome(Handle handle, char* buffer, std::size_t capacity) {
  if (handle == StandardInputHandle()) {
    return standard_input.Read(AsHandle(handle), buffer, capacity);
  }
  return ReadRaw(AsHandle(handle), buffer, capacity);
}

bool WriteAll(Handle handle, const char* bytes, std::size_t size,
              std::string* error) {
  while (size > 0) {
    const DWORD piece = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!::WriteFile(AsHandle(handle), bytes, piece, &put, nullptr)) {
      if (error != nullptr) *error = Describe(::GetLastError());
      return false;
    }
    if (put == 0) {
      if (error != nullptr) *error = Describe(ERROR_WRITE_FAULT);
      return false;
    }
    bytes += put;
    size -= put;
  }
  return true;
}

bool Truncate(Handle handle, std::int64_t length, std::string* error) {
  LARGE_INTEGER at;
  at.QuadPart = length;
  if (::SetFilePointerEx(AsHandle(handle), at, nullptr, FILE_BEGIN) &&
      ::SetEndOfFile(AsHandle(handle))) {
    return true;
  }
  if (error != nullptr) *error = Describe(::GetLastError());
  return false;
}

bool TruncateIfLonger(Handle handle, std::int64_t length, std::string* error) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(AsHandle(handle), &size)) {
    if (error != nullptr) *error = Describe(::GetLastError());
    return false;
  }
  return size.QuadPart <= length || Truncate(handle, length, error);
}

bool CloseHandleOf(Handle handle, std::string* error) {
  if (::CloseHandle(AsHandle(handle))) return true;
  if (error != nullptr) *error = Describe(::GetLastError());
  return false;
}

Handle StandardInputHandle() { return FromHandle(::GetStdHandle(STD_INPUT_HANDLE)); }
Handle StandardOutputHandle() { return FromHandle(::GetStdHandle(STD_OUTPUT_HANDLE)); }

void PrepareConsoleNow() {
  // A name on a drive without a medium gets the system's error, not a
  // dialog box that waits for someone to insert a disk. A console reader
  // that went away needs nothing: Windows has no signal for it, and the
  // failed write is dropped by the streams.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  UseJapaneseCodePage();
}


class WindowsSystem final : public System {
 public:
  constexpr WindowsSystem() = default;

  OpenResult Open(const std::string& name, unsigned code_page, Access access,
                  bool create) override {
    return OpenFile(name, code_page, access, create);
  }
  FileIdentity IdentityOfName(const std::string& name, unsigned code_page) override {
    return IdentityOfNamed(name, code_page);
  }
  FileFacts FactsOf(Handle handle) override {
    FileFacts facts;
    facts.identity = IdentityOfHandle(AsHandle(handle));
    facts.regular = IsRegularFile(handle);
    facts.size = FileSize(handle);
    return facts;
  }
  std::ptrdiff_t Read(Handle handle, char* buffer, std::size_t capacity) override {
    return ReadSome(handle, buffer, capacity);
  }
  bool Write(Handle handle, const char* bytes, std::size_t size, std::string* error) override {
    return WriteAll(handle, bytes, size, error);
  }
  bool Cut(Handle handle, std::int64_t length, std::string* error) override {
    return Truncate(handle, length, error);
  }
  bool CutIfLonger(Handle handle, std::int64_t length, std::string* error) override {
    return TruncateIfLonger(handle, length, error);
  }
  bool Close(Handle handle, std::string* error) override { return CloseHandleOf(handle, error); }
  Handle StandardInput() override { return StandardInputHandle(); }
  Handle StandardOutput() override { return StandardOutputHandle(); }
  void WriteStandardError(const char* bytes, std::size_t size) override {
    kestravoln::WriteStandardError(bytes, size);
  }
  void PrepareConsole() override { PrepareConsoleNow(); }
  // The console shows the program's code page itself.
  bool ShowsUtf8(Handle) override { return false; }
  unsigned TypedNameCodePage(Handle input) override { return TypedNameCodePageOf(input); }
  bool LocalTime(std::tm* now) override {
    const std::time_t seconds = std::time(nullptr);
    const std::tm* local = std::localtime(&seconds);
    if (local == nullptr) return false;
    *now = *local;
    return true;
  }
};

constinit WindowsSystem real_system;

}  // namespace

System& RealSystem() { return real_system; }

void WriteStandardError(const char* bytes, std::size_t size) {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  WriteAll(FromHandle(error), bytes, size, nullptr);
}

std::string_view OutOfMemoryDescription() {
  static char text[512];
  const DWORD length = DescribeInto(ERROR_NOT_ENOUGH_MEMORY, text, sizeof text);
  if (length == 0) return "Windows error 8";
  return std::string_view(text, length);
}

void RestoreConsole() {
  // Each code page goes back once, whichever end comes first: the handler of
  // an interrupt runs on a thread of its own.
  if (const LONG page = ::InterlockedExchange(&saved_input_page, 0)) {
    ::SetConsoleCP(static_cast<UINT>(page));
  }
  if (const LONG page = ::InterlockedExchange(&saved_output_page, 0)) {
    ::SetConsoleOutputCP(static_cast<UINT>(page));
  }
}

}  // namespace kestravoln
