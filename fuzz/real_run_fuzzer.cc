// Fuzz target: the whole run on the real POSIX system, in a temporary
// folder, against the same run on the twin of the system in memory.
//
// An input is what run_fuzzer takes (fuzz/run_checks.h): console bytes,
// mark data, roster and the console's modes. The mark data and the roster
// are written into a fresh temporary folder as data.txt (or the name the
// modes give) and meibo.txt, the
// console bytes into a file that is standard input; standard output is a
// regular file or, when the modes say it is not, a pipe (a terminal that
// shows UTF-8 when they say so). Every file the run opens, reads, writes,
// cuts and closes goes through the real system (system_posix.cc), in that
// folder: a typed name that holds a slash or a NUL byte, which could reach
// beyond it, names no file, as it names none on the twin. The run must
// satisfy what every run satisfies (run_checks::Check), leave no descriptor
// open, and agree with the twin's run of the same input byte for byte:
// the exit status, standard output, standard error and every file of the
// folder (the date line of a result file aside, which holds the real time).
// Slower than run_fuzzer (each run makes and reads files), it runs a few
// thousand inputs in make fuzz-smoke.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "run_checks.h"
#include "system/system.h"

namespace {

using kestravoln::Handle;
using run_checks::Fail;
using run_checks::Outputs;

// A temporary folder, made once and removed at the end, that holds the
// files of standard input and output and the folder of the runs.
const std::string& Root() {
  // Never destroyed: the removal at the end still needs it.
  static const std::string& root = *new std::string([] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr ? base : "/tmp") + "/kestravoln-real-run-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || mkdir((pattern + "/folder").c_str(), 0755) != 0) {
      std::perror("the temporary folder");
      std::abort();
    }
    std::atexit([] { std::filesystem::remove_all(Root()); });
    return pattern;
  }());
  return root;
}

// The folder of the runs: the mark data, the roster and what a run makes.
const std::string& Folder() {
  static const std::string folder = Root() + "/folder";
  return folder;
}

// The names a run may reach: a file of the folder.
bool InFolder(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The real system, its files in the folder, its console the run's own.
class FolderSystem final : public kestravoln::System {
 public:
  FolderSystem(Handle input, Handle output, const run_checks::Modes& modes)
      : input_(input), output_(output), modes_(modes) {}

  std::string error;  // what the run wrote to standard error

  kestravoln::OpenResult Open(const std::string& name, unsigned code_page,
                              kestravoln::Access access, bool create) override {
    if (!InFolder(name)) {
      kestravoln::OpenResult missing;
      missing.error = kestravoln::OpenError::kMissing;
      missing.description = std::strerror(ENOENT);
      return missing;
    }
    return real_.Open(Folder() + "/" + name, code_page, access, create);
  }
  kestravoln::FileIdentity IdentityOfName(const std::string& name, unsigned code_page) override {
    if (!InFolder(name)) return kestravoln::FileIdentity{};
    return real_.IdentityOfName(Folder() + "/" + name, code_page);
  }
  kestravoln::FileFacts FactsOf(Handle handle) override { return real_.FactsOf(handle); }
  std::ptrdiff_t Read(Handle handle, char* buffer, std::size_t capacity) override {
    return real_.Read(handle, buffer, capacity);
  }
  bool Write(Handle handle, const char* bytes, std::size_t size, std::string* why) override {
    return real_.Write(handle, bytes, size, why);
  }
  bool Cut(Handle handle, std::int64_t length, std::string* why) override {
    return real_.Cut(handle, length, why);
  }
  bool CutIfLonger(Handle handle, std::int64_t length, std::string* why) override {
    return real_.CutIfLonger(handle, length, why);
  }
  bool Close(Handle handle, std::string* why) override { return real_.Close(handle, why); }
  Handle StandardInput() override { return input_; }
  Handle StandardOutput() override { return output_; }
  void WriteStandardError(const char* bytes, std::size_t size) override {
    error.append(bytes, size);
  }
  void PrepareConsole() override { real_.PrepareConsole(); }
  bool ShowsUtf8(Handle handle) override {
    return (handle == output_ && modes_.utf8_terminal) || real_.ShowsUtf8(handle);
  }
  unsigned TypedNameCodePage(Handle) override { return modes_.typed_code_page; }
  bool LocalTime(std::tm* now) override { return real_.LocalTime(now); }

 private:
  kestravoln::System& real_ = kestravoln::RealSystem();
  Handle input_, output_;
  run_checks::Modes modes_;
};

[[noreturn]] void Broken(const char* what) {
  std::perror(what);
  std::abort();
}

std::string ReadWhole(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      return bytes;
    } else if (errno != EINTR) {
      Broken("read");
    }
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    Broken(path.c_str());
  }
  close(fd);
}

// Calls `each` with the name of every entry of the folder.
template <typename Each>
void ForEachInFolder(Each each) {
  DIR* dir = opendir(Folder().c_str());
  if (dir == nullptr) Broken("opendir");
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") each(name);
  }
  closedir(dir);
}

void EmptyFolder() {
  ForEachInFolder([](const std::string& name) {
    if (unlink((Folder() + "/" + name).c_str()) != 0) Broken("unlink");
  });
}

// The files of the folder with their bytes.
std::map<std::string, std::string> FilesOfFolder() {
  std::map<std::string, std::string> files;
  ForEachInFolder([&files](const std::string& name) {
    const int fd = open((Folder() + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Broken("open");
    files[name] = ReadWhole(fd);
    close(fd);
  });
  return files;
}

int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) Broken("/proc/self/fd");
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

Outputs RunOnFolder(const run_checks::Input& input) {
  EmptyFolder();
  WriteFile(Folder() + "/" + input.data_name, input.marks);
  WriteFile(Folder() + "/meibo.txt", input.roster);
  const std::string console = Root() + "/stdin";
  WriteFile(console, input.console);
  const int in = open(console.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Broken("standard input");
  int out = -1, out_read = -1;
  std::string piped;
  std::thread reader;
  if (input.modes.output_is_file) {
    const std::string path = Root() + "/stdout";
    out = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) Broken("standard output");
  } else {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) Broken("pipe");
    out_read = ends[0];
    out = ends[1];
    reader = std::thread([&piped, out_read] { piped = ReadWhole(out_read); });
  }

  const int descriptors = OpenDescriptors();
  FolderSystem system(in, out, input.modes);
  Outputs o;
  o.status = kestravoln::RunProgramInHost(&kestravoln::RunSequence, system);
  if (OpenDescriptors() != descriptors) o.open.push_back("a descriptor");
  o.err = std::move(system.error);
  if (input.modes.output_is_file) {
    if (lseek(out, 0, SEEK_SET) != 0) Broken("lseek");
    o.out = ReadWhole(out);
    close(out);
  } else {
    close(out);
    reader.join();
    close(out_read);
    o.out = std::move(piped);
  }
  close(in);
  o.files = FilesOfFolder();
  return o;
}

// The files with the date line of each result file put in as <DATE>.
std::map<std::string, std::string> WithoutDates(std::map<std::string, std::string> files) {
  constexpr std::string_view kFirstLine = " KESTRAVOLN [ 151126 ]\r\n";
  for (auto& [name, bytes] : files) {
    if (!run_checks::IsResultName(name) || bytes.compare(0, kFirstLine.size(), kFirstLine) != 0) {
      continue;
    }
    const std::size_t end = bytes.find("\r\n", kFirstLine.size());
    if (end != std::string::npos) bytes.replace(kFirstLine.size(), end - kFirstLine.size(), "<DATE>");
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_checks::Input input;
  if (!run_checks::Split(std::string_view(reinterpret_cast<const char*>(data), size), &input)) {
    return -1;  // not run, and not kept
  }
  const Outputs real = RunOnFolder(input);
  run_checks::Check(real, input);
  const Outputs twin = run_checks::RunOnTwin(input, input.modes);
  if (real.status != twin.status) Fail("the real system and the twin end otherwise", real);
  if (real.out != twin.out) Fail("the real system and the twin show other bytes", real);
  if (real.err != twin.err) Fail("the real system and the twin report otherwise", real);
  if (WithoutDates(real.files) != WithoutDates(twin.files)) {
    Fail("the real system and the twin leave other files", real);
  }
  return 0;
}
