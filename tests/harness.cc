#include "tests/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace kestravoln::testing {
namespace {

// Reads a whole file in one piece: some runs leave files of 100 MB and more.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

// `whole`, when given, tells whether every byte was converted.
std::string Convert(const std::string& bytes, const char* to, const char* from,
                    bool* whole = nullptr) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in_ptr = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
      // A byte the code page does not know is kept as "?" so that a
      // comparison shows where it stands.
      if (whole != nullptr) *whole = false;
      *out_ptr++ = '?';
      --out_left;
      ++in_ptr;
      --in_left;
    }
  }
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      closedir(d);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

// The user of the unprivileged runs, and its group.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// What an unprivileged run needs of one path: the access (R_OK, W_OK, X_OK)
// and what the path is, to name it when that access is refused.
struct Reach {
  std::string path;
  int mode;
  std::string what;
};

// Checks each path as the unprivileged user, in a child process that has
// become that user with no capability; throws, naming the first path that
// user cannot reach and why. The child reports through a pipe the index of
// the refused path and errno, or nothing.
void CheckReachable(const std::vector<Reach>& reaches) {
  int report[2];
  if (pipe(report) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    close(report[0]);
    int refused[2] = {-1, 0};
    if (setgroups(0, nullptr) != 0 ||
        setresgid(kUnprivilegedGroup, kUnprivilegedGroup, kUnprivilegedGroup) != 0 ||
        setresuid(kUnprivilegedUser, kUnprivilegedUser, kUnprivilegedUser) != 0) {
      refused[1] = errno;
    } else {
      for (std::size_t i = 0; i < reaches.size(); ++i) {
        if (access(reaches[i].path.c_str(), reaches[i].mode) != 0) {
          refused[0] = static_cast<int>(i);
          refused[1] = errno;
          break;
        }
      }
    }
    if (refused[1] != 0 && write(report[1], refused, sizeof refused) != sizeof refused) {
      _exit(1);
    }
    _exit(0);
  }
  close(report[1]);
  int refused[2] = {-1, 0};
  ssize_t got;
  while ((got = read(report[0], refused, sizeof refused)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string user = "user " + std::to_string(kUnprivilegedUser);
  if (got == static_cast<ssize_t>(sizeof refused) && refused[0] < 0) {
    throw std::runtime_error("an unprivileged run cannot start: this process cannot become " +
                             user + " (" + std::strerror(refused[1]) + ")");
  }
  if (got == static_cast<ssize_t>(sizeof refused)) {
    const Reach& reach = reaches[static_cast<std::size_t>(refused[0])];
    throw std::runtime_error("an unprivileged run cannot start: " + user + " cannot reach " +
                             reach.what + " " + reach.path + " (" +
                             std::strerror(refused[1]) + ")");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("an unprivileged run cannot start: the check of what " + user +
                             " can reach ended without its answer");
  }
}

// The regular files of the folder `dir`, each with its bytes.
std::map<std::string, std::string> RegularFilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      const std::string path = dir + "/" + name;
      struct stat st;
      if (name == "." || name == ".." || lstat(path.c_str(), &st) != 0) continue;
      if (S_ISREG(st.st_mode)) files[name] = ReadAll(path);
    }
    closedir(d);
  }
  return files;
}

// The command named by KESTRAVOLN_RUNNER, or null when none is set.
const char* Runner() {
  const char* runner = std::getenv("KESTRAVOLN_RUNNER");
  return runner != nullptr && *runner != '\0' ? runner : nullptr;
}

using Clock = std::chrono::steady_clock;

// Throws when the runner is wine and the run ended as wine's loader ends
// when the wine server it had to start failed before it was ready (none was
// running, or it could not be reached): status 1 within milliseconds, not a
// byte on either stream, the Windows program never started. (The program
// itself ends with status 1 only after its two lines on standard error.)
// Such a run is reported as what it is, and not tried again.
void CheckThatWineRanTheProgram(const RunResult& result, bool streams_kept,
                                Clock::duration took) {
  const char* runner = Runner();
  if (runner == nullptr || std::strstr(runner, "wine") == nullptr || !streams_kept ||
      result.status != 1 || !result.out.empty() || !result.err.empty()) {
    return;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  throw std::runtime_error(
      "wine (" + std::string(runner) + ") ended within " + std::to_string(ms) +
      " ms with status 1 and wrote nothing on either stream: the Windows program never "
      "started. Wine's loader ends so, without a word, when the wine server it had to start "
      "(none was running, or it could not be reached) failed before it was ready; the run "
      "is not tried again.");
}

// The environment of this process with `settings` (NAME=VALUE) added or put
// in place of the same names, made before a fork: the child only passes it
// to execve.
class Environment {
 public:
  explicit Environment(const std::vector<std::string>& settings) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const std::string name = text.substr(0, text.find('='));
      const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& s) {
        return s.substr(0, s.find('=')) == name;
      });
      if (!replaced) texts_.push_back(text);
    }
    texts_.insert(texts_.end(), settings.begin(), settings.end());
    for (std::string& text : texts_) pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

}  // namespace

std::optional<std::string> RunResult::File(const std::string& name) const {
  auto it = files.find(name);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

SmallDisk::SmallDisk(const std::string& path, int kib) : path_(path) {
  mkdir(path.c_str(), 0777);
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return;
  }
  const std::string size = "size=" + std::to_string(kib) + "k,mode=0777";
  mounted_ = mount("tmpfs", path.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill(const std::string& name) const {
  const int fd = open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return;
  static const char zeros[4096] = {};
  while (write(fd, zeros, sizeof zeros) > 0) {
  }
  close(fd);
}

bool SmallDisk::MakeReadOnly() const {
  return mounted_ &&
         mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

std::string ToUtf8(const std::string& sjis) { return Convert(sjis, "UTF-8", "CP932"); }
std::string ToSjis(const std::string& utf8) { return Convert(utf8, "CP932", "UTF-8"); }

bool DecodesAsCp932(const std::string& bytes) {
  bool whole = true;
  Convert(bytes, "UTF-8", "CP932", &whole);
  return whole;
}

std::string ProgramPath() {
  if (const char* path = std::getenv("KESTRAVOLN_BINARY")) return path;
  return KESTRAVOLN_BINARY;
}

bool TestingWindowsBuild() {
  const char* platform = std::getenv("KESTRAVOLN_PLATFORM");
  return platform != nullptr && std::strcmp(platform, "windows") == 0;
}

Sandbox::Sandbox() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base ? base : "/tmp") + "/kestravoln-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp");
  dir_ = buffer.data();
  mkdir((dir_ + "/.io").c_str(), 0777);
  mkdir((dir_ + "/work").c_str(), 0777);
  chmod(dir_.c_str(), 0755);
  chmod((dir_ + "/work").c_str(), 0777);
  dir_ += "/work";
}

Sandbox::~Sandbox() { RemoveTree(dir_.substr(0, dir_.rfind('/'))); }

std::string Sandbox::UnprivilegedProgram() const {
  // The unprivileged user may not be able to enter the folders of the
  // program under test (a build inside root's home or a `mktemp -d`
  // folder, both mode 0700). The program itself would still start:
  // setpriv keeps its capabilities until it starts the next command, and
  // the kernel looks that command's path up with them. A runner, though,
  // opens the program only after that, without them (qemu-i386 then ends
  // with status 1 and says nothing). So every unprivileged run starts a
  // copy of the program in this sandbox, with or without a runner, and the
  // sandbox goes with its copy.
  const std::string top = dir_.substr(0, dir_.rfind('/'));
  const std::string folder = top + "/program";
  mkdir(folder.c_str(), 0755);
  chmod(folder.c_str(), 0755);
  const std::filesystem::path program = ProgramPath();
  const std::string copy = folder + "/" + program.filename().string();
  std::filesystem::copy_file(program, copy,
                             std::filesystem::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0755);

  std::vector<Reach> reaches;
  const char* runner = std::getenv("KESTRAVOLN_RUNNER");
  if (runner != nullptr && std::strchr(runner, '/') != nullptr) {
    reaches.push_back({runner, X_OK, "the runner (KESTRAVOLN_RUNNER)"});
  }
  const std::string where = "in the run's temporary folder, under TMPDIR or /tmp, "
                            "which every user must be able to enter:";
  reaches.push_back({copy, R_OK | X_OK, "the copy of the program " + where});
  reaches.push_back({dir_, W_OK | X_OK, "the folder of the run " + where});
  CheckReachable(reaches);
  return copy;
}

void Sandbox::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

RunResult Sandbox::Run(const std::string& input, RunOptions options) const {
  const std::string program = options.unprivileged ? UnprivilegedProgram() : ProgramPath();
  const std::string io = dir_.substr(0, dir_.rfind('/')) + "/.io";
  const std::string in_path = io + "/stdin", out_path = io + "/stdout",
                    err_path = io + "/stderr";
  {
    std::ofstream in(in_path, std::ios::binary | std::ios::trunc);
    in << input;
  }
  const bool quits = options.stdout_reader_quits_after >= 0;
  const bool to_pipe = options.stdout_to_pipe || quits;
  int pipe_fds[2] = {-1, -1};
  if (to_pipe && pipe(pipe_fds) != 0) throw std::runtime_error("pipe");
  if (quits && options.stdout_reader_quits_after == 0) {
    // No reader from the start: every write the program makes is refused.
    close(pipe_fds[0]);
    pipe_fds[0] = -1;
  }

  const char* runner = Runner();
  // What the child starts, made before the fork: setpriv when the run is
  // unprivileged (it starts the rest without privileges), the runner if
  // any, then the program.
  std::vector<const char*> command;
  if (options.unprivileged) {
    static const std::string reuid = "--reuid=" + std::to_string(kUnprivilegedUser);
    static const std::string regid = "--regid=" + std::to_string(kUnprivilegedGroup);
    command = {"/usr/bin/setpriv", reuid.c_str(), regid.c_str(), "--clear-groups",
               "--inh-caps=-all"};
  }
  if (runner != nullptr) command.push_back(runner);
  command.push_back(program.c_str());
  command.push_back(nullptr);
  Environment environment(options.environment);
  const Clock::time_point started = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(120);
    if (options.no_stdin) {
      close(0);
    } else {
      const std::string& from = options.stdin_path.empty() ? in_path : options.stdin_path;
      const int in = open(from.c_str(), O_RDONLY);
      dup2(in, 0);
      close(in);
    }
    if (options.no_stdout) {
      close(1);
    } else if (to_pipe) {
      dup2(pipe_fds[1], 1);
      if (pipe_fds[0] >= 0) close(pipe_fds[0]);
      close(pipe_fds[1]);
    } else {
      const std::string& to = options.stdout_path.empty() ? out_path : options.stdout_path;
      const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(out, 1);
      close(out);
    }
    if (options.no_stderr) {
      close(2);
    } else {
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      dup2(err, 2);
      close(err);
    }
    if (options.address_space_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(options.address_space_limit),
                         static_cast<rlim_t>(options.address_space_limit)};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(123);
    }
    if (options.file_size_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(123);
      signal(SIGXFSZ, SIG_IGN);
    }
    if (options.umask >= 0) ::umask(static_cast<mode_t>(options.umask));
    execve(command[0], const_cast<char* const*>(command.data()), environment.get());
    _exit(options.unprivileged ? 121 : 122);
  }
  RunResult result;
  if (to_pipe) {
    close(pipe_fds[1]);
    char buffer[65536];
    const std::size_t limit = quits ? static_cast<std::size_t>(options.stdout_reader_quits_after)
                                    : std::string::npos;
    while (pipe_fds[0] >= 0 && result.out.size() < limit) {
      const ssize_t got = read(pipe_fds[0], buffer, std::min(sizeof buffer, limit - result.out.size()));
      if (got > 0) {
        result.out.append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    if (pipe_fds[0] >= 0) close(pipe_fds[0]);
  }
  int wait_status = 0;
  struct rusage usage {};
  while (wait4(pid, &wait_status, 0, &usage) < 0 && errno == EINTR) {
  }
  const Clock::duration took = Clock::now() - started;
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                         : 128 + WTERMSIG(wait_status);
  result.peak_rss_kb = usage.ru_maxrss;
  if (!to_pipe && options.stdout_path.empty() && !options.no_stdout) {
    result.out = ReadAll(out_path);
  }
  if (!options.no_stderr) result.err = ReadAll(err_path);
  result.files = RegularFilesIn(dir_);
  CheckThatWineRanTheProgram(result, !quits && options.stdout_path.empty() &&
                                         !options.no_stdout && !options.no_stderr,
                             took);
  return result;
}

LiveRun::LiveRun(const Sandbox& box) : box_(box) {
  static int runs = 0;
  const std::string& dir = box.dir();
  err_path_ = dir.substr(0, dir.rfind('/')) + "/.io/live-" + std::to_string(++runs) + "-stderr";
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const std::string program = ProgramPath();
  std::vector<const char*> command;
  if (const char* runner = Runner()) command.push_back(runner);
  command.push_back(program.c_str());
  command.push_back(nullptr);
  started_ = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    dup2(in[0], 0);
    dup2(out[1], 1);
    const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(err, 2);
    execv(command[0], const_cast<char* const*>(command.data()));
    _exit(122);
  }
  pid_ = pid;
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  output_ = out[0];
}

LiveRun::~LiveRun() {
  if (finished_) return;
  try {
    Finish();
  } catch (const std::exception&) {
    // What went wrong was said where the run was waited for; a run given up
    // is only ended here.
  }
}

void LiveRun::Type(const std::string& bytes) {
  // A program that has gone must not end the test with SIGPIPE: it is
  // held back while typing, and one it raised is taken before it is let
  // through again. (Ignoring it would pass on to the programs started later.)
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  std::size_t done = 0;
  bool gone = false;
  while (done < bytes.size() && !gone) {
    const ssize_t put = write(input_, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    gone = put <= 0;
    if (!gone) done += static_cast<std::size_t>(put);
  }
  const timespec none = {0, 0};
  while (sigtimedwait(&pipe_signal, nullptr, &none) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (gone) throw std::runtime_error("the program's standard input is closed");
}

void LiveRun::WaitFor(const std::string& text) {
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  for (;;) {
    const std::size_t at = out_.find(text, waited_);
    if (at != std::string::npos) {
      waited_ = at + text.size();
      return;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    struct pollfd ready = {output_, POLLIN, 0};
    const int got = left > 0 ? poll(&ready, 1, static_cast<int>(left)) : 0;
    if (got < 0 && errno == EINTR) continue;
    char buffer[4096];
    const ssize_t n = got > 0 ? read(output_, buffer, sizeof buffer) : 0;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string came = ToUtf8(out_.substr(waited_));
      std::string how = "nothing more came for two minutes";
      if (got > 0) {
        const RunResult ended = Finish();  // says so when wine never started the program
        how = "the program ended with status " + std::to_string(ended.status) +
              " (standard error: \"" + ended.err + "\")";
      }
      throw std::runtime_error(how + " while waiting for \"" + ToUtf8(text) +
                               "\"; it wrote \"" + came + "\"");
    }
    out_.append(buffer, static_cast<std::size_t>(n));
  }
}

RunResult LiveRun::Finish() {
  finished_ = true;
  close(input_);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n > 0) {
      out_.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(output_);
  int wait_status = 0;
  while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
  }
  const Clock::duration took = Clock::now() - started_;
  RunResult result;
  result.out = out_;
  result.err = ReadAll(err_path_);
  result.status =
      WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  result.files = RegularFilesIn(box_.dir());
  CheckThatWineRanTheProgram(result, true, took);
  return result;
}

}  // namespace kestravoln::testing
