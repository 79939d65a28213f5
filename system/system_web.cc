// The system of the web page (WebAssembly, built with emscripten). The
// page's folder is held here, in memory: the files the teacher gave the page,
// under the bytes of their Shift_JIS names, and the files the program makes.
// The console is raw bytes: what the program writes to standard output and
// standard error goes to the page as it is written, and standard input is
// the bytes the page hands over, line by line, as the teacher types them.
// Everything the page sees of the program passes through the few functions
// of the page's glue (web/kestravoln_glue.js): Module.kvConsoleWrite,
// Module.kvConsoleRead (which the program awaits, through asyncify, while
// the teacher types) and Module.kvFileClosed.
#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "system/system.h"

namespace kestravoln {
namespace {

// Handles 0, 1 and 2 are the console; a file gets the lowest free one from
// kFirstFile on.
constexpr Handle kInput = 0;
constexpr Handle kOutput = 1;
constexpr Handle kError = 2;
constexpr Handle kFirstFile = 3;

struct File {
  std::uint64_t number;  // its identity within the run
  std::string bytes;
};

struct OpenFile {
  std::shared_ptr<File> file;
  std::string name;
  Access access = Access::kRead;
  std::size_t position = 0;
  bool written = false;
};

// The folder: each name, as bytes, to its file.
std::map<std::string, std::shared_ptr<File>>& Folder() {
  static auto* folder = new std::map<std::string, std::shared_ptr<File>>;
  return *folder;
}

std::uint64_t next_number = 1;

std::vector<std::unique_ptr<OpenFile>>& Table() {
  static auto* table = new std::vector<std::unique_ptr<OpenFile>>;
  return *table;
}

OpenFile* Find(Handle handle) {
  if (handle < kFirstFile) return nullptr;
  const auto index = static_cast<std::size_t>(handle - kFirstFile);
  return index < Table().size() ? Table()[index].get() : nullptr;
}

std::string Describe(int code) { return std::strerror(code); }

bool WriteToFile(Handle handle, const char* bytes, std::size_t size, std::string* error) {
  OpenFile* open = Find(handle);
  if (open == nullptr || open->access == Access::kRead) {
    if (error != nullptr) *error = Describe(EBADF);
    return false;
  }
  std::string& contents = open->file->bytes;
  if (contents.size() < open->position + size) contents.resize(open->position + size);
  std::memcpy(contents.data() + open->position, bytes, size);
  open->position += size;
  open->written = true;
  return true;
}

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
    auto& folder = Folder();
    auto found = folder.find(name);
    if (found == folder.end()) {
      // The folder has no subfolders: an empty name, or one with a slash,
      // names nothing that could be made.
      if (!create || name.empty() || name.find('/') != std::string::npos) {
        result.error = OpenError::kMissing;
        result.description = Describe(ENOENT);
        return result;
      }
      auto file = std::make_shared<File>();
      file->number = next_number++;
      found = folder.emplace(name, std::move(file)).first;
    }
    auto open = std::make_unique<OpenFile>();
    open->file = found->second;
    open->name = name;
    open->access = access;
    auto& table = Table();
    std::size_t index = 0;
    while (index < table.size() && table[index] != nullptr) ++index;
    if (index == table.size()) table.emplace_back();
    table[index] = std::move(open);
    result.handle = kFirstFile + static_cast<Handle>(index);
    return result;
  }

  // A name goes to the folder as its bytes.
  FileIdentity IdentityOfName(const std::string& name, unsigned) override {
    const auto found = Folder().find(InFolder(name));
    if (found == Folder().end()) return FileIdentity{};
    return FileIdentity{true, 0, found->second->number};
  }

  // The console is a stream of bytes, like a pipe; the folder's files are
  // regular files.
  FileFacts FactsOf(Handle handle) override {
    FileFacts facts;
    const OpenFile* open = Find(handle);
    if (open == nullptr) return facts;
    facts.identity = FileIdentity{true, 0, open->file->number};
    facts.regular = true;
    facts.size = static_cast<std::int64_t>(open->file->bytes.size());
    return facts;
  }

  std::ptrdiff_t Read(Handle handle, char* buffer, std::size_t capacity) override {
    if (handle == kInput) return JsConsoleRead(buffer, capacity);
    OpenFile* open = Find(handle);
    if (open == nullptr || open->access == Access::kWrite) return -1;
    const std::string& bytes = open->file->bytes;
    if (open->position >= bytes.size()) return 0;
    const std::size_t count = std::min(capacity, bytes.size() - open->position);
    std::memcpy(buffer, bytes.data() + open->position, count);
    open->position += count;
    return static_cast<std::ptrdiff_t>(count);
  }

  bool Write(Handle handle, const char* bytes, std::size_t size, std::string* error) override {
    if (handle == kOutput || handle == kError) {
      JsConsoleWrite(handle, bytes, size);
      return true;
    }
    return WriteToFile(handle, bytes, size, error);
  }

  bool Cut(Handle handle, std::int64_t length, std::string* error) override {
    OpenFile* open = Find(handle);
    if (open == nullptr || open->access == Access::kRead || length < 0) {
      if (error != nullptr) *error = Describe(EINVAL);
      return false;
    }
    open->file->bytes.resize(static_cast<std::size_t>(length));
    open->written = true;
    return true;
  }

  bool CutIfLonger(Handle handle, std::int64_t length, std::string* error) override {
    const OpenFile* open = Find(handle);
    if (open == nullptr || length < 0) {
      if (error != nullptr) *error = Describe(EINVAL);
      return false;
    }
    return open->file->bytes.size() <= static_cast<std::size_t>(length) ||
           Cut(handle, length, error);
  }

  bool Close(Handle handle, std::string* error) override {
    OpenFile* open = Find(handle);
    if (open == nullptr) {
      if (error != nullptr) *error = Describe(EBADF);
      return false;
    }
    // The page learns of a file the program made or changed when it is
    // complete.
    if (open->written) {
      JsFileClosed(open->name.data(), open->name.size(), open->file->bytes.data(),
                   open->file->bytes.size());
    }
    Table()[static_cast<std::size_t>(handle - kFirstFile)].reset();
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
  auto file = std::make_shared<kestravoln::File>();
  file->number = kestravoln::next_number++;
  file->bytes.assign(bytes, size);
  kestravoln::Folder()[std::string(name, name_size)] = std::move(file);
}
