// A twin of the system in memory, for tests and fuzzers: files as bytes by
// name, standard input as bytes, the console as bytes (a terminal that
// shows UTF-8 or not, a code page for typed names), refusals on demand and
// a log of the calls in order. One run of the whole program goes through
// it in-process: nothing touches a disk, a terminal or another process.
//
// Memory refused at the Nth request is not the twin's own: see
// memory_requests below.
#ifndef KESTRAVOLN_SYSTEM_MEMORY_SYSTEM_H_
#define KESTRAVOLN_SYSTEM_MEMORY_SYSTEM_H_

#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "system/memory_folder.h"
#include "system/system.h"

namespace kestravoln {

// The files are a folder in memory (memory_folder.h), whose `files` and
// OpenNames() the twin shows as its own; around it the twin adds the
// console, the refusals and the log.
class MemorySystem final : public System, private MemoryFolder {
 public:
  // The handles of the standard streams; files get handles from 3 on.
  static constexpr Handle kInput = 0;
  static constexpr Handle kOutput = 1;
  static constexpr Handle kError = 2;

  MemorySystem();
  ~MemorySystem();

  // --- What the machine holds (set before the run, read after it) ---
  using MemoryFolder::files;          // each file's bytes, by its name's bytes
  std::set<std::string> directories;  // names that designate a directory
  std::string input;                         // standard input's bytes
  // Standard input given in reads of at most this many bytes (0: as many
  // as asked for), as a terminal or a pipe hands typed lines over.
  std::size_t input_piece = 0;
  std::string output;  // the bytes written to standard output
  std::string error;   // the bytes written to standard error (see error_to_output)

  // --- The console ---
  bool output_is_file = false;   // standard output a regular file (block-buffered)
  bool error_to_output = false;  // standard error the very file of standard output
  bool utf8_terminal = false;    // standard output a terminal that shows UTF-8
  unsigned typed_code_page = 0;  // what TypedNameCodePage answers
  bool time_known = true;        // LocalTime answers `time`, or cannot tell
  std::tm time{};

  // --- Refusals on demand ---
  std::set<std::string> denied;        // every open of these names refused (access rights)
  std::set<std::string> read_only;     // these names open for reading only (access rights)
  bool read_only_fs = false;           // every open for writing refused: read-only file system
  // Bytes that files (and standard output when it is a file) may still
  // take before the disk is full; negative: no limit. A write that meets
  // the limit puts what fits and fails.
  std::int64_t space = -1;
  std::set<std::string> close_refused;  // closing these reports an error (the handle goes all the same)
  bool output_refused = false;          // every write to standard output fails (a reader gone)

  // --- What happened ---
  // One line per call that reached the machine, in order: "open NAME rw"
  // ("open NAME r cp932" for a name in code page 932),
  // "open NAME refused", "read NAME 12", "write NAME 40", "write stdout 2",
  // "write stderr 30", "cut NAME 0", "size NAME" (the size asked for, to
  // cut a file only when it is longer), "close NAME", "close NAME refused".
  std::vector<std::string> log;
  // The names of the files still open.
  using MemoryFolder::OpenNames;

  // System.
  OpenResult Open(const std::string& name, unsigned code_page, Access access,
                  bool create) override;
  FileIdentity IdentityOfName(const std::string& name, unsigned code_page) override;
  FileFacts FactsOf(Handle handle) override;
  std::ptrdiff_t Read(Handle handle, char* buffer, std::size_t capacity) override;
  bool Write(Handle handle, const char* bytes, std::size_t size, std::string* error) override;
  bool Cut(Handle handle, std::int64_t length, std::string* error) override;
  bool CutIfLonger(Handle handle, std::int64_t length, std::string* error) override;
  bool Close(Handle handle, std::string* error) override;
  Handle StandardInput() override { return kInput; }
  Handle StandardOutput() override { return kOutput; }
  void WriteStandardError(const char* bytes, std::size_t size) override;
  void PrepareConsole() override;
  bool ShowsUtf8(Handle handle) override;
  unsigned TypedNameCodePage(Handle input) override;
  bool LocalTime(std::tm* now) override;

 private:
  // Of `size` bytes, how many the disk still takes (all when they do not
  // count on it), and the space left then.
  std::size_t Fits(std::size_t size, bool counts_on_disk);
  // Puts `size` bytes into standard output, as far as space lasts when it is
  // a file.
  bool PutOutput(const char* bytes, std::size_t size, std::string* error);

  std::size_t input_position_ = 0;
  std::size_t output_position_ = 0;
};

// Memory refused at a chosen request, for tests. The test program replaces
// the global operator new (system/refused_memory_test.cc) with one that
// asks RefuseThisRequest() first; the program itself has no such
// replacement and never asks. The twin's own allocations are not counted:
// they stand for the machine, not for the program.
namespace memory_requests {
// From now on, the `n`th request (1: the next) is refused, once; 0: none.
// When `log` is given (a twin's call log), the refusal goes into it as the
// line "memory refused", among the calls that reached the machine.
void RefuseAt(long n, std::vector<std::string>* log = nullptr);
// Counts one request; true when it is the one to refuse.
bool RefuseThisRequest();
// The requests counted since RefuseAt.
long Counted();
// Whether the chosen request came and was refused.
bool Refused();
}  // namespace memory_requests

}  // namespace kestravoln

#endif  // KESTRAVOLN_SYSTEM_MEMORY_SYSTEM_H_
