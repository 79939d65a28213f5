/*
 * Plays an operating system in memory: file calls go to the MemoryFolder underneath, standard
 * streams to strings, after settings such as denied, space or close_refused have had their chance
 * to refuse. Opens, reads, writes, cuts and closes leave lines in log, in the order they came.
 * Apart from that, memory_requests can refuse the n-th memory request; the file and stream
 * operations hold an Unmetered, so that their own requests are not counted.
 */
#include "system/memory_system.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace kestravoln {
namespace memory_requests {
namespace {

long refuse_at = 0;
long counted = 0;
bool refused = false;
// A count and not a flag, because holders nest: CutIfLonger holds one while the Cut it calls holds
// another.
int paused = 0;
std::vector<std::string>* refusal_log = nullptr;

}  // namespace

// While one lives, requests are the machine's, not the program's.
struct Unmetered {
  Unmetered() { ++paused; }
  ~Unmetered() { --paused; }
};

// Starts a new count from 1; n = 0 turns both refusing and counting off. Only the pointer to the
// log is kept, so the log must outlive its use here.
void RefuseAt(long n, std::vector<std::string>* log) {
  refuse_at = n;
  counted = 0;
  refused = false;
  refusal_log = log;
}

// With n = 3 the first two requests pass, the third is refused, and the fourth passes because
// counted has gone beyond n. To count without refusing, n must be a number the run does not reach,
// as 0 leaves counted at 0.
bool RefuseThisRequest() {
  if (refuse_at == 0 || paused > 0) return false;
  if (++counted != refuse_at) return false;
  refused = true;
  if (refusal_log != nullptr) {
    // The push_back may itself ask for memory; while paused, such a request is neither counted nor
    // refused.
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
  // The first reason that holds is the one reported: a missing name that is also in denied gives
  // kMissing without create, and kDenied with it.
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
  result.handle = MemoryFolder::Open(name, access, create);
  log.push_back("open " + name + " " + mode);
  return result;
}

FileIdentity MemorySystem::IdentityOfName(const std::string& name, unsigned) {
  Unmetered machine;
  // A directory is known by its name, as a file is.
  if (directories.count(name) != 0) return FileIdentity{true, 3, std::hash<std::string>{}(name)};
  return MemoryFolder::IdentityOfName(name);
}

FileFacts MemorySystem::FactsOf(Handle handle) {
  Unmetered machine;
  FileFacts facts;
  // Standard error sent to the output gets the same facts, so comparing identities shows that both
  // end in one file.
  if (handle == kOutput || (handle == kError && error_to_output)) {
    facts.regular = output_is_file;
    if (output_is_file) {
      facts.identity = FileIdentity{true, 2, 1};
      facts.size = static_cast<std::int64_t>(output.size());
    }
    return facts;
  }
  if (Find(handle) == nullptr) return facts;
  facts.identity = IdentityOf(handle);
  facts.regular = true;
  facts.size = Size(handle);
  return facts;
}

std::ptrdiff_t MemorySystem::Read(Handle handle, char* buffer, std::size_t capacity) {
  Unmetered machine;
  if (handle == kInput) {
    // With input_piece 4, an input of 10 bytes comes as 4, 4, 2 and then 0, however large the
    // capacity.
    if (input_piece > 0) capacity = std::min(capacity, input_piece);
    const std::size_t got =
        std::min(capacity, input.size() - std::min(input_position_, input.size()));
    if (got > 0) std::memcpy(buffer, input.data() + input_position_, got);
    input_position_ += got;
    log.push_back("read stdin " + std::to_string(got));
    return static_cast<std::ptrdiff_t>(got);
  }
  const OpenFile* open = Find(handle);
  if (open == nullptr) return -1;
  const std::string name = open->name;
  const std::ptrdiff_t got = MemoryFolder::Read(handle, buffer, capacity);
  if (got >= 0) log.push_back("read " + name + " " + std::to_string(got));
  return got;
}

std::size_t MemorySystem::Fits(std::size_t size, bool counts_on_disk) {
  // A negative space means no limit. Otherwise each byte written is charged, an overwriting one
  // too, and Cut gives none back: with space 5 a write of 8 fits 5, and the next fits 0.
  if (!counts_on_disk || space < 0) return size;
  const std::size_t fits = std::min(size, static_cast<std::size_t>(space));
  space -= static_cast<std::int64_t>(fits);
  return fits;
}

bool MemorySystem::PutOutput(const char* bytes, std::size_t size, std::string* error) {
  // The part that fits stays in output even when the call fails, as on a disk that fills up
  // midway.
  const std::size_t fits = Fits(size, output_is_file);
  if (output.size() < output_position_ + fits) output.resize(output_position_ + fits);
  if (fits > 0) std::memcpy(output.data() + output_position_, bytes, fits);
  output_position_ += fits;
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
    return PutOutput(bytes, size, error);
  }
  const OpenFile* open = Find(handle);
  if (open == nullptr || open->access == Access::kRead) {
    SetError(error, kBadHandle);
    return false;
  }
  log.push_back("write " + open->name + " " + std::to_string(size));
  const std::size_t fits = Fits(size, true);
  MemoryFolder::Write(handle, bytes, fits);
  if (fits < size) {
    SetError(error, kNoSpace);
    return false;
  }
  return true;
}

bool MemorySystem::Cut(Handle handle, std::int64_t length, std::string* error) {
  Unmetered machine;
  const OpenFile* open = Find(handle);
  if (open == nullptr || open->access == Access::kRead) {
    SetError(error, kBadHandle);
    return false;
  }
  log.push_back("cut " + open->name + " " + std::to_string(length));
  return MemoryFolder::Cut(handle, length);
}

bool MemorySystem::CutIfLonger(Handle handle, std::int64_t length, std::string* error) {
  Unmetered machine;
  const OpenFile* open = Find(handle);
  if (open == nullptr) {
    SetError(error, kBadHandle);
    return false;
  }
  log.push_back("size " + open->name);
  // A handle open only for reading succeeds while the file is short enough; a longer file goes on
  // to Cut, which refuses such a handle.
  return Size(handle) <= length || Cut(handle, length, error);
}

bool MemorySystem::Close(Handle handle, std::string* error) {
  Unmetered machine;
  const OpenFile* open = Find(handle);
  if (open == nullptr) {
    SetError(error, kBadHandle);
    return false;
  }
  const std::string name = open->name;
  // The handle is freed before the refusal is looked at, so after a refused close it is gone, and
  // closing it again reports kBadHandle.
  MemoryFolder::Close(handle);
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
    // There is no way to report a failure from here, so bytes that do not fit are dropped.
    PutOutput(bytes, size, nullptr);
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
  // The caller's *now is left untouched when the time is not known.
  if (!time_known) return false;
  *now = time;
  return true;
}

}  // namespace kestravoln
