// The system on POSIX systems.
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "system/system.h"
#include "system/terminal_locale.h"

namespace kestravoln {
namespace {

std::string Describe(int code) { return std::strerror(code); }

OpenError Classify(int code) {
  switch (code) {
    case ENOENT:
      return OpenError::kMissing;
    case EACCES:
    case EPERM:
      return OpenError::kDenied;
    case EROFS:
      return OpenError::kReadOnlyFs;
    case EISDIR:
      return OpenError::kIsDirectory;
    default:
      return OpenError::kOther;
  }
}

FileIdentity FromStat(const struct stat& st) {
  FileIdentity id;
  id.known = true;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  return id;
}

// The rest of WriteAll after a first write that did not take all of
// `size` bytes and returned `put`: writes again after an interruption and
// after a part written, until all is written or the system refuses.
[[gnu::noinline]] bool WriteRest(int fd, const char* bytes, std::size_t size, ssize_t put,
                                 std::string* error) {
  for (;;) {
    if (put < 0) {
      if (errno != EINTR) {
        if (error != nullptr) *error = Describe(errno);
        return false;
      }
    } else if (put == 0) {
      if (error != nullptr) *error = Describe(EIO);
      return false;
    } else {
      bytes += put;
      size -= static_cast<std::size_t>(put);
      if (size == 0) return true;
    }
    put = ::write(fd, bytes, size);
  }
}

bool WriteAll(int fd, const char* bytes, std::size_t size, std::string* error) {
  // Most often all in one write.
  const ssize_t put = size > 0 ? ::write(fd, bytes, size) : 0;
  if (put == static_cast<ssize_t>(size)) return true;
  return WriteRest(fd, bytes, size, put, error);
}

class PosixSystem final : public System {
 public:
  constexpr PosixSystem() = default;

  OpenResult Open(const std::string& name, unsigned, Access access, bool create) override {
    int flags = O_CLOEXEC;
    switch (access) {
      case Access::kRead:
        flags |= O_RDONLY;
        break;
      case Access::kWrite:
        flags |= O_WRONLY;
        break;
      case Access::kReadWrite:
        flags |= O_RDWR;
        break;
    }
    if (create) flags |= O_CREAT;
    OpenResult result;
    int fd;
    do {
      fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      const int code = errno;
      result.error = Classify(code);
      result.description = Describe(code);
      return result;
    }
    // What the system tells of the file opened, kept for FactsOf, which
    // the streams ask next: one call for both.
    opened_handle_ = kNoHandle;
    if (::fstat(fd, &opened_) == 0) {
      if (S_ISDIR(opened_.st_mode)) {
        ::close(fd);
        result.error = OpenError::kIsDirectory;
        result.description = Describe(EISDIR);
        return result;
      }
      opened_handle_ = fd;
    }
    result.handle = fd;
    return result;
  }

  // A name goes to the system as its bytes, however it came.
  FileIdentity IdentityOfName(const std::string& name, unsigned) override {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) return FileIdentity{};
    return FromStat(st);
  }

  FileFacts FactsOf(Handle handle) override {
    FileFacts facts;
    struct stat st;
    if (handle == opened_handle_) {
      st = opened_;
    } else if (::fstat(handle, &st) != 0) {
      return facts;
    }
    facts.identity = FromStat(st);
    facts.regular = S_ISREG(st.st_mode);
    if (facts.regular) facts.size = static_cast<std::int64_t>(st.st_size);
    return facts;
  }

  std::ptrdiff_t Read(Handle handle, char* buffer, std::size_t capacity) override {
    for (;;) {
      const ssize_t got = ::read(handle, buffer, capacity);
      if (got >= 0) return got;
      if (errno != EINTR) return -1;
    }
  }

  bool Write(Handle handle, const char* bytes, std::size_t size, std::string* error) override {
    return WriteAll(handle, bytes, size, error);
  }

  bool Cut(Handle handle, std::int64_t length, std::string* error) override {
    int rc;
    do {
      rc = ::ftruncate(handle, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return true;
    if (error != nullptr) *error = Describe(errno);
    return false;
  }

  bool CutIfLonger(Handle handle, std::int64_t length, std::string* error) override {
    struct stat st;
    if (::fstat(handle, &st) != 0) {
      if (error != nullptr) *error = Describe(errno);
      return false;
    }
    return st.st_size <= length || Cut(handle, length, error);
  }

  bool Close(Handle handle, std::string* error) override {
    if (handle == opened_handle_) opened_handle_ = kNoHandle;
    if (::close(handle) == 0 || errno == EINTR) return true;
    if (error != nullptr) *error = Describe(errno);
    return false;
  }

  Handle StandardInput() override { return STDIN_FILENO; }
  Handle StandardOutput() override { return STDOUT_FILENO; }
  void WriteStandardError(const char* bytes, std::size_t size) override {
    kestravoln::WriteStandardError(bytes, size);
  }

  void PrepareConsole() override {
    // A closed standard stream is put on /dev/null, so that a file opened
    // later can never take its place and receive console bytes.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
          ::dup2(null, fd);
          ::close(null);
        }
      }
    }
    // A console reader that went away must not end the run: the failed
    // write is dropped instead.
    ::signal(SIGPIPE, SIG_IGN);
    // A file-size limit makes the write fail (and be reported) rather than
    // end the process.
    ::signal(SIGXFSZ, SIG_IGN);
#if defined(__GLIBC__)
    // The blocks of a closed file stay with the process rather than go back
    // to the system (two calls of brk in every run, each dropping pages the
    // next block or the end of the process would want): a run is short.
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  }

  bool ShowsUtf8(Handle handle) override {
    return ::isatty(handle) == 1 &&
           TerminalLocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                                std::getenv("LANG"));
  }

  // A name goes to the system as its bytes, however it came.
  unsigned TypedNameCodePage(Handle) override { return 0; }

  bool LocalTime(std::tm* now) override {
    const std::time_t seconds = std::time(nullptr);
    const std::tm* local = std::localtime(&seconds);
    if (local == nullptr) return false;
    *now = *local;
    return true;
  }

 private:
  // The file that Open opened last, while it is open, and what fstat told
  // of it then.
  Handle opened_handle_ = kNoHandle;
  struct stat opened_ = {};
};

constinit PosixSystem real_system;

}  // namespace

System& RealSystem() { return real_system; }

void WriteStandardError(const char* bytes, std::size_t size) {
  WriteAll(STDERR_FILENO, bytes, size, nullptr);
}

std::string_view OutOfMemoryDescription() { return std::strerror(ENOMEM); }

// The terminal is never changed, so there is nothing to put back.
void RestoreConsole() {}

}  // namespace kestravoln
