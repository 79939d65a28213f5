#include "matching/result_header.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "layout/recording_sink.h"

namespace kestravoln {
namespace {

TEST(ResultHeader, FourLinesToTheResultFile) {
  std::vector<RecordedLine> log;
  RecordingSink file("file", &log);
  std::tm now{};
  now.tm_year = 2026 - 1900;
  now.tm_mon = 11;
  now.tm_mday = 16;
  now.tm_wday = 3;
  now.tm_hour = 15;
  now.tm_min = 49;
  now.tm_sec = 28;
  WriteResultHeader("data.MATCH.csv", &now, file);
  ASSERT_EQ(log.size(), 4u) << Describe(log);
  EXPECT_EQ(log[0].bytes, " KESTRAVOLN [ 151126 ]");
  // The date slot holds 30 bytes: "%c" in the locale every process starts
  // in, blank padded; the web page writes the Windows program's form.
#ifdef __EMSCRIPTEN__
  EXPECT_EQ(log[1].bytes, " DATE  : 12/16/26 15:49:28             ");
#else
  EXPECT_EQ(log[1].bytes, " DATE  : Wed Dec 16 15:49:28 2026      ");
#endif
  EXPECT_EQ(log[2].bytes, " OUTPUT: data.MATCH.csv");
  EXPECT_EQ(log[3].bytes, std::string(40, '='));
  for (const RecordedLine& line : log) {
    EXPECT_EQ(line.sink, "file");
    EXPECT_FALSE(line.held);
  }
}

TEST(ResultHeader, TheIdentificationLineIsAStatementOfItsOwn) {
  // A result file that may only be read fails at the first line; the
  // report names that statement, which no other line shares.
  std::vector<RecordedLine> log;
  RecordingSink file("file", &log);
  WriteResultHeader("x.MATCH.csv", nullptr, file);
  ASSERT_EQ(log.size(), 4u);
  // A time the system could not tell leaves the slot blank.
  EXPECT_EQ(log[1].bytes, " DATE  : " + std::string(30, ' '));
  EXPECT_STREQ(log[0].where.file, "matching/result_header.cc");
  for (std::size_t i = 1; i < log.size(); ++i) {
    EXPECT_NE(log[i].where.line, log[0].where.line) << "line " << i + 1;
  }
}

}  // namespace
}  // namespace kestravoln
