// The numbered streams: 5 console input, 6 console output, 1 mark-data file,
// 2 result file, 3 roster file. Every byte the program reads or writes,
// apart from the reports on standard error, passes through them.
//
// A stream on a regular disk file gathers its output in a block; any other
// object (a terminal, a pipe) gets each record handed over whole before the
// call returns. Every record ends in CR LF. A failing operation raises a
// RuntimeFailure carrying the statement that was running.
#ifndef KESTRAVOLN_STREAMS_STREAMS_H_
#define KESTRAVOLN_STREAMS_STREAMS_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "streams/byte_input.h"
#include "base/name_field.h"
#include "base/run_ends.h"
#include "system/system.h"

namespace kestravoln {

enum UnitNumber : int {
  kMarkDataUnit = 1,
  kResultUnit = 2,
  kRosterUnit = 3,
  kConsoleInput = 5,
  kConsoleOutput = 6,
};

enum class OpenStatus { kOld, kUnknown };

// The record ending: what ends every record.
inline constexpr std::string_view kRecordEnding = "\r\n";

// Connects streams 5 and 6 to standard input and output of `system`, on
// which every stream then reaches its file. Called once at start-up, and
// again by tests to start afresh.
void ConnectConsole(System& system);
// The same with other objects of `system` in place of standard input and
// output.
void ConnectConsoleTo(System& system, Handle input_handle, Handle output_handle);

// Connects `unit` to the file `name` (trailing blanks removed). kOld needs an
// existing file, kUnknown creates a missing one. Access is read and write,
// or read only, or write only, whatever the system grants first.
void OpenStream(int unit, std::string_view name, OpenStatus status,
                Statement where = Statement());

// Writes out the held bytes, cuts a disk file that this connection wrote to
// at the end of its bytes when it holds more (another run wrote behind
// them), releases the file and frees the unit. A refusal to write, cut or
// release raises a RuntimeFailure; the unit is freed all the same.
void CloseStream(int unit, Statement where = Statement());

// Appends `bytes` and CR LF to the stream.
void WriteRecord(int unit, std::string_view bytes, Statement where = Statement());
// Appends `bytes` without a record ending: the line stays open.
void HoldRecord(int unit, std::string_view bytes, Statement where = Statement());
// Whether stream `unit` is standard output on a terminal that shows UTF-8.
// The streams carry bytes as they are given; a writer of the program's own
// Shift_JIS texts converts them for such a terminal (layout/console_text.h).
bool ShowsUtf8(int unit);
// Marks the end of an output statement: a file that held old bytes is cut
// behind what this run has written so far.
void EndOutputStatement(int unit, Statement where = Statement());
// A statement's last record and its end in one call: WriteRecord (or,
// with `hold`, HoldRecord), then EndOutputStatement.
void EndStatementRecord(int unit, std::string_view bytes, bool hold,
                        Statement where = Statement());

// EndStatementRecord(unit, bytes, false, where) for a record that the
// record ending already follows in memory (kRecordEnding in the two bytes
// behind `bytes`): both handed over, or copied into the block, in one
// piece.
void EndStatementRecordFollowed(int unit, std::string_view bytes, Statement where = Statement());
// EndStatementRecordFollowed on stream `first`, then on `second`, of the
// same record: as the two calls, in one (a pair line of the duplicate
// report, to the console and the result file). `where` is the caller's,
// which the call only refers to.
void EndStatementRecordFollowedOnBoth(int first, int second, std::string_view bytes,
                                      const Statement& where);

// Room in the block of stream `unit` for a statement's last record of at
// most `size` bytes and its ending, where the writer may write the record
// itself before EndStatementInRoom ends it, with nothing in between: where
// EndStatementRecord would copy such a record into the block and do
// nothing else. Null elsewhere: a stream that hands each record over at
// once, an old file to be cut behind the statement, a stream that may not
// be written, a block not yet given or without that room left.
char* StatementRoom(int unit, std::size_t size);
// Ends the statement whose record of `length` bytes, at most the size
// asked for, stands in the room StatementRoom gave: its ending follows it.
void EndStatementInRoom(int unit, std::size_t length);

// The room left in the block of stream `unit` for the records of
// statements one after another, each followed by its ending, which the
// writer writes there itself and then ends together by
// EndStatementsInRoom, with nothing in between: `size` bytes from `at`.
// A record of n bytes has room there while n + 2 < size: where
// StatementRoom would give one, and the stream then does what
// EndStatementRecord does for such records. No room (size 0) where
// StatementRoom gives none for any record.
struct StatementsRoom {
  char* at = nullptr;
  std::size_t size = 0;
};
StatementsRoom RoomForStatements(int unit);
// Ends the statements whose records and their endings, `length` bytes in
// all, stand at the start of the room RoomForStatements gave.
void EndStatementsInRoom(int unit, std::size_t length);

// Takes one line of stream 5 into `field`, cut to its 80 bytes or blank
// padded. End of input before any byte raises "End of file".
void ReadLine(NameField& field, Statement where = Statement());

// The bytes of a typed line as far as kLongestTypedLine: of a line longer
// than the field, also the rest that ReadLine passes over. A file dragged
// into the console window arrives as a whole path, often longer than the
// field; the run looks for it under the whole line.
inline constexpr std::size_t kLongestTypedLine = 4096;
struct TypedLine {
  std::string_view view() const { return {bytes.data(), size}; }
  std::array<char, kLongestTypedLine> bytes{};
  std::size_t size = 0;
};
// ReadLine, which also keeps the line in `whole`: the bytes the field took
// and the rest up to its LF, but for a CR right before that LF.
void ReadLine(NameField& field, TypedLine& whole, Statement where = Statement());
// Consumes one line of stream 5, up to and including its LF.
void SkipLine(Statement where = Statement());
// The code page of the names typed at the console, as the console answers
// now (System::TypedNameCodePage): every name the program opens was typed
// there or is made of a typed one and letters of its own, or is the
// default roster name in ASCII.
unsigned TypedNameCodePage();
// Whether the bytes of the last line ReadLine took are UTF-8: so while
// standard output is a terminal that shows UTF-8 (the typed bytes are then
// the terminal's), and on a Windows console whose input code page was UTF-8
// (65001). Otherwise they are taken as they came,
// which for a name means Shift_JIS.
bool LastLineReadIsUtf8();
// `bytes` from the last line ReadLine took (such as a name made of it) in
// Shift_JIS, for a file that holds one encoding: converted when that line
// was UTF-8 (ShiftJisOfUtf8), else as they are. The console shows such a
// name as typed, and the name opens as typed.
std::string ShiftJisOfLastLineRead(std::string_view bytes);

// The bytes of a file stream for the free-form reader, or null when the
// stream was connected for writing only.
ByteInput* InputOf(int unit);

// Closes every file stream and writes out what standard output still holds.
// Returns the first refusal met, if any. When memory is refused while a
// file is closed, the others are closed all the same, and std::bad_alloc
// follows.
std::optional<RuntimeFailure> CloseAllStreams(Statement where = Statement());

// The name of `bytes` as shown and used: trailing blanks removed.
std::string_view TrimTrailingBlanks(std::string_view bytes);

// Whether `name` (trailing blanks removed) designates a file or a folder
// that exists, read in the code page of the typed names. A name holding a
// NUL byte designates nothing: no file name can hold that byte.
bool NameExists(std::string_view name);

}  // namespace kestravoln

#endif  // KESTRAVOLN_STREAMS_STREAMS_H_
