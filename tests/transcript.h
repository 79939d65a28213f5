// The program's texts as a user sees them (UTF-8 here; the program writes
// them in Shift_JIS), for building expected transcripts.
#ifndef KESTRAVOLN_TESTS_TRANSCRIPT_H_
#define KESTRAVOLN_TESTS_TRANSCRIPT_H_

#include <string>

namespace kestravoln::testing {

inline std::string Right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
inline std::string Right(long long value, std::size_t width) {
  return Right(std::to_string(value), width);
}

// Everything up to the mark-data prompt, which is left open.
inline std::string Opening() {
  const std::string rule = " " + std::string(58, '=') + "\r\n";
  return "\r\n" + rule +
         "  名簿とマークシートデータとをマッチングします [ 150217 ]\r\n" + rule +
         "\r\n"
         "  マークシートデータは CSV 形式で各行１データです。\r\n"
         "\r\n"
         "   例:     14806, 6.30\r\n"
         "           14807,204\r\n"
         "           14808,11.9\r\n"
         "           14809,3.05\r\n"
         "            … \r\n"
         "           番号(5桁),点数/順位(3桁以内)\r\n"
         "\r\n"
         " マークシートデータファイル名 > ";
}

inline std::string NoDotLines() {
  return "\r\n Oh No> データファイル名に拡張子を示すドット\".\"が含まれていません！\r\n"
         " Oh No> MS-DOSのようにドット\".\"を含む名前に変更してください．\r\n";
}

inline std::string MarkCount(int n) {
  return "\r\n          → 全部で" + Right(n, 5) + " 人分のマークデータを読みました\r\n";
}

inline std::string Announcement(const std::string& result_name) {
  return "\r\n          → 結果は " + result_name + "  に保存されます．\r\n";
}

inline std::string RosterPrompt() {
  return "\r\n\r\n 名簿ファイル（番号リスト）名 [meibo.txt] > ";
}

inline std::string RosterCount(int n) {
  return "\r\n          → 全部で" + Right(n, 5) + " 人分の名簿を読み込みました\r\n";
}

inline std::string Unreadable(int line) {
  return "\r\n Oh No>" + Right(line, 6) +
         " 行目のデータが読めません。そこから後は読み込んでいません！\r\n";
}

inline std::string WithoutNumber(int line) {
  return "\r\n Oh No>" + Right(line, 6) +
         " 行目に番号がありません。番号を書き込むか、空の行なら消してください\r\n";
}

inline std::string ScoreFromALaterLine(int line, const std::string& number, int score_line) {
  return "\r\n Oh No>" + Right(line, 6) + " 行目の番号 " + number + " の点数を " +
         std::to_string(score_line) +
         " 行目から読みました。点数が空欄の行か空の行を消してください\r\n";
}

// A last record that the end of the file cut off: every value of it was
// read, or its score was still missing.
inline std::string RecordCutByEnd(int line, const std::string& number) {
  return "\r\n Oh No>" + Right(line, 6) + " 行目の番号 " + number +
         " は、行の終わりの前にファイルが終わったので読み込んでいません。最後の行のあとで改行して"
         "ください\r\n";
}
inline std::string ScoreCutByEnd(int line, const std::string& number) {
  return "\r\n Oh No>" + Right(line, 6) + " 行目の番号 " + number +
         " の点数がないまま、ファイルが終わりました。点数を書き込んでください\r\n";
}

// The line after an unreadable first record that names the kind of file.
enum class Kind { kBook, kOldBook, kUnicodeText, kCsvUtf8, kHeader, kQuoted, kFullWidth };
inline std::string KindOfFile(Kind kind) {
  const std::string save = "「CSV (コンマ区切り) (*.csv)」で保存し直してください";
  std::string text;
  switch (kind) {
    case Kind::kBook:
      text = "表計算ソフトのブック（Excel の .xlsx、Calc の .ods）のようです。" + save;
      break;
    case Kind::kOldBook:
      text = "Excel のブック（.xls）のようです。" + save;
      break;
    case Kind::kUnicodeText:
      text = "Excel の「Unicode テキスト」（UTF-16）のようです。" + save;
      break;
    case Kind::kCsvUtf8:
      text = "「CSV UTF-8」で保存したファイルのようです（先頭に BOM があります）。" + save;
      break;
    case Kind::kHeader:
      text = "見出しの行のようです。見出しの行を消してください";
      break;
    case Kind::kQuoted:
      text = "値が「\"」で囲まれています。「\"」を消すか、" + save;
      break;
    case Kind::kFullWidth:
      text = "数字が全角です。半角の数字に直してください（手引きの 5.3「数字が全角のとき」）";
      break;
  }
  return "        → " + text + "\r\n";
}

// Before the closing text: no roster number found a mark record; and the
// line that counts what was named above.
inline std::string NoRosterNumberMatched() {
  return "\r\n Oh No> 名簿の番号がひとつもマークデータにありませんでした。番号の前に出席番号の列が"
         "あれば、その列を消してください（名簿でもマークデータでも）。別のクラスのファイルでないか"
         "も確かめてください\r\n";
}
inline std::string NamedSummary(int named) {
  return "\r\n Oh No> 上の " + std::to_string(named) +
         " 件のメッセージのとおり、結果は完全ではありません。ファイルを直してもう一度実行するまで、"
         "結果ファイルは使わないでください\r\n";
}

inline std::string Overflow() {
  return "\r\n\r\n あうっ！ データ数がメモリを超えました: 2000\r\n";
}

inline std::string Closing() {
  return "\r\n\r\n          終了しました。リターンしてください・・・・\r\n";
}

// The header of a result file, with the date line as `date_line`.
inline std::string ResultHeader(const std::string& result_name,
                                const std::string& date_line) {
  return " KESTRAVOLN [ 151126 ]\r\n" + date_line + "\r\n OUTPUT: " + result_name +
         "\r\n" + std::string(40, '=') + "\r\n";
}

inline std::string RowsRule() { return "\r\n" + std::string(40, '=') + "\r\n"; }

}  // namespace kestravoln::testing

#endif  // KESTRAVOLN_TESTS_TRANSCRIPT_H_
