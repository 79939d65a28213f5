// Runs the real program in a fresh temporary folder with given standard
// input and files, and collects what it leaves: standard output, standard
// error, the exit status and the files of the folder.
#ifndef KESTRAVOLN_TESTS_HARNESS_H_
#define KESTRAVOLN_TESTS_HARNESS_H_

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestravoln::testing {

struct RunResult {
  std::string out;   // standard output, as bytes
  std::string err;   // standard error
  int status = -1;   // exit status, or 128 + signal
  std::map<std::string, std::string> files;  // the folder afterwards
  // The peak resident memory of the run's process in KiB; it counts what
  // the test process had resident when it started the run.
  long peak_rss_kb = 0;
  // A file's bytes, or nullopt when it does not exist.
  std::optional<std::string> File(const std::string& name) const;
};

struct RunOptions {
  // Standard output to a pipe rather than a regular file.
  bool stdout_to_pipe = false;
  // Standard input closed rather than a file.
  bool no_stdin = false;
  // Standard output closed.
  bool no_stdout = false;
  // Standard input from this path (a directory, a device) rather than a file
  // holding the input.
  std::string stdin_path = {};
  // Standard output to this path (such as /dev/full); `out` stays empty.
  std::string stdout_path = {};
  // Standard output to a pipe whose reader takes this many bytes and then
  // closes its end, 0 before the program starts; `out` holds what it took.
  int stdout_reader_quits_after = -1;
  // Standard error closed.
  bool no_stderr = false;
  // Run as user 65534 without any capability, so permission bits hold even
  // for root; a runner (KESTRAVOLN_RUNNER) runs unprivileged too. What runs
  // is a copy of the program in the sandbox, wherever the program lives;
  // when that user cannot reach the copy, the runner or the sandbox's
  // folder, Run throws and says which and why.
  bool unprivileged = false;
  // The program's address space limited to this many bytes (0: no limit).
  long address_space_limit = 0;
  // The files the program writes limited to this many bytes (0: no limit),
  // with SIGXFSZ ignored: a write beyond it is refused (EFBIG), even to
  // root.
  long file_size_limit = 0;
  // The program's file-mode creation mask (-1: the test process's).
  int umask = -1;
  // Settings added to the program's environment, each NAME=VALUE (such as
  // a time zone, TZ=JST-9).
  std::vector<std::string> environment = {};
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;

  // Runs the program with `input` on standard input. Under wine
  // (KESTRAVOLN_RUNNER), a run that wine ended before the program started
  // (status 1 within milliseconds, nothing on either stream) throws,
  // saying so with the status and the time; it is never tried again.
  RunResult Run(const std::string& input, RunOptions options = {}) const;

 private:
  // Copies the program under test into the sandbox, checks that the
  // unprivileged user can reach what the run needs, and returns the copy.
  std::string UnprivilegedProgram() const;

  std::string dir_;
};

// A run of the program in a sandbox whose standard input the test types as
// it goes and whose standard output it reads as it comes (a pipe each way;
// standard error to a file): for runs that must meet at given points, such
// as two at once on the same files.
class LiveRun {
 public:
  // Starts the program in `box`'s folder.
  explicit LiveRun(const Sandbox& box);
  // Ends the run as Finish does, if it has not ended.
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  // Hands `bytes` to the program's standard input.
  void Type(const std::string& bytes);
  // Reads standard output until what came since the last wait holds
  // `text` (bytes, as the program writes them). Throws, saying what came,
  // when the program ends first, or when nothing more comes for two
  // minutes (a bound against a hang, not a time the run must keep).
  void WaitFor(const std::string& text);
  // Closes standard input, reads the rest of standard output and waits for
  // the program: what it left (the folder's files as they are then). Like
  // Sandbox::Run, throws when wine never started the program.
  RunResult Finish();

 private:
  const Sandbox& box_;
  int pid_ = -1;
  int input_ = -1;   // the writing end of the program's standard input
  int output_ = -1;  // the reading end of its standard output
  std::string err_path_;
  std::chrono::steady_clock::time_point started_;
  std::string out_;          // standard output so far
  std::size_t waited_ = 0;   // where the last text waited for ended
  bool finished_ = false;
};

// A file system of `kib` KiB mounted on the folder `path` (made when
// missing), in a mount namespace of the test process alone, which the
// programs it starts share. Needs root; mounted() tells whether it worked.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, int kib);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Writes zeros into `name` on the disk until it is full.
  void Fill(const std::string& name) const;
  // Mounts the disk again, read-only, with what it holds.
  bool MakeReadOnly() const;

 private:
  std::string path_;
  bool mounted_ = false;
};

// Shift_JIS (code page 932) bytes as UTF-8, and back; tests state the
// expected texts readably.
std::string ToUtf8(const std::string& sjis);
std::string ToSjis(const std::string& utf8);
// Whether every byte of `bytes` belongs to a character of code page 932.
bool DecodesAsCp932(const std::string& bytes);

// The path of the program under test: KESTRAVOLN_BINARY when set, else the
// program of this build. When KESTRAVOLN_RUNNER names a command (such as a
// Windows loader), each run starts that command with the program as its one
// argument.
std::string ProgramPath();

// True when the program under test is the Windows build
// (KESTRAVOLN_PLATFORM=windows): the few expectations that the platform
// decides (the date form, file names) differ, and runs that need Linux
// itself (setpriv, /dev/full) are skipped.
bool TestingWindowsBuild();

}  // namespace kestravoln::testing

#endif  // KESTRAVOLN_TESTS_HARNESS_H_
