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
  WriteResultHeader("data.MATCH.csv", file);
  ASSERT_EQ(log.size(), 4u) << Describe(log);
  EXPECT_EQ(log[0].bytes, " KESTRAVOLN [ 151126 ]");
  // The date slot holds 30 bytes, whatever the date's form.
  EXPECT_EQ(log[1].bytes.size(), 39u) << log[1].bytes;
  EXPECT_TRUE(log[1].bytes.starts_with(" DATE  : ")) << log[1].bytes;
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
  WriteResultHeader("x.MATCH.csv", file);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_STREQ(log[0].where.file, "matching/result_header.cc");
  for (std::size_t i = 1; i < log.size(); ++i) {
    EXPECT_NE(log[i].where.line, log[0].where.line) << "line " << i + 1;
  }
}

}  // namespace
}  // namespace kestravoln
