#include "system/memory_system.h"

#include <algorithm>
#include <cstring>

namespace kestravoln {
namespace memory_requests {
namespace {

long refuse_at = 0;
long counted = 0;
bool refused = false;
int paused = 0;
std::vector<std::string>* refusal_log = nullptr;

}  // namespace

// While one lives, requests are the machine's, not the program's.
struct Unmetered {
  Unmetered() { ++paused; }
  ~Unmetered() { --paused; }
};

void RefuseAt(long n, std::vector<std::string>* log) {
  refuse_at = n;
  counted = 0;
  refused = false;
  refusal_log = log;
}

bool RefuseThisRequest() {
  if (refuse_at == 0 || paused > 0) return false;
  if (++counted != refuse_at) return false;
  refused = true;
  if (refusal_log != nullptr) {
    Unmetered machine;
    refusal_log->push_back("memory refused");
  }
  return true;
}

long Counted() { return counted; }
bool Refused() { return refused; }

}  // namespace memory_requests

namespace {

using memory_requests::Unmetered;

// The descriptions a POSIX system gives, so that reports read as they do
// on a disk.
constexpr const char* kNoSpace = "No space left on device";
constexpr const char* kIoError = "Input/output error";
constexpr const char* kBrokenPipe = "Broken pipe";
constexpr const char* kBadHandle = "Bad file descriptor";

void SetError(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
}

}  // namespace

MemorySystem::MemorySystem() = default;
MemorySystem::~MemorySystem() = default;

std::vector<std::string> MemorySystem::OpenNames() const {
  Unmetered machine;
  std::vector<std::string> names;
  for (const auto& [handle, file] : open_) names.push_back(file.name);
  return names;
}

std::uint64_t MemorySystem::IdOf(const std::string& name) {
  return ids_.emplace(name, ids_.size() + 1).first->second;
}

OpenResult MemorySystem::Open(const std::string& name, unsigned code_page, Access access,
                              bool create) {
  Unmetered machine;
  std::string mode = access == Access::kRead ? "r" : access == Access::kWrite ? "w" : "rw";
  if (code_page != 0) mode += " cp" + std::to_string(code_page);
  OpenResult result;
  const auto refuse = [&](OpenError error, const char* description) {
    result.error = error;
    result.description = description;
    log.push_back("open " + name + " " + mode + " refused");
    return result;
  };
  if (directories.count(name) != 0) return refuse(OpenError::kIsDirectory, "Is a directory");
  const bool exists = files.count(name) != 0;
  if (!exists && !create) return refuse(OpenError::kMissing, "No such file or directory");
  if (denied.count(name) != 0) return refuse(OpenError::kDenied, "Permission denied");
  if (access != Access::kRead) {
    if (read_only_fs) return refuse(OpenError::kReadOnlyFs, "Read-only file system");
    if (read_only.count(name) != 0) return refuse(OpenError::kDenied, "Permission denied");
  } else if (!exists && read_only_fs) {
    return refuse(OpenError::kReadOnlyFs, "Read-only file system");
  }
  files[name];  // a missing one is made, empty
  result.handle = next_handle_++;
  open_[result.handle] = OpenFile{name, access};
  log.push_back("open " + name + " " + mode);
  return result;
}

FileIdentity MemorySystem::IdentityOfName(const std::string& name, unsigned) {
  Unmetered machine;
  if (files.count(name) == 0 && directories.count(name) == 0) return FileIdentity{};
  return FileIdentity{true, 1, IdOf(name)};
}

FileFacts MemorySystem::FactsOf(Handle handle) {
  Unmetered machine;
  FileFacts facts;
  if (handle == kOutput || (handle == kError && error_to_output)) {
    facts.regular = output_is_file;
    if (output_is_file) {
      facts.identity = FileIdentity{true, 2, 1};
      facts.size = static_cast<std::int64_t>(output.size());
    }
    return facts;
  }
  const auto at = open_.find(handle);
  if (at == open_.end()) return facts;
  facts.identity = FileIdentity{true, 1, IdOf(at->second.name)};
  facts.regular = true;
  facts.size = static_cast<std::int64_t>(files[at->second.name].size());
  return facts;
}

std::ptrdiff_t MemorySystem::Read(Handle handle, char* buffer, std::size_t capacity) {
  Unmetered machine;
  const std::string* source = nullptr;
  std::size_t* position = nullptr;
  std::string name;
  if (handle == kInput) {
    source = &input;
    position = &input_position_;
    name = "stdin";
    if (input_piece > 0) capacity = std::min(capacity, input_piece);
  } else {
    const auto at = open_.find(handle);
    if (at == open_.end() || at->second.access == Access::kWrite) return -1;
    source = &files[at->second.name];
    position = &at->second.position;
    name = at->second.name;
  }
  const std::size_t got = std::min(capacity, source->size() - std::min(*position, source->size()));
  if (got > 0) std::memcpy(buffer, source->data() + *position, got);
  *position += got;
  log.push_back("read " + name + " " + std::to_string(got));
  return static_cast<std::ptrdiff_t>(got);
}

bool MemorySystem::Put(std::string& target, std::size_t* position, const char* bytes,
                       std::size_t size, bool counts_on_disk, std::string* error) {
  std::size_t fits = size;
  if (counts_on_disk && space >= 0) fits = std::min(fits, static_cast<std::size_t>(space));
  if (target.size() < *position + fits) target.resize(*position + fits);
  if (fits > 0) std::memcpy(target.data() + *position, bytes, fits);
  *position += fits;
  if (counts_on_disk && space >= 0) space -= static_cast<std::int64_t>(fits);
  if (fits < size) {
    SetError(error, kNoSpace);
    return false;
  }
  return true;
}

bool MemorySystem::Write(Handle handle, const char* bytes, std::size_t size, std::string* error) {
  Unmetered machine;
  if (handle == kOutput) {
    log.push_back("write stdout " + std::to_string(size));
    if (output_refused) {
      SetError(error, kBrokenPipe);
      return false;
    }
    return Put(output, &output_position_, bytes, size, output_is_file, error);
  }
  const auto at = open_.find(handle);
  if (at == open_.end() || at->second.access == Access::kRead) {
    SetError(error, kBadHandle);
    return false;
  }
  log.push_back("write " + at->second.name + " " + std::to_string(size));
  return Put(files[at->second.name], &at->second.position, bytes, size, true, error);
}

bool MemorySystem::Cut(Handle handle, std::int64_t length, std::string* error) {
  Unmetered machine;
  const auto at = open_.find(handle);
  if (at == open_.end() || at->second.access == Access::kRead) {
    SetError(error, kBadHandle);
    return false;
  }
  log.push_back("cut " + at->second.name + " " + std::to_string(length));
  std::string& bytes = files[at->second.name];
  if (static_cast<std::size_t>(length) < bytes.size()) bytes.resize(static_cast<std::size_t>(length));
  return true;
}

bool MemorySystem::CutIfLonger(Handle handle, std::int64_t length, std::string* error) {
  Unmetered machine;
  const auto at = open_.find(handle);
  if (at == open_.end()) {
    SetError(error, kBadHandle);
    return false;
  }
  log.push_back("size " + at->second.name);
  return files[at->second.name].size() <= static_cast<std::size_t>(length) ||
         Cut(handle, length, error);
}

bool MemorySystem::Close(Handle handle, std::string* error) {
  Unmetered machine;
  const auto at = open_.find(handle);
  if (at == open_.end()) {
    SetError(error, kBadHandle);
    return false;
  }
  const std::string name = at->second.name;
  open_.erase(at);
  if (close_refused.count(name) != 0) {
    log.push_back("close " + name + " refused");
    SetError(error, kIoError);
    return false;
  }
  log.push_back("close " + name);
  return true;
}

void MemorySystem::WriteStandardError(const char* bytes, std::size_t size) {
  Unmetered machine;
  log.push_back("write stderr " + std::to_string(size));
  if (error_to_output) {
    Put(output, &output_position_, bytes, size, output_is_file, nullptr);
  } else {
    error.append(bytes, size);
  }
}

void MemorySystem::PrepareConsole() {
  Unmetered machine;
  log.push_back("prepare console");
}

bool MemorySystem::ShowsUtf8(Handle handle) {
  return handle == kOutput && utf8_terminal && !output_is_file;
}

unsigned MemorySystem::TypedNameCodePage(Handle) { return typed_code_page; }

bool MemorySystem::LocalTime(std::tm* now) {
  if (!time_known) return false;
  *now = time;
  return true;
}

}  // namespace kestravoln
