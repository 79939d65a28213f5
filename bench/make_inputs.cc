// Writes the input files of the timed scenarios, the same bytes on every run:
//
//   make_inputs DIR [TAIL_COLUMNS]
//
// DIR/normal      1999 mark records (five of their numbers twice), a roster of
//                 1999 numbers in another order, five of them without a record;
//                 the numbers consecutive, from 10001
// DIR/spread      the same, the numbers spread over 10000-99999 (as a school's
//                 numbers of several years or classes may lie)
// DIR/duplicates  1999 mark records of one number, the same roster but for
//                 its first number, which is that one
// DIR/tails       the records of DIR/normal, each line carrying TAIL_COLUMNS
//                 (default 21000) further columns, the same roster
//
// Each folder also gets answers.txt, the console input of one run: the two
// file names and the final Enter.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

constexpr int kRecords = 1999;
constexpr int kDuplicated = 5;
constexpr int kFirstNumber = 10001;
constexpr int kSpreadFirst = 10000;
constexpr int kSpreadLast = 99999;

// A fixed-seed generator, so that every machine gets the same files.
class Sequence {
 public:
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint64_t state_ = 0x6b6573747261766cULL;
};

template <typename T>
void Shuffle(std::vector<T>& items, Sequence& seq) {
  for (int i = static_cast<int>(items.size()) - 1; i > 0; --i) {
    std::swap(items[i], items[seq.Below(i + 1)]);
  }
}

// Scores with two decimals, mostly below 100, some of 100 and more, some
// below 10.
std::string Score(Sequence& seq) {
  const int hundredths = seq.Below(15000);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
  return text;
}

void Write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

void MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) != 0) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      std::perror(path.c_str());
      std::exit(1);
    }
  }
}

// The files of one class: the mark records of the `distinct` numbers in
// their order, five of them once more at spread-out places, and the roster
// of the distinct numbers and the `absent` ones (which no record carries)
// in another order.
struct Class {
  std::vector<std::string> lines;  // the mark records, without line ends
  std::string marks;
  std::string roster;
};

Class MakeClass(const std::vector<int>& distinct, const std::vector<int>& absent,
                Sequence& seq) {
  Class c;
  std::vector<int> numbers = distinct;
  for (int k = 0; k < kDuplicated; ++k) {
    const int again = distinct[seq.Below(static_cast<int>(distinct.size()))];
    const int at = (k + 1) * static_cast<int>(numbers.size()) / (kDuplicated + 1);
    numbers.insert(numbers.begin() + at, again);
  }
  for (int number : numbers) c.lines.push_back(std::to_string(number) + ", " + Score(seq));
  for (const std::string& line : c.lines) c.marks += line + "\r\n";
  std::vector<int> roster_numbers = distinct;
  roster_numbers.insert(roster_numbers.end(), absent.begin(), absent.end());
  Shuffle(roster_numbers, seq);
  for (int number : roster_numbers) c.roster += std::to_string(number) + "\r\n";
  return c;
}

void WriteScenario(const std::string& dir, const std::string& marks,
                   const std::string& roster) {
  MakeFolder(dir);
  Write(dir + "/marks.txt", marks);
  Write(dir + "/roster.txt", roster);
  Write(dir + "/answers.txt", "marks.txt\nroster.txt\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [TAIL_COLUMNS]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const long tail_columns = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 21000;
  MakeFolder(dir);
  Sequence seq;

  // The normal scenario: numbers consecutive from kFirstNumber, in a
  // shuffled order.
  std::vector<int> consecutive;
  for (int i = 0; i < kRecords - kDuplicated; ++i) consecutive.push_back(kFirstNumber + i);
  Shuffle(consecutive, seq);
  const Class normal = MakeClass(consecutive, {30001, 30002, 30003, 30004, 30005}, seq);
  WriteScenario(dir + "/normal", normal.marks, normal.roster);

  const std::vector<std::string>& lines = normal.lines;
  const std::string& roster = normal.roster;

  // The same roster, but for its first number, which is the records' one: a
  // run in which no roster number found a record would end incomplete.
  std::string duplicates;
  for (int i = 0; i < kRecords; ++i) duplicates += "14806, " + Score(seq) + "\r\n";
  WriteScenario(dir + "/duplicates", duplicates,
                "14806" + roster.substr(roster.find("\r\n")));

  // Some hundreds of MB: written line by line rather than gathered first.
  WriteScenario(dir + "/tails", "", roster);
  std::string tail;
  for (long c = 0; c < tail_columns; ++c) tail += ", 12.75";
  tail += "\r\n";
  const std::string path = dir + "/tails/marks.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f != nullptr;
  for (const std::string& line : lines) {
    ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size() &&
         std::fwrite(tail.data(), 1, tail.size(), f) == tail.size();
  }
  if (!ok || std::fclose(f) != 0) {
    std::perror(path.c_str());
    return 1;
  }

  // The spread scenario, last, so that the others keep their bytes: 1994
  // distinct numbers drawn from 10000-99999, and five more that no record
  // carries.
  std::vector<int> pool;
  for (int n = kSpreadFirst; n <= kSpreadLast; ++n) pool.push_back(n);
  Shuffle(pool, seq);
  const std::vector<int> drawn(pool.begin(), pool.begin() + (kRecords - kDuplicated));
  const std::vector<int> absent(pool.begin() + (kRecords - kDuplicated),
                                pool.begin() + kRecords);
  const Class spread = MakeClass(drawn, absent, seq);
  WriteScenario(dir + "/spread", spread.marks, spread.roster);
  return 0;
}
