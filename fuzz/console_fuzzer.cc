// Fuzz target: the console line input (ReadLine and SkipLine on stream 5)
// on arbitrary bytes.
//
// The bytes are typed input. They reach the program through a regular file,
// and in pieces of 1, of 3 and of changing sizes with some reads
// interrupted, so that every line end and every over-long line also falls
// across the edge of a read. Each delivery is read with three
// sequences of calls (lines only, waits only, the two in turn) until the
// input ends, and every call is held against the rules of line input:
// - ReadLine fills all 80 bytes of the field: the bytes up to the line end
//   (LF, CR, or CR LF), cut to 80 with the rest of the line passed over up
//   to its LF, and blanks behind them; at the end of input before any byte
//   it fails with "End of file" on stream 5 ("stdin");
// - SkipLine passes over the bytes up to and including the next LF and
//   fails with "End of file" when the input ends before one;
// - the input is read in order: what one call took ahead is there for the
//   next, and nothing is read twice or lost.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/name_field.h"
#include "base/run_ends.h"
#include "streams/streams.h"

namespace kestravoln {
namespace {

constexpr std::size_t kField = kNameFieldLength;

[[noreturn]] void Fail(const char* what, std::size_t call, std::string_view how) {
  std::fprintf(stderr, "console property violated at call %zu (%.*s): %s\n", call,
               static_cast<int>(how.size()), how.data(), what);
  std::abort();
}

// The rules of line input over `bytes`, from `at` on.
struct LineRules {
  std::string_view bytes;
  std::size_t at = 0;

  // The field ReadLine fills, or false at the end of input.
  bool ReadLine(std::string* field) {
    if (at == bytes.size()) return false;
    field->clear();
    while (at < bytes.size()) {
      const char c = bytes[at++];
      if (c == '\n') break;
      if (c == '\r') {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
      field->push_back(c);
      if (field->size() == kField) {
        const std::size_t lf = bytes.find('\n', at);
        at = lf == std::string_view::npos ? bytes.size() : lf + 1;
        break;
      }
    }
    field->resize(kField, ' ');
    return true;
  }

  bool SkipLine() {
    const std::size_t lf = bytes.find('\n', at);
    at = lf == std::string_view::npos ? bytes.size() : lf + 1;
    return lf != std::string_view::npos;
  }
};

// Standard input handed over in pieces: the program's reads of the handle
// kPiecesHandle are served from `bytes`, a piece per read, with the sizes of
// `sizes` in turn; every `interrupt_every`-th read is interrupted (EINTR)
// before it takes anything. The build links this file with --wrap=read.
constexpr int kPiecesHandle = 0x7A5A5A;
struct Pieces {
  std::string_view bytes;
  std::size_t at = 0;
  std::vector<std::size_t> sizes;
  std::size_t interrupt_every = 0;
  std::size_t calls = 0;
} pieces;

}  // namespace
}  // namespace kestravoln

extern "C" ssize_t __real_read(int fd, void* buffer, std::size_t size);
extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t size) {
  using kestravoln::pieces;
  if (fd != kestravoln::kPiecesHandle) return __real_read(fd, buffer, size);
  const std::size_t call = pieces.calls++;
  if (pieces.interrupt_every != 0 && call % pieces.interrupt_every == 0) {
    errno = EINTR;
    return -1;
  }
  const std::size_t n = std::min({pieces.sizes[call % pieces.sizes.size()], size,
                                  pieces.bytes.size() - pieces.at});
  std::memcpy(buffer, pieces.bytes.data() + pieces.at, n);
  pieces.at += n;
  return static_cast<ssize_t>(n);
}

namespace kestravoln {
namespace {

// Runs the calls `pattern` names in turn (L ReadLine, S SkipLine) on the
// console connected to `input` until one fails, holding each against the
// rules.
void ReadAll(int input, int output, std::string_view bytes, std::string_view pattern,
             std::string_view how) {
  ConnectConsoleTo(RealSystem(), input, output);
  LineRules rules{bytes};
  NameField field;
  for (std::size_t call = 0;; ++call) {
    if (call > bytes.size() + 1) Fail("more calls succeeded than there are bytes", call, how);
    const bool line = pattern[call % pattern.size()] == 'L';
    std::string want;
    const bool ok = line ? rules.ReadLine(&want) : rules.SkipLine();
    field.bytes.fill('?');
    try {
      if (line) {
        ReadLine(field);
      } else {
        SkipLine();
      }
    } catch (const RuntimeFailure& failure) {
      if (ok) Fail("a call failed where a line was there", call, how);
      if (failure.unit() != kConsoleInput || failure.name() != "stdin" ||
          failure.message() != "End of file") {
        Fail("the failure is not End of file on stdin", call, how);
      }
      return;
    }
    if (!ok) Fail("a call succeeded at the end of input", call, how);
    if (line && field.view() != want) Fail("ReadLine filled the field otherwise", call, how);
  }
}

}  // namespace
}  // namespace kestravoln

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestravoln;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const int output = open("/dev/null", O_WRONLY | O_CLOEXEC);
  constexpr std::string_view kPatterns[] = {"L", "S", "LS"};

  for (std::string_view pattern : kPatterns) {
    // A regular file.
    const int file = memfd_create("console", MFD_CLOEXEC);
    if (file < 0 || write(file, bytes.data(), bytes.size()) != static_cast<ssize_t>(size) ||
        lseek(file, 0, SEEK_SET) != 0) {
      std::perror("memfd");
      std::abort();
    }
    ReadAll(file, output, bytes, pattern, "file");
    close(file);

    // Pieces of 1, of 3 and of changing sizes, some reads interrupted.
    const Pieces deliveries[] = {
        {bytes, 0, {1}, 0},
        {bytes, 0, {3}, 5},
        {bytes, 0, {1 + size % 5, 79, 2, 81, 1 + size % 97, 4096}, 3},
    };
    for (const Pieces& delivery : deliveries) {
      pieces = delivery;
      ReadAll(kPiecesHandle, output, bytes, pattern, "pieces");
      // Even an empty input is asked for once: else the reads went elsewhere.
      if (pieces.calls == 0) Fail("the pieces were never read", 0, "pieces");
    }
  }
  return 0;
}
