// A folder of files held in memory: each file's bytes under the bytes of its
// name, and a table of open files, each with its access and its position.
// The twin of the system (memory_system.h) and the web page's system
// (system_web.cc) keep their files in one; what each adds (the twin's
// refusals and call log, the page's console and what it hears of a closed
// file) stands around it.
//
// A file is made by an open that may create it, or put in `files`; its
// identity is a number given to its name, the same through every handle.
// Handles count from kFirstHandle; the lowest free one is given, as a
// system gives descriptors. Nothing here refuses for a reason of its own but
// for a handle that is not open, or not open for what it is asked.
#ifndef KESTRAVOLN_SYSTEM_MEMORY_FOLDER_H_
#define KESTRAVOLN_SYSTEM_MEMORY_FOLDER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "system/system.h"

namespace kestravoln {

class MemoryFolder {
 public:
  // Handles 0, 1 and 2 are the standard ones, which a folder never gives.
  static constexpr Handle kFirstHandle = 3;

  // Each file's bytes, by its name's bytes: what the folder holds, to be set
  // before a run and read after it.
  std::map<std::string, std::string> files;

  // Opens `name` with `access`; a missing one is made empty when `create`.
  // Returns kNoHandle when it is missing and not to be made.
  Handle Open(const std::string& name, Access access, bool create);
  // The identity of the file `name` designates (unknown when none), and of
  // the one `handle` designates.
  FileIdentity IdentityOfName(const std::string& name);
  FileIdentity IdentityOf(Handle handle);

  // Up to `capacity` bytes from the handle's position, which moves on behind
  // them; 0 at the end, -1 for a handle not open for reading.
  std::ptrdiff_t Read(Handle handle, char* buffer, std::size_t capacity);
  // `size` bytes at the handle's position, which moves on behind them (a
  // file grows as far as they reach); false for a handle not open for
  // writing.
  bool Write(Handle handle, const char* bytes, std::size_t size);
  // Shortens the file to `length` bytes when it is longer; false for a
  // handle not open for writing.
  bool Cut(Handle handle, std::int64_t length);
  // The size of the handle's file; -1 for a handle not open.
  std::int64_t Size(Handle handle) const;
  // Frees the handle; false when it was not open.
  bool Close(Handle handle);

  // What the folder knows of an open handle, or null when it is not open.
  struct OpenFile {
    std::string name;
    Access access = Access::kRead;
    std::size_t position = 0;
    bool written = false;  // a write or a cut went through this handle
  };
  const OpenFile* Find(Handle handle) const;
  // The names of the files still open, by their handles' order.
  std::vector<std::string> OpenNames() const;

 private:
  OpenFile* FindOpen(Handle handle);
  std::uint64_t NumberOf(const std::string& name);

  std::vector<OpenFile> open_;  // by handle - kFirstHandle
  std::vector<bool> in_use_;
  std::map<std::string, std::uint64_t> numbers_;
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_SYSTEM_MEMORY_FOLDER_H_
