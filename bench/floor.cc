// The floor of a run: what any program that reads the run's two files and
// writes its output must spend, with nothing of this program's work in it.
//
//   floor SHAPE RESULT INPUT...
//       reads every INPUT through a 64 KiB block, then writes the records that
//       SHAPE lists: each console record with one write of its own to
//       standard output, the file records gathered in a 64 KiB block and
//       written to the file RESULT a block at a time.
//
//   floor --shape CONSOLE RESULT > SHAPE
//       describes the output of one real run: the console bytes it wrote and
//       the result file, both cut into records after each LF. A SHAPE line is
//       "c LENGTH COUNT" (COUNT console records of LENGTH bytes) or
//       "f LENGTH COUNT" (the same for the file).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

struct Run {
  char target;  // 'c' console, 'f' file
  std::size_t length;
  long count;
};

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::exit(1);
}

int Open(const char* name, int flags) {
  const int fd = ::open(name, flags, 0666);
  if (fd < 0) Die(name);
  return fd;
}

void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put <= 0) Die("write");
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

std::string ReadWhole(const char* name) {
  const int fd = Open(name, O_RDONLY);
  std::string bytes;
  char block[kBlockSize];
  for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) bytes.append(block, got);
  ::close(fd);
  return bytes;
}

// Cuts `bytes` after each LF and appends the lengths, run-length coded.
void Describe(char target, const std::string& bytes, std::vector<Run>* runs) {
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t end = lf == std::string::npos ? bytes.size() : lf + 1;
    const std::size_t length = end - start;
    if (!runs->empty() && runs->back().target == target && runs->back().length == length) {
      ++runs->back().count;
    } else {
      runs->push_back({target, length, 1});
    }
    start = end;
  }
}

int DescribeRun(const char* console, const char* result) {
  std::vector<Run> runs;
  Describe('c', ReadWhole(console), &runs);
  Describe('f', ReadWhole(result), &runs);
  for (const Run& run : runs) std::printf("%c %zu %ld\n", run.target, run.length, run.count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--shape") == 0) return DescribeRun(argv[2], argv[3]);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SHAPE RESULT INPUT... | --shape CONSOLE RESULT\n", argv[0]);
    return 2;
  }

  // The shape of the output.
  std::vector<Run> runs;
  std::size_t longest = 2;
  {
    FILE* f = std::fopen(argv[1], "r");
    if (f == nullptr) Die(argv[1]);
    Run run;
    while (std::fscanf(f, " %c %zu %ld", &run.target, &run.length, &run.count) == 3) {
      runs.push_back(run);
      if (run.length > longest) longest = run.length;
    }
    std::fclose(f);
  }

  // Reading the inputs: every byte passes through memory once.
  static char block[kBlockSize];
  long line_feeds = 0;
  for (int i = 3; i < argc; ++i) {
    const int fd = Open(argv[i], O_RDONLY);
    for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) {
      for (const char* p = block; (p = static_cast<const char*>(
                                       std::memchr(p, '\n', block + got - p))) != nullptr;
           ++p) {
        ++line_feeds;
      }
    }
    ::close(fd);
  }

  // The records: blanks ending in CR LF.
  std::vector<char> record(longest, ' ');
  record[longest - 2] = '\r';
  record[longest - 1] = '\n';
  const int result = Open(argv[2], O_WRONLY | O_CREAT | O_TRUNC);
  std::size_t used = 0;
  for (const Run& run : runs) {
    const char* bytes = record.data() + longest - run.length;
    for (long n = 0; n < run.count; ++n) {
      if (run.target == 'c') {
        WriteAll(STDOUT_FILENO, bytes, run.length);
        continue;
      }
      if (used + run.length > kBlockSize) {
        WriteAll(result, block, used);
        used = 0;
      }
      std::memcpy(block + used, bytes, run.length);
      used += run.length;
    }
  }
  WriteAll(result, block, used);
  if (::close(result) != 0) Die(argv[2]);
  return line_feeds < 0;
}
