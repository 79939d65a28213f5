// Loading the two files, the rows of the result file, the numbers not on the
// roster and the duplicate report, driven through the real program.
#include <numeric>
#include <span>

#include "gtest/gtest.h"
#include "tests/harness.h"
#include "tests/transcript.h"

namespace kestravoln::testing {
namespace {

struct Outcome {
  RunResult run;
  std::string console;  // UTF-8
  std::string file;     // UTF-8; empty when there is none
  // What the file holds after its header (the duplicate block, the rows
  // and the list of numbers not on the roster).
  std::string AfterHeader() const {
    const std::string rule = std::string(40, '=') + "\r\n";
    const std::size_t at = file.find(rule);
    return at == std::string::npos ? "" : file.substr(at + rule.size());
  }
  // What follows the second separator.
  std::string Rows() const {
    const std::string rule = RowsRule();
    const std::string after_header = AfterHeader();
    const std::size_t at = after_header.find(rule);
    return at == std::string::npos ? "<no rows rule>"
                                   : after_header.substr(at + rule.size());
  }
};

Outcome Match(const std::string& data, const std::string& roster) {
  Sandbox box;
  box.Write("data.txt", data);
  box.Write("list.txt", roster);
  Outcome o;
  o.run = box.Run("data.txt\nlist.txt\n\n");
  o.console = ToUtf8(o.run.out);
  if (auto file = o.run.File("data.MATCH.csv")) o.file = ToUtf8(*file);
  return o;
}

std::string Numbers(int count, int first, const char* score = nullptr) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string(first + i);
    if (score != nullptr) text += std::string(",") + score;
    text += "\r\n";
  }
  return text;
}

// --- Loading ---------------------------------------------------------------

TEST(Loading, CountsAndLimits) {
  const struct {
    const char* what;
    std::string data;
    std::string roster;
    int status;
    std::string console_tail;  // the end of the console transcript
  } cases[] = {
      {"empty files", "", "", 0, MarkCount(0)},
      {"1999 records each", Numbers(1999, 1, "1.5"), Numbers(1999, 1), 0,
       MarkCount(1999)},
      {"2000 mark records", Numbers(2000, 1, "1.5"), "", 3, Overflow()},
      {"2000 roster numbers", "1,1\n", Numbers(2000, 1), 3, Overflow()},
      {"blank lines only", "\r\n  \r\n\t\n", "\n\n", 0, MarkCount(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Match(c.data, c.roster);
    EXPECT_EQ(o.run.status, c.status) << o.run.err;
    EXPECT_EQ(o.run.err, "");
    if (c.status == 0) {
      EXPECT_NE(o.console.find(c.console_tail), std::string::npos);
      EXPECT_EQ(o.console.substr(o.console.size() - Closing().size()), Closing());
    } else {
      EXPECT_EQ(o.console.substr(o.console.size() - c.console_tail.size()),
                c.console_tail);
    }
  }
}

TEST(Loading, OverflowOfTheRosterLeavesTheHeaderAlone) {
  const Outcome o = Match("1,1\n", Numbers(2500, 1));
  EXPECT_EQ(o.run.status, 3);
  EXPECT_EQ(o.AfterHeader(), "");
  EXPECT_EQ(std::count(o.file.begin(), o.file.end(), '\n'), 4);
  EXPECT_EQ(o.console.substr(o.console.size() - (RosterPrompt() + Overflow()).size()),
            RosterPrompt() + Overflow());
}

// A load that the console names as incomplete: the run ends with status 3
// after its closing text and final wait.
// Before the closing text a line counts the records named.
struct IncompleteLoad {
  const char* what;
  std::string data;     // UTF-8, written in Shift_JIS
  std::string roster;
  std::string console;  // expected piece of the transcript
  std::string rows;     // what follows the second separator
  int named = 1;        // the records named on the console
};

void ExpectIncompleteRuns(std::span<const IncompleteLoad> cases) {
  for (const IncompleteLoad& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Match(ToSjis(c.data), c.roster);
    EXPECT_EQ(o.run.status, 3);
    EXPECT_EQ(o.run.err, "");
    EXPECT_NE(o.console.find(c.console), std::string::npos) << o.console;
    EXPECT_EQ(o.Rows(), c.rows);
    const std::string end = NamedSummary(c.named) + Closing();
    EXPECT_EQ(o.console.substr(o.console.size() - std::min(end.size(), o.console.size())), end);
  }
}

TEST(Loading, AnUnreadableRecordIsNamedAndWhatFollowsLeftOut) {
  const IncompleteLoad cases[] = {
      {"fifth record", "1,1\n2,2\n3,3\n4,4\n5,5.0.0\n6,6\n", "1\n6\n",
       Unreadable(5) + MarkCount(4),
       "    1,1.000\r\n    6,K\r\n\r\n名簿になっかた番号\r\n"
       "    2,  2.000\r\n    3,  3.000\r\n    4,  4.000\r\n"},
      {"Japanese header line", "番号,点数\n1,1\n", "1\n",
       Unreadable(1) + KindOfFile(Kind::kHeader) + MarkCount(0), "    1,K\r\n"},
      {"score carried onto a later line", "1\r\n\r\n\r\n2x,3\r\n", "1\n",
       Unreadable(4) + MarkCount(0), "    1,K\r\n"},
      {"roster value with a point", "1,1\n", "1\n6.30\n7\n",
       Unreadable(2) + RosterCount(1), "    1,1.000\r\n"},
  };
  // The run goes on to the closing text and the final wait.
  ExpectIncompleteRuns(cases);
}

TEST(Loading, RecordsOffTheirLineOrWithoutANumberAreNamed) {
  // What the teacher's table gives is read as it always was; each such
  // record is named as it is loaded, and the run counts as incomplete.
  const std::string class_of_four = "24116\r\n24117\r\n24118\r\n24119\r\n";
  const std::string score_lost =
      "24116,57.000\r\n24117,*******\r\n24118,K\r\n24119,62.000\r\n";
  const IncompleteLoad cases[] = {
      {"a blank score cell at a line's end", "24116,57\r\n24117,\r\n24118,68\r\n24119,62\r\n",
       class_of_four, ScoreFromALaterLine(2, "24117", 3) + MarkCount(3), score_lost},
      {"a blank cell pasted with a tab", "24116\t57\r\n24117\t\r\n24118\t68\r\n24119\t62\r\n",
       class_of_four, ScoreFromALaterLine(2, "24117", 3) + MarkCount(3), score_lost},
      {"a number alone on its line", "24116,57\n24117\n24118,68\n24119,62\n", class_of_four,
       ScoreFromALaterLine(2, "24117", 3) + MarkCount(3), score_lost},
      {"an empty row", "24116,57\r\n,\r\n24118,68\r\n24119,62\r\n", class_of_four,
       WithoutNumber(2) + MarkCount(3), "24116,57.000\r\n24117,K\r\n24118,K\r\n24119,62.000\r\n"},
      // The blank score is null, and the null came from the empty row's line.
      {"a blank score cell, then an empty row",
       "24116,57\r\n24117,62\r\n24118,\r\n,\r\n24119,70\r\n", class_of_four,
       ScoreFromALaterLine(3, "24118", 4) + MarkCount(4),
       "24116,57.000\r\n24117,62.000\r\n24118,K\r\n24119,70.000\r\n"},
      {"empty rows at the end", "24116,57\r\n,\r\n,\r\n", "24116\r\n0\r\n",
       WithoutNumber(2) + MarkCount(2), "24116,57.000\r\n    0,K\r\n"},
      {"a record over blank lines", "24116\r\n\r\n\r\n57\r\n", "24116\r\n",
       ScoreFromALaterLine(1, "24116", 4) + MarkCount(1), "24116,57.000\r\n"},
      {"a score on the next line", "-14806,\r\n6.30\r\n", "-14806\r\n",
       ScoreFromALaterLine(1, "-14806", 2) + MarkCount(1), "-14806,6.300\r\n"},
      {"two of them, then an unreadable line",
       "24116\r\n57\r\n,80\r\n24118,x\r\n",
       "24116\r\n",
       ScoreFromALaterLine(1, "24116", 2) + WithoutNumber(3) + Unreadable(4) + MarkCount(2),
       "24116,57.000\r\n", 3},
      {"an empty row in the roster", "24116,57\r\n", "24116\r\n,\r\n24117\r\n",
       WithoutNumber(2) + RosterCount(3), "24116,57.000\r\n    0,K\r\n24117,K\r\n"},
  };
  ExpectIncompleteRuns(cases);
}

TEST(Loading, ALastRecordCutOffByTheEndIsNamed) {
  // The end of the file before the rest of the last line, or before its
  // score: the load ends there, without the record, and names it.
  const IncompleteLoad cases[] = {
      {"a third column and no line end", "24116,57\r\n24117,80,x", "24116\r\n24117\r\n",
       RecordCutByEnd(2, "24117") + MarkCount(1), "24116,57.000\r\n24117,K\r\n"},
      {"a blank score cell last", "24116,57\r\n24119,", "24116\r\n",
       ScoreCutByEnd(2, "24119") + MarkCount(1),
       "24116,57.000\r\n"},
      {"a number alone on the last line", "1,1\n2\n", "1\n2\n", ScoreCutByEnd(2, "2") + MarkCount(1),
       "    1,1.000\r\n    2,K\r\n"},
      {"a roster line with a name and no line end", "24116,57\r\n24117,60\r\n",
       "24116 青木\r\n24117 井上",
       RecordCutByEnd(2, "24117") + RosterCount(1),
       "24116,57.000\r\n\r\n名簿になっかた番号\r\n24117, 60.000\r\n"},
  };
  ExpectIncompleteRuns(cases);
  // The end after the last line end, or after a last line of values only,
  // is the load's normal end.
  for (const char* data : {"1,1\n2,2\n\n\n", "1,1\n2,2", "1,1\n2,2 \t,"}) {
    SCOPED_TRACE(data);
    const Outcome o = Match(data, "1\n2\n");
    EXPECT_EQ(o.run.status, 0);
    EXPECT_EQ(o.console.find("Oh No>"), std::string::npos);
    EXPECT_NE(o.console.find(MarkCount(2)), std::string::npos);
  }
}

TEST(Loading, AFileThatIsNoTableOfNumbersIsNamed) {
  // What a teacher's tools save instead of a table of numbers: the first
  // record stops the load, and the line after it names the kind of file.
  struct Case {
    const char* what;
    std::string data;  // bytes
    Kind kind;
  };
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("24101\t80\r\n")) utf16 += std::string{c, '\0'};
  const Case cases[] = {
      {"a book saved as .xlsx", std::string("PK\x03\x04\x14\x00\x06\x00\x08\x00", 10), Kind::kBook},
      {"a book saved as .xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", Kind::kOldBook},
      {"Unicode text", utf16, Kind::kUnicodeText},
      {"CSV UTF-8", "\xEF\xBB\xBF" "24101,80\r\n", Kind::kCsvUtf8},
      {"a header row", ToSjis("番号,点数\r\n24101,80\r\n"), Kind::kHeader},
      {"a header row in UTF-8", "\xE7\x95\xAA\xE5\x8F\xB7,\xE7\x82\xB9\r\n24101,80\r\n",
       Kind::kHeader},
      {"values in quotes", "\"24101\",\"80\"\r\n", Kind::kQuoted},
      {"full-width digits", ToSjis("２４１０１,８０\r\n"), Kind::kFullWidth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Match(c.data, "24101\r\n");
    EXPECT_EQ(o.run.status, 3);
    EXPECT_NE(o.console.find(Unreadable(1) + KindOfFile(c.kind) + MarkCount(0)),
              std::string::npos)
        << o.console;
    EXPECT_EQ(o.Rows(), "24101,K\r\n");
    const std::string end = NamedSummary(1) + Closing();
    EXPECT_EQ(o.console.substr(o.console.size() - end.size()), end);
  }
  // The same in the roster; a later unreadable record names no kind.
  const Outcome roster = Match("24101,80\r\n", ToSjis("番号\r\n24101\r\n"));
  EXPECT_NE(roster.console.find(Unreadable(1) + KindOfFile(Kind::kHeader) + RosterCount(0)),
            std::string::npos)
      << roster.console;
  const Outcome later = Match("24101,80\r\nScore\r\n", "24101\r\n");
  EXPECT_NE(later.console.find(Unreadable(2) + MarkCount(1)), std::string::npos)
      << later.console;
}

TEST(Loading, NoRosterNumberFoundAMarkRecordIsNamed) {
  // A seat-number column before the student number, in the roster or in the
  // mark data, or the files of two classes: every row K, every mark listed.
  const IncompleteLoad cases[] = {
      {"seat numbers before the roster's numbers", "24101,80\r\n24102,70\r\n",
       "1,24101\r\n2,24102\r\n", NoRosterNumberMatched(),
       "    1,K\r\n    2,K\r\n\r\n名簿になっかた番号\r\n24101, 80.000\r\n24102, 70.000\r\n"},
      {"seat numbers before the marks' numbers", "1,24101,100\r\n2,24102,90\r\n",
       "24101\r\n24102\r\n", NoRosterNumberMatched(),
       "24101,K\r\n24102,K\r\n\r\n名簿になっかた番号\r\n    1,*******\r\n    2,*******\r\n"},
      {"another class, and a blank score cell", "24201,80\r\n24202,\r\n24203,70\r\n",
       "24101\r\n24102\r\n", ScoreFromALaterLine(2, "24202", 3) + MarkCount(2),
       "24101,K\r\n24102,K\r\n\r\n名簿になっかた番号\r\n24201, 80.000\r\n24202,*******\r\n",
       2},
  };
  ExpectIncompleteRuns(cases);
  // One number that matches, or a file without records, names nothing.
  for (const auto& [data, roster] : std::initializer_list<std::pair<const char*, const char*>>{
           {"24101,80\n24102,70\n", "1\n24102\n"}, {"", "24101\n"}, {"24101,80\n", ""}}) {
    SCOPED_TRACE(std::string(data) + " / " + roster);
    const Outcome o = Match(data, roster);
    EXPECT_EQ(o.run.status, 0);
    EXPECT_EQ(o.console.find("Oh No>"), std::string::npos) << o.console;
  }
}

TEST(Loading, LineEndsOfEveryKindGiveTheSameRun) {
  // Lines ended by CR alone (Excel for Mac's "CSV (Macintosh)"), by CR LF,
  // by LF, or a mixture: the same records, the same line numbers in the
  // messages, the same result.
  const std::string lf =
      "24116,57\n24117,60 Inoue\n\n24118,\n24119,68\n,\n24120,70\n24121,x\n24122,50\n";
  const std::string roster = "24116\n24117\n24118\n24119\n24120\n24122\n";
  const auto with_ends = [](const std::string& text, const std::vector<std::string>& ends) {
    std::string out;
    std::size_t n = 0;
    for (const char c : text) out += c == '\n' ? ends[n++ % ends.size()] : std::string(1, c);
    return out;
  };
  const Outcome want = Match(lf, roster);
  ASSERT_EQ(want.run.status, 3);
  ASSERT_NE(want.console.find(ScoreFromALaterLine(4, "24118", 5) + WithoutNumber(6) +
                              Unreadable(8) + MarkCount(4)),
            std::string::npos)
      << want.console;
  for (const std::vector<std::string>& ends :
       {std::vector<std::string>{"\r"}, {"\r\n"}, {"\r\n", "\n", "\r"}, {"\r", "\r\n"}}) {
    const std::string data = with_ends(lf, ends);
    SCOPED_TRACE(data);
    const Outcome o = Match(data, with_ends(roster, ends));
    EXPECT_EQ(o.run.status, 3);
    EXPECT_EQ(o.console, want.console);
    EXPECT_EQ(o.AfterHeader(), want.AfterHeader());
  }
}

// --- Rows -----------------------------------------------------------------

TEST(Rows, MatchingTakesRecordsInFileOrder) {
  const struct {
    const char* what;
    std::string data;
    std::string roster;
    std::string rows;  // rows and the list of numbers not on the roster
    std::string console_list;
  } cases[] = {
      {"a number missing from the marks", "14806,6.3\n", "14806\n14807\n",
       "14806,6.300\r\n14807,K\r\n", ""},
      {"a negative score is used all the same", "14806,-2\n", "14806\n", "14806,K\r\n",
       ""},
      {"short and long roster numbers", "123,55.5\n123456,1\n", "123\n123456\n",
       "  123,55.500\r\n123456,1.000\r\n", ""},
      {"a roster number twice, one record", "7,1\n", "7\n7\n",
       "    7,1.000\r\n    7,K\r\n", ""},
      {"a roster number twice, two records", "7,1\n7,2\n", "7\n7\n",
       "    7,1.000\r\n    7,2.000\r\n", ""},
      {"two records, number once on the roster", "7,1\n7,2\n", "7\n",
       "    7,1.000\r\n\r\n名簿になっかた番号\r\n    7,  2.000\r\n",
       "\r\n名簿になっかた番号\r\n      7,   2.0\r\n"},
      {"numbers 0 and below are never listed", "0,1\n-5,2\n0,3\n9,4\n", "0\n",
       "    0,1.000\r\n\r\n名簿になっかた番号\r\n    9,  4.000\r\n",
       "\r\n名簿になっかた番号\r\n      9,   4.0\r\n"},
      {"an empty roster lists every number above 0", "3,3.5\n0,1\n4,12.25\n", "",
       "\r\n名簿になっかた番号\r\n    3,  3.500\r\n    4, 12.250\r\n",
       "\r\n名簿になっかた番号\r\n      3,   3.5\r\n      4,  12.2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Match(c.data, c.roster);
    EXPECT_EQ(o.run.status, 0);
    EXPECT_EQ(o.Rows(), c.rows);
    const std::string list_end = c.console_list + Closing();
    EXPECT_EQ(o.console.substr(o.console.size() - list_end.size()), list_end);
  }
}

TEST(Rows, RosterNumberOfTheUsedMarkTakesAUsedRecord) {
  // A record taken by roster number 5 carries -999 from then on, so the
  // roster number -999 finds it before the record that was -999 in the data.
  const Outcome o = Match("5,1\n-999,2\n", "5\n-999\n-999\n");
  EXPECT_EQ(o.Rows(), "    5,1.000\r\n -999,1.000\r\n -999,1.000\r\n");
}

// --- Duplicates -------------------------------------------------------------

std::string PairLine(int earlier, int number, const char* earlier_score, int later,
                     const char* later_score) {
  return Right(earlier, 8) + " 行目:" + Right(number, 7) + Right(earlier_score, 9) +
         "   <- - ->" + Right(later, 8) + " 行目:" + Right(number, 7) +
         Right(later_score, 9) + "\r\n";
}

std::string ConsoleBlock(int pairs, const std::string& lines) {
  return "\r\n\r\n  重複しているマーク番号がありました：" + Right(pairs, 4) +
         "\r\n  >> マークデータを必ず見なおして下さい。\r\n\r\n" + lines +
         "\r\n > 重複番号のひとつ目は登録されますが、残りは名簿にない番号として取り扱われます。\r\n";
}

std::string FileBlock(int pairs, const std::string& lines) {
  return "\r\n  マーク番号が重複していました：" + Right(pairs, 4) +
         "\r\n  >> マークデータを必ず見なおして下さい。\r\n" + lines +
         "\r\n > 重複番号のひとつ目は登録されますが、残りは名簿にない番号として取り扱われます。\r\n";
}

TEST(Duplicates, NoDuplicatesWriteNothing) {
  const Outcome o = Match("1,1\n2,2\n", "1\n2\n");
  EXPECT_EQ(o.AfterHeader(), "\r\n" + std::string(40, '=') + "\r\n    1,1.000\r\n    2,2.000\r\n");
  EXPECT_EQ(o.console.find("重複"), std::string::npos);
}

TEST(Duplicates, EveryPairInOrder) {
  const struct {
    const char* what;
    std::vector<int> numbers;  // record k carries numbers[k-1], score k
    std::vector<std::pair<int, int>> pairs;
  } cases[] = {
      {"one pair", {14806, 1, 14806}, {{1, 3}}},
      {"records 2, 5 and 9", {1, 7, 2, 3, 7, 4, 5, 6, 7}, {{2, 5}, {2, 9}, {5, 9}}},
      {"two numbers", {1, 2, 1, 2}, {{1, 3}, {2, 4}}},
      {"a pair of zeros", {0, 5, 0}, {{1, 3}}},
      {"negative numbers", {-3, -3}, {{1, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string data;
    for (std::size_t k = 0; k < c.numbers.size(); ++k) {
      data += std::to_string(c.numbers[k]) + "," + std::to_string(k + 1) + "\n";
    }
    std::string lines;
    for (const auto& [m, o] : c.pairs) {
      lines += PairLine(m, c.numbers[m - 1], (std::to_string(m) + ".000").c_str(), o,
                        (std::to_string(o) + ".000").c_str());
    }
    const int pairs = static_cast<int>(c.pairs.size());
    const Outcome o = Match(data, "");
    EXPECT_EQ(o.run.status, 0);
    EXPECT_NE(o.console.find(RosterCount(0) + ConsoleBlock(pairs, lines)), std::string::npos)
        << o.console;
    EXPECT_EQ(o.AfterHeader().substr(0, FileBlock(pairs, lines).size() + RowsRule().size()),
              FileBlock(pairs, lines) + RowsRule());
  }
}

TEST(Duplicates, PairLineIsSeventyBytes) {
  const Outcome o = Match("14806,6.3\n1,1\n14806,7\n", "14806\n");
  const std::string line = PairLine(1, 14806, "6.300", 3, "7.000");
  EXPECT_EQ(ToSjis(line).size(), 72u);  // 70 bytes and CR LF
  EXPECT_NE(o.file.find(line), std::string::npos);
  // The number is on the roster once: the later record is listed.
  EXPECT_EQ(o.Rows(), "14806,6.300\r\n\r\n名簿になっかた番号\r\n    1,  1.000\r\n14806,  7.000\r\n");
}

TEST(Duplicates, ADuplicatedNumberNotOnTheRosterIsListed) {
  const Outcome o = Match("4,1\n4,2\n", "9\n");
  EXPECT_NE(o.file.find(PairLine(1, 4, "1.000", 2, "2.000")), std::string::npos);
  EXPECT_EQ(o.Rows(), "    9,K\r\n\r\n名簿になっかた番号\r\n    4,  1.000\r\n    4,  2.000\r\n");
}

TEST(Duplicates, ABlankScoreIsNoScoreEverywhere) {
  // Records whose score cell is blank (a name in the third column, a slash,
  // a line of three columns) are rows with K, and show -9 where a score is
  // written: in the pair lines and the list of numbers not on the roster. A
  // blank cell at the end of a two-column line takes the next line's number,
  // and that record is named.
  const std::string data = ToSjis(
      "24105,,遠藤　陽菜\r\n24106/\r\n24107,,\r\n24107,88\r\n24199,,\r\n"
      "24108,\r\n24109,70\r\n");
  const Outcome o = Match(data, Numbers(5, 24105));
  EXPECT_EQ(o.run.status, 3);
  EXPECT_NE(o.console.find(ScoreFromALaterLine(6, "24108", 7) + MarkCount(6)), std::string::npos)
      << o.console;
  const std::string pair = PairLine(3, 24107, "-9.000", 4, "88.000");
  EXPECT_NE(o.console.find(ConsoleBlock(1, pair)), std::string::npos) << o.console;
  EXPECT_EQ(o.AfterHeader(),
            FileBlock(1, pair) + RowsRule() +
                "24105,K\r\n24106,K\r\n24107,K\r\n24108,*******\r\n24109,K\r\n"
                "\r\n名簿になっかた番号\r\n24107, 88.000\r\n24199, -9.000\r\n");
  const std::string list_end =
      "\r\n名簿になっかた番号\r\n  24107,  88.0\r\n  24199,  -9.0\r\n" + NamedSummary(1) +
      Closing();
  EXPECT_EQ(o.console.substr(o.console.size() - list_end.size()), list_end);
}

TEST(Duplicates, ElevenRecordsOfOneNumberGiveFiftyFivePairs) {
  // More pairs than the report's 50 places, and more pairs than records, so
  // that positions and scores come back remembered: position 3 (8 wide)
  // must not take the field of number 3 (7 wide).
  std::string data;
  for (int k = 1; k <= 11; ++k) data += "3," + std::to_string(k) + "\n";
  const Outcome o = Match(data, "3\n");
  // The pair lines of the file: from behind the report's two text lines up
  // to the empty line before its closing text.
  const std::string head = FileBlock(55, "");
  const std::string opening = head.substr(0, head.find("\r\n", 2) + 2);
  std::size_t at = o.file.find(opening);
  ASSERT_NE(at, std::string::npos) << o.file;
  at = o.file.find("\r\n", at + opening.size()) + 2;
  std::vector<std::string> lines;
  for (std::size_t end; (end = o.file.find("\r\n", at)) != at; at = end + 2) {
    lines.push_back(o.file.substr(at, end + 2 - at));
  }
  ASSERT_EQ(lines.size(), 55u);
  EXPECT_EQ(lines[0], PairLine(1, 3, "1.000", 2, "2.000"));
  EXPECT_EQ(lines[9], PairLine(1, 3, "1.000", 11, "11.000"));
  EXPECT_EQ(lines[10], PairLine(2, 3, "2.000", 3, "3.000"));
  EXPECT_EQ(lines[54], PairLine(10, 3, "10.000", 11, "11.000"));
  // Every pair once: the lines run in strict order of the earlier record,
  // then the later one, the earlier always on the left.
  std::pair<int, int> previous{0, 0};
  for (const std::string& line : lines) {
    const std::size_t arrow = line.find("<- - ->");
    ASSERT_NE(arrow, std::string::npos) << line;
    const std::pair<int, int> pair{std::stoi(line.substr(0, 8)),
                                   std::stoi(line.substr(arrow + 7, 8))};
    EXPECT_LT(pair.first, pair.second) << line;
    EXPECT_LT(previous, pair) << line;
    previous = pair;
  }
  // The console shows the same lines.
  std::string all;
  for (const std::string& line : lines) all += line;
  EXPECT_NE(o.console.find(ConsoleBlock(55, all)), std::string::npos);
  EXPECT_NE(o.file.find(FileBlock(55, all)), std::string::npos);
}

// --- Numbers wider than their fields ----------------------------------------

// Classes whose student numbers have more digits than the fields of 5
// (rows, lists) and 7 (pair lines): each number is written with the
// columns it needs, so that it stays readable; a number that fits keeps
// its field. The whole console and the whole file after its header, byte
// for byte.
TEST(WideNumbers, AClassOfSixOrSevenDigitNumbersByteForByte) {
  const struct {
    const char* what;
    std::string data;
    std::string roster;
    std::string console;  // after the roster count, up to the closing text
    std::string file;     // after the header
  } cases[] = {
      {"seven digits: matching, a duplicate, the list",
       "2024001,98\r\n2024002,77.5\r\n2024003,65\r\n2024001,88\r\n2024099,77\r\n"
       "2024005,100\r\n",
       "2024001\r\n2024002\r\n2024003\r\n2024004\r\n2024005\r\n",
       ConsoleBlock(1, "       1 行目:2024001   98.000   <- - ->       4 行目:2024001   88.000\r\n") +
           "\r\n名簿になっかた番号\r\n"
           "  2024001,  88.0\r\n"
           "  2024099,  77.0\r\n",
       FileBlock(1, "       1 行目:2024001   98.000   <- - ->       4 行目:2024001   88.000\r\n") +
           RowsRule() +
           "2024001,98.000\r\n"
           "2024002,77.500\r\n"
           "2024003,65.000\r\n"
           "2024004,K\r\n"
           "2024005,100.000\r\n"
           "\r\n名簿になっかた番号\r\n"
           "2024001, 88.000\r\n"
           "2024099, 77.000\r\n"},
      {"six digits beside five: only the wider numbers grow",
       "241001,8.5\r\n14806,6.3\r\n241003,12\r\n99999,1\r\n100000,2\r\n",
       "241001\r\n14806\r\n241003\r\n99999\r\n",
       "\r\n名簿になっかた番号\r\n"
       "  100000,   2.0\r\n",
       RowsRule() +
           "241001,8.500\r\n"
           "14806,6.300\r\n"
           "241003,12.000\r\n"
           "99999,1.000\r\n"
           "\r\n名簿になっかた番号\r\n"
           "100000,  2.000\r\n"},
      {"eight and ten digits in the pair lines",
       "20240001,50\r\n2147483647,60\r\n20240001,70\r\n2147483647,80\r\n",
       "20240001\r\n2147483647\r\n",
       ConsoleBlock(2,
                    "       1 行目:20240001   50.000   <- - ->       3 行目:20240001   70.000\r\n"
                    "       2 行目:2147483647   60.000   <- - ->       4 行目:2147483647   80.000\r\n") +
           "\r\n名簿になっかた番号\r\n"
           "  20240001,  70.0\r\n"
           "  2147483647,  80.0\r\n",
       FileBlock(2,
                 "       1 行目:20240001   50.000   <- - ->       3 行目:20240001   70.000\r\n"
                 "       2 行目:2147483647   60.000   <- - ->       4 行目:2147483647   80.000\r\n") +
           RowsRule() +
           "20240001,50.000\r\n"
           "2147483647,60.000\r\n"
           "\r\n名簿になっかた番号\r\n"
           "20240001, 70.000\r\n"
           "2147483647, 80.000\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Match(c.data, c.roster);
    const int marks = static_cast<int>(std::count(c.data.begin(), c.data.end(), '\n'));
    const int roster = static_cast<int>(std::count(c.roster.begin(), c.roster.end(), '\n'));
    EXPECT_EQ(o.run.status, 0);
    EXPECT_EQ(o.run.err, "");
    EXPECT_EQ(o.console, Opening() + MarkCount(marks) + Announcement("data.MATCH.csv") +
                             RosterPrompt() + RosterCount(roster) + c.console + Closing());
    EXPECT_EQ(o.AfterHeader(), c.file);
    // No asterisks anywhere: every score fits its field.
    EXPECT_EQ(o.file.find('*'), std::string::npos);
    EXPECT_EQ(o.console.find('*'), std::string::npos);
  }
}

}  // namespace
}  // namespace kestravoln::testing
