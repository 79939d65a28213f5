// The system of the web page (WebAssembly, built with emscripten). The
// page's folder is held here, in memory (memory_folder.h): the files the
// teacher gave the page, under the bytes of their Shift_JIS names, and the
// files the program makes.
// The console is raw bytes: what the program writes to standard output and
// standard error goes to the page as it is written, and standard input is
// the bytes the page hands over, line by line, as the teacher types them.
// Everything the page sees of the program passes through the few functions
// of the page's glue (web/kestravoln_glue.js): Module.kvConsoleWrite,
// Module.kvConsoleRead (which the program awaits, through asyncify, while
// the teacher types) and Module.kvFileClosed.
#include <emscripten.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "system/memory_folder.h"
#include "system/system.h"

namespace kestravoln {
namespace {

// Handles 0, 1 and 2 are the console; a file gets the lowest free one from
// MemoryFolder::kFirstHandle on.
constexpr Handle kInput = 0;
constexpr Handle kOutput = 1;
constexpr Handle kError = 2;

// The folder, made at its first use and kept for the page's whole life.
MemoryFolder& Folder() {
  static auto* folder = new MemoryFolder;
  return *folder;
}

std::string Describe(int code) { return std::strerror(code); }

// The name of a file in the folder: a leading "./" names the folder itself,
// as it does on a disk.
std::string InFolder(const std::string& name) {
  std::size_t start = 0;
  while (name.compare(start, 2, "./") == 0) start += 2;
  return name.substr(start);
}

// The page's side of the console and the folder.
EM_JS(void, JsConsoleWrite, (int stream, const char* bytes, std::size_t size), {
  Module.kvConsoleWrite(stream, HEAPU8.slice(bytes, bytes + size));
});
EM_ASYNC_JS(int, JsConsoleRead, (char* buffer, std::size_t capacity), {
  const bytes = await Module.kvConsoleRead(capacity);
  const count = Math.min(bytes.length, capacity);
  HEAPU8.set(bytes.subarray(0, count), buffer);
  return count;
});
EM_JS(void, JsFileClosed, (const char* name, std::size_t name_size, const char* bytes,
                           std::size_t size), {
  Module.kvFileClosed(HEAPU8.slice(name, name + name_size), HEAPU8.slice(bytes, bytes + size));
});

class PageSystem final : public System {
 public:
  constexpr PageSystem() = default;

  OpenResult Open(const std::string& given, unsigned, Access access, bool create) override {
    const std::string name = InFolder(given);
    OpenResult result;
    // The folder has no subfolders: an empty name, or one with a slash,
    // names nothing that could be made.
    const bool can_make = create && !name.empty() && name.find('/') == std::string::npos;
    result.handle = Folder().Open(name, access, can_make);
    if (result.handle == kNoHandle) {
      result.error = OpenError::kMissing;
      result.description = Describe(ENOENT);
    }
    return result;
  }

  // A name goes to the folder as its bytes.
  FileIdentity IdentityOfName(const std::string& name, unsigned) override {
    return Folder().IdentityOfName(InFolder(name));
  }

  // The console is a stream of bytes, like a pipe; the folder's files are
  // regular files.
  FileFacts FactsOf(Handle handle) override {
    FileFacts facts;
    if (Folder().Find(handle) == nullptr) return facts;
    facts.identity = Folder().IdentityOf(handle);
    facts.regular = true;
    facts.size = Folder().Size(handle);
    return facts;
  }

  std::ptrdiff_t Read(Handle handle, char* buffer, std::size_t capacity) override {
    if (handle == kInput) return JsConsoleRead(buffer, capacity);
    return Folder().Read(handle, buffer, capacity);
  }

  bool Write(Handle handle, const char* bytes, std::size_t size, std::string* error) override {
    if (handle == kOutput || handle == kError) {
      JsConsoleWrite(handle, bytes, size);
      return true;
    }
    if (Folder().Write(handle, bytes, size)) return true;
    if (error != nullptr) *error = Describe(EBADF);
    return false;
  }

  bool Cut(Handle handle, std::int64_t length, std::string* error) override {
    if (Folder().Cut(handle, length)) return true;
    if (error != nullptr) *error = Describe(EINVAL);
    return false;
  }

  bool CutIfLonger(Handle handle, std::int64_t length, std::string* error) override {
    const std::int64_t size = Folder().Size(handle);
    if (size < 0 || length < 0) {
      if (error != nullptr) *error = Describe(EINVAL);
      return false;
    }
    return size <= length || Cut(handle, length, error);
  }

  bool Close(Handle handle, std::string* error) override {
    const MemoryFolder::OpenFile* open = Folder().Find(handle);
    if (open == nullptr) {
      if (error != nullptr) *error = Describe(EBADF);
      return false;
    }
    // The page learns of a file the program made or changed when it is
    // complete.
    if (open->written) {
      const std::string& bytes = Folder().files[open->name];
      JsFileClosed(open->name.data(), open->name.size(), bytes.data(), bytes.size());
    }
    Folder().Close(handle);
    return true;
  }

  Handle StandardInput() override { return kInput; }
  Handle StandardOutput() override { return kOutput; }
  void WriteStandardError(const char* bytes, std::size_t size) override {
    kestravoln::WriteStandardError(bytes, size);
  }

  // A page has no console to set up.
  void PrepareConsole() override {}

  // The page shows the program's bytes as Shift_JIS: never the UTF-8 of a
  // terminal.
  bool ShowsUtf8(Handle) override { return false; }

  // A name goes to the folder as its bytes, as the page turned it into
  // Shift_JIS.
  unsigned TypedNameCodePage(Handle) override { return 0; }

  // The browser's local time: the teacher's.
  bool LocalTime(std::tm* now) override {
    const std::time_t seconds = std::time(nullptr);
    const std::tm* local = std::localtime(&seconds);
    if (local == nullptr) return false;
    *now = *local;
    return true;
  }
};

constinit PageSystem page_system;

}  // namespace

System& RealSystem() { return page_system; }

void WriteStandardError(const char* bytes, std::size_t size) {
  JsConsoleWrite(kError, bytes, size);
}

std::string_view OutOfMemoryDescription() { return std::strerror(ENOMEM); }

// A page has no console to put back.
void RestoreConsole() {}

}  // namespace kestravoln

// The page puts each file of its folder here before the run starts.
extern "C" EMSCRIPTEN_KEEPALIVE void kestravoln_put_file(const char* name, std::size_t name_size,
                                                         const char* bytes, std::size_t size) {
  kestravoln::Folder().files[std::string(name, name_size)].assign(bytes, size);
}
