// Fuzz target: the whole run, from the banner to the end of the process, on
// arbitrary console input, mark data and roster.
//
// An input holds the console bytes, the mark data and the roster, in that
// order, separated by the four bytes "@@@" LF (a part left out is empty).
// The mark data become data.txt and the roster meibo.txt in an empty
// folder; the console bytes are standard input.
//
// Each run is a process of its own, as the program's tables and streams
// live for the whole process: a child forked from this process runs the
// program's entry (run/main.cc, compiled under another name) in that folder,
// with the folder as its root directory where the system allows it so that
// no typed path reaches outside, and exits with its status. Just before the child ends it copies its coverage counters into
// memory shared with this process, which adds them to its own: libFuzzer is
// guided by what the run did. A mark-data part of more than kMaxMarkLines
// line ends (LF or CR) is not run, so that duplicate pairs (k records of one number give
// k(k-1)/2) stay few enough for a fast run; the roster is not limited.
//
// What every run must satisfy:
// - it ends within kChildSeconds with exit status 0, 2 or 3, not through a
//   signal or a sanitizer report;
// - standard output: every CR is followed by LF and every LF follows a CR;
//   after status 0 or 3 the last line is complete;
// - standard error: empty after status 0 or 3; after status 2 exactly the
//   two report lines ("At line ..." and "Runtime error: ..."), each ended by
//   LF alone;
// - every result file: complete lines ended by CR LF, the four header lines
//   at least; each row between the second separator and the end of the rows
//   is as long as one of the four row layouts makes it, with a comma after
//   the number field and K as the whole score of a row of the K layout's
//   length; every line of the list of numbers not on the roster is as long
//   as its layout makes it, with the same comma. After status 0 the rows
//   are there.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout.h"
#include "layout/statement.h"
#include "base/name_field.h"
#include "texts/texts_sjis.h"

// The program's entry, run/main.cc.
int KestravolnProgramMain();

// The coverage counters of every instrumented source, as the start-up code
// hands them to libFuzzer. The build links this file with
// --wrap=__sanitizer_cov_8bit_counters_init, so that the call passes here
// first. (Naming the linker's section symbols in an instrumented source
// would take the place of the instrumentation's own references to them.)
namespace {
std::uint8_t* counters_start = nullptr;
std::size_t counter_count = 0;
}  // namespace

extern "C" void __real___sanitizer_cov_8bit_counters_init(std::uint8_t* start,
                                                          std::uint8_t* stop);
extern "C" void __wrap___sanitizer_cov_8bit_counters_init(std::uint8_t* start,
                                                          std::uint8_t* stop) {
  // One executable has one range; a second call would be a module loaded later.
  if (counters_start == nullptr && stop > start) {
    counters_start = start;
    counter_count = static_cast<std::size_t>(stop - start);
  }
  __real___sanitizer_cov_8bit_counters_init(start, stop);
}

namespace {

constexpr std::string_view kSeparator = "@@@\n";
constexpr std::size_t kMaxMarkLines = 200;
constexpr unsigned kChildSeconds = 20;
constexpr std::size_t kRuleLength = 40;

std::string base_dir;  // holds root/ (the child's root, with work/) and io/
std::uint8_t* shared_counters = nullptr;

std::string Root() { return base_dir + "/root"; }
std::string Work() { return base_dir + "/root/work"; }
std::string Io(const char* name) { return base_dir + "/io/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Removes every entry of `dir` but `keep`, folders with their contents.
void Clear(const std::string& dir, const char* keep = nullptr) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || (keep != nullptr && name == keep)) continue;
    const std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      chmod(path.c_str(), 0700);
      Clear(path);
      rmdir(path.c_str());
    } else {
      unlink(path.c_str());
    }
  }
  closedir(d);
}

// The regular files of `dir` whose names end in "MATCH.csv".
std::vector<std::string> ResultFiles(const std::string& dir) {
  std::vector<std::string> found;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return found;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    struct stat st;
    const std::string path = dir + "/" + name;
    if (name.size() >= 9 && name.compare(name.size() - 9, 9, "MATCH.csv") == 0 &&
        lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      found.push_back(path);
    }
  }
  closedir(d);
  return found;
}

void ExportCoverage(int status, void*) {
  if (shared_counters != nullptr) {
    std::memcpy(shared_counters, counters_start, counter_count);
  }
  _exit(status);
}

void ImportCoverage() {
  for (std::size_t i = 0; i < counter_count; ++i) {
    counters_start[i] = std::max(counters_start[i], shared_counters[i]);
  }
}

struct Outputs {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
  std::vector<std::pair<std::string, std::string>> results;  // name, bytes
};

[[noreturn]] void Fail(const char* what, const Outputs& o) {
  std::fprintf(stderr, "run property violated: %s (exit status %d)\n", what, o.status);
  std::fprintf(stderr, "--- standard error of the run ---\n%s\n", o.err.c_str());
  std::abort();
}

// The child: the program's run in the folder, with the files of io/ as its
// standard streams.
[[noreturn]] void RunChild() {
  alarm(kChildSeconds);
  const int in = open(Io("stdin").c_str(), O_RDONLY);
  const int out = open(Io("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int err = open(Io("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0 || err < 0) _exit(120);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  close(in);
  close(out);
  close(err);
  // The folder as the root: as root, or in a user namespace of its own.
  const std::string root = Root();
  if (chroot(root.c_str()) == 0 ||
      (unshare(CLONE_NEWUSER) == 0 && chroot(root.c_str()) == 0)) {
    if (chdir("/work") != 0) _exit(121);
  } else if (chdir(Work().c_str()) != 0) {
    _exit(121);
  }
  on_exit(ExportCoverage, nullptr);
  std::exit(KestravolnProgramMain());
}

Outputs Run(std::string_view console, std::string_view marks, std::string_view roster) {
  Clear(Root(), "work");
  Clear(Work());
  WriteFile(Work() + "/data.txt", marks);
  WriteFile(Work() + "/meibo.txt", roster);
  WriteFile(Io("stdin"), console);
  if (shared_counters != nullptr) std::memset(shared_counters, 0, counter_count);

  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("fork");
    std::abort();
  }
  if (pid == 0) RunChild();
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("waitpid");
      std::abort();
    }
  }
  if (shared_counters != nullptr) ImportCoverage();

  Outputs o;
  o.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                    : 128 + WTERMSIG(wait_status);
  o.out = ReadFile(Io("stdout"));
  o.err = ReadFile(Io("stderr"));
  for (const std::string& dir : {Root(), Work()}) {
    for (const std::string& path : ResultFiles(dir)) o.results.emplace_back(path, ReadFile(path));
  }
  return o;
}

// Every CR is followed by LF, every LF follows a CR.
bool OnlyCrLf(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// How long the program's layouts make a line of the result file.
struct LineLengths {
  std::size_t wide_row, middle_row, narrow_row, absent_row, unmatched;
};

const LineLengths& Lengths() {
  static const LineLengths lengths = [] {
    kestravoln::NameField field;
    const auto length = [&field](std::string_view text, kestravoln::LayoutValues values) {
      return kestravoln::WriteLayout(
          kestravoln::InMemoryTarget{&field, kestravoln::kNameFieldLength},
          kestravoln::Layout(text), values);
    };
    namespace texts = kestravoln::texts;
    const kestravoln::LayoutValues number_and_score = {std::int32_t{0}, 0.0f};
    return LineLengths{length(texts::kRowWide, number_and_score),
                       length(texts::kRowMiddle, number_and_score),
                       length(texts::kRowNarrow, number_and_score),
                       length(texts::kRowAbsent, {std::int32_t{0}}),
                       length(texts::kUnmatchedFileLine, number_and_score)};
  }();
  return lengths;
}

bool IsRow(std::string_view row) {
  const LineLengths& l = Lengths();
  const std::size_t n = row.size();
  if (n != l.wide_row && n != l.middle_row && n != l.narrow_row && n != l.absent_row) {
    return false;
  }
  if (row[5] != ',') return false;
  return (n == l.absent_row) == (row.substr(6) == "K");
}

void CheckResultFile(std::string_view file, const Outputs& o) {
  if (!OnlyCrLf(file) || (!file.empty() && file.substr(file.size() - 2) != "\r\n")) {
    Fail("a result file holds a line not ended by CR LF", o);
  }
  const std::vector<std::string_view> lines = Lines(file);
  if (lines.size() < 4 || lines[3] != std::string(kRuleLength, '=')) {
    Fail("a result file lacks its header", o);
  }
  // The second separator is the first rule behind an empty line.
  std::size_t at = 4;
  while (at + 1 < lines.size() &&
         !(lines[at].empty() && lines[at + 1] == std::string(kRuleLength, '='))) {
    ++at;
  }
  if (at + 1 >= lines.size()) {
    if (o.status == 0) Fail("a complete run wrote no rows", o);
    return;
  }
  for (at += 2; at < lines.size() && !lines[at].empty(); ++at) {
    if (!IsRow(lines[at])) Fail("a result row has a wrong length or form", o);
  }
  if (at == lines.size()) return;
  // An empty line, the title of the numbers not on the roster, their lines.
  if (at + 2 >= lines.size()) Fail("the list of numbers not on the roster is empty", o);
  for (at += 2; at < lines.size(); ++at) {
    if (lines[at].size() != Lengths().unmatched || lines[at][5] != ',') {
      Fail("a line of numbers not on the roster has a wrong form", o);
    }
  }
}

void Check(const Outputs& o) {
  if (o.status != 0 && o.status != 2 && o.status != 3) {
    Fail("the run ended with an unexpected status", o);
  }
  if (!OnlyCrLf(o.out)) Fail("standard output holds a line end other than CR LF", o);
  const bool complete = o.status == 0 || o.status == 3;
  if (complete && (o.out.size() < 2 || o.out.substr(o.out.size() - 2) != "\r\n")) {
    Fail("standard output ends inside a line after a complete run", o);
  }
  if (complete && !o.err.empty()) Fail("standard error is not empty", o);
  if (o.status == 2) {
    const std::size_t first = o.err.find('\n');
    if (first == std::string::npos || o.err.back() != '\n' ||
        std::count(o.err.begin(), o.err.end(), '\n') != 2 ||
        o.err.find('\r') != std::string::npos ||
        o.err.compare(0, 8, "At line ") != 0 ||
        o.err.compare(first + 1, 15, "Runtime error: ") != 0) {
      Fail("the runtime error report is not two report lines", o);
    }
  }
  for (const auto& [path, bytes] : o.results) CheckResultFile(bytes, o);
}

// Splits `bytes` at the first two separators.
std::vector<std::string_view> Parts(std::string_view bytes) {
  std::vector<std::string_view> parts;
  for (int i = 0; i < 2; ++i) {
    const std::size_t at = bytes.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(bytes);
  parts.resize(3);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/kestravoln-run-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  base_dir = pattern;
  mkdir(Root().c_str(), 0755);
  mkdir(Work().c_str(), 0777);
  mkdir((base_dir + "/io").c_str(), 0755);
  std::atexit([] {
    Clear(base_dir);
    rmdir(base_dir.c_str());
  });

  if (counter_count > 0) {
    void* shared = mmap(nullptr, counter_count, PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared != MAP_FAILED) shared_counters = static_cast<std::uint8_t*>(shared);
  }
  if (shared_counters == nullptr) {
    std::fprintf(stderr, "run_fuzzer: no coverage counters to share; runs are not guided\n");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts =
      Parts(std::string_view(reinterpret_cast<const char*>(data), size));
  // A record ends at a line end, LF or CR.
  const auto line_ends = std::count_if(parts[1].begin(), parts[1].end(),
                                       [](char c) { return c == '\n' || c == '\r'; });
  if (static_cast<std::size_t>(line_ends) > kMaxMarkLines) {
    return -1;  // not run, and not kept
  }
  Check(Run(parts[0], parts[1], parts[2]));
  return 0;
}
