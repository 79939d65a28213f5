/*
 * Keeps each file as a string in the public map and reaches it through a table of open slots, two
 * vectors that grow together and are indexed by handle minus kFirstHandle. Reading, writing and
 * cutting look the slot up, check its access and then go to the bytes by name, so handles of one
 * file share its bytes but not their positions.
 */
#include "system/memory_folder.h"

#include <algorithm>
#include <cstring>

namespace kestravoln {

Handle MemoryFolder::Open(const std::string& name, Access access, bool create) {
  if (files.count(name) == 0) {
    if (!create) return kNoHandle;
    files[name];
  }
  // With no free slot std::find gives the end, so index equals the size and both vectors grow;
  // with slots 0 and 2 taken it gives 1, hence handle 4.
  const std::size_t index =
      static_cast<std::size_t>(std::find(in_use_.begin(), in_use_.end(), false) - in_use_.begin());
  if (index == open_.size()) {
    open_.emplace_back();
    in_use_.push_back(false);
  }
  open_[index] = OpenFile{name, access, 0, false};
  in_use_[index] = true;
  return kFirstHandle + static_cast<Handle>(index);
}

std::uint64_t MemoryFolder::NumberOf(const std::string& name) {
  // The size is taken before the insertion, so the first name gets 1 and the second 2; a known
  // name keeps its number.
  return numbers_.emplace(name, numbers_.size() + 1).first->second;
}

FileIdentity MemoryFolder::IdentityOfName(const std::string& name) {
  if (files.count(name) == 0) return FileIdentity{};
  return FileIdentity{true, 1, NumberOf(name)};
}

FileIdentity MemoryFolder::IdentityOf(Handle handle) {
  const OpenFile* open = Find(handle);
  return open == nullptr ? FileIdentity{} : FileIdentity{true, 1, NumberOf(open->name)};
}

// The pointer goes into open_, so an Open that grows the table makes it invalid.
const MemoryFolder::OpenFile* MemoryFolder::Find(Handle handle) const {
  if (handle < kFirstHandle) return nullptr;
  const auto index = static_cast<std::size_t>(handle - kFirstHandle);
  return index < open_.size() && in_use_[index] ? &open_[index] : nullptr;
}

MemoryFolder::OpenFile* MemoryFolder::FindOpen(Handle handle) {
  return const_cast<OpenFile*>(Find(handle));
}

std::vector<std::string> MemoryFolder::OpenNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < open_.size(); ++i) {
    if (in_use_[i]) names.push_back(open_[i].name);
  }
  return names;
}

std::ptrdiff_t MemoryFolder::Read(Handle handle, char* buffer, std::size_t capacity) {
  OpenFile* open = FindOpen(handle);
  if (open == nullptr || open->access == Access::kWrite) return -1;
  const std::string& bytes = files[open->name];
  // The inner min keeps the unsigned subtraction from wrapping when a cut left the position behind
  // the end: position 12 in 5 bytes gives 5 - 5 = 0.
  const std::size_t got =
      std::min(capacity, bytes.size() - std::min(open->position, bytes.size()));
  if (got > 0) std::memcpy(buffer, bytes.data() + open->position, got);
  open->position += got;
  return static_cast<std::ptrdiff_t>(got);
}

bool MemoryFolder::Write(Handle handle, const char* bytes, std::size_t size) {
  OpenFile* open = FindOpen(handle);
  if (open == nullptr || open->access == Access::kRead) return false;
  std::string& target = files[open->name];
  if (target.size() < open->position + size) target.resize(open->position + size);
  if (size > 0) std::memcpy(target.data() + open->position, bytes, size);
  open->position += size;
  open->written = true;
  return true;
}

bool MemoryFolder::Cut(Handle handle, std::int64_t length) {
  OpenFile* open = FindOpen(handle);
  if (open == nullptr || open->access == Access::kRead || length < 0) return false;
  std::string& bytes = files[open->name];
  // The handle's position stays where it was, even behind the new end.
  if (static_cast<std::size_t>(length) < bytes.size()) bytes.resize(static_cast<std::size_t>(length));
  open->written = true;
  return true;
}

std::int64_t MemoryFolder::Size(Handle handle) const {
  const OpenFile* open = Find(handle);
  if (open == nullptr) return -1;
  // A const map has no operator[]; a file taken out of the map counts as empty.
  const auto at = files.find(open->name);
  return at == files.end() ? 0 : static_cast<std::int64_t>(at->second.size());
}

bool MemoryFolder::Close(Handle handle) {
  if (Find(handle) == nullptr) return false;
  in_use_[static_cast<std::size_t>(handle - kFirstHandle)] = false;
  return true;
}

}  // namespace kestravoln
