// Output statements: a layout's program (layout/layout_program.h) carried
// out with the statement's values, the records it gives handed to a sink.
// Every console text and every line of the result file is one output
// statement.
//
// A statement begins a new, empty record (behind a line a held statement
// left open, on a stream). Texts and fields are added in turn; blanks of a
// blank run only when a text or value follows in the same record; a record
// break ends the record; the statement stops at the first field with no
// value left, or at the end of the layout, where leftover values start a
// new record at the layout's restart item. The last record ends with the
// statement, or stays open when the layout holds the line-hold mark.
//
// One writer carries out every statement: the steps of the program into a
// record in the writer's own buffer, which grows. A statement of a fixed
// record with a value for each field is that record copied and its fields
// written, straight into a room of fixed size where the sink gives one (a
// name field, a stream's block), else into the buffer; when the buffer
// still holds the record of the statement before, of the same layout, only
// the fields whose values changed are written again. How a field takes a
// value is WriteNumericField's (layout/layout_value.h).
#ifndef KESTRAVOLN_LAYOUT_STATEMENT_H_
#define KESTRAVOLN_LAYOUT_STATEMENT_H_

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "layout/console_text.h"
#include "layout/layout_program.h"
#include "layout/layout_value.h"
#include "layout/remembered_fields.h"
#include "base/name_field.h"
#include "base/run_ends.h"
#include "streams/streams.h"

namespace kestravoln {

// Where the records of a statement go: a stream (StreamSink), two sinks at
// once (BothSinks), an in-memory target, or anything a test records them
// in. The program's writers take the sinks they write to from the run
// sequence. A record's bytes are only valid during the call. With each
// record come its value runs: the bytes that the values of text fields
// gave it (a typed name, say), as against the program's own bytes (quoted
// texts, counted literals, blanks, the digits of numeric fields); a
// console may show the two differently. `where` is the statement that
// writes the record, which a failing stream names in its RuntimeFailure.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // A record ended by a record break.
  virtual void EndRecord(std::string_view record, ValueRuns values,
                         const Statement& where) = 0;
  // The statement's last record; `hold` leaves it without its ending.
  virtual void EndStatement(std::string_view record, ValueRuns values, bool hold,
                            const Statement& where) = 0;
  // The statement's last record, not held, where the record ending follows
  // it in memory (kRecordEnding in the two bytes behind its bytes, not part
  // of it), so that a stream may take both in one piece; by default as
  // EndStatement.
  virtual void EndStatementFollowed(std::string_view record, ValueRuns values,
                                    const Statement& where);
  // Room in which the writer may write a statement's one record itself, of
  // at most `size` bytes, with no value runs and not held, and then end the
  // statement there by EndStatementInRoom, with nothing in between; null,
  // as by default, where the sink takes its records by EndStatement only.
  // The sink takes such a record as EndStatement would, and can refuse
  // none.
  virtual char* StatementRoom(std::size_t size);
  virtual void EndStatementInRoom(std::size_t length);

  // The stream to which this sink hands its records as they are, by
  // EndStatementRecordFollowed and the streams' other calls (a StreamSink
  // of any stream but a terminal that shows UTF-8); -1 for every other
  // sink. BothSinks hands a record to two such streams in one call.
  int plain_stream() const { return plain_stream_; }

 protected:
  int plain_stream_ = -1;
};

// One output statement into `sink`. With `remembered`, integer and
// fixed-point fields are taken from it instead of being converted afresh.
// `where` is a statement of the caller's, which the call only refers to.
void WriteLayout(RecordSink& sink, const Layout& layout, std::span<const LayoutValue> values,
                 RememberedFields* remembered = nullptr, const Statement& where = Statement());
// The same with the values listed at the call: WriteLayout(sink, layout,
// {number, score}).
inline void WriteLayout(RecordSink& sink, const Layout& layout, LayoutValues values = {},
                        RememberedFields* remembered = nullptr,
                        const Statement& where = Statement()) {
  WriteLayout(sink, layout, std::span<const LayoutValue>(values.begin(), values.size()),
              remembered, where);
}

// The fixed record of `layout` with a value for each field (as many values
// as layout.fixed_fields) into `out`, which has room for
// layout.fixed_longest bytes: the record of such a statement. Returns its
// length.
std::size_t WriteFixedRecord(const Layout& layout, std::span<const LayoutValue> values,
                             char* out);

// Statements of fixed records one after another into one sink, as the rows
// of the result file are: each Write is the statement WriteLayout(sink,
// layout, values, nullptr, where). Where the sink is a plain stream
// (RecordSink::plain_stream), a record that its block has room for is
// written straight into it, and the statements so written are ended
// together (RoomForStatements), before any other Write that needs more and
// at the end; any other statement goes by WriteLayout. Between the first
// Write and the end nothing else may be written to the sink's stream.
// `where` is the caller's.
class FixedStatements {
 public:
  FixedStatements(RecordSink& sink, const Statement& where);
  FixedStatements(const FixedStatements&) = delete;
  FixedStatements& operator=(const FixedStatements&) = delete;
  ~FixedStatements() { End(); }

  void Write(const Layout& layout, std::span<const LayoutValue> values) {
    // A record has room while it and its ending leave the block not yet
    // full, as StatementRoom gives one.
    if (values.size() == layout.fixed_fields && !layout.fixed_holds &&
        layout.fixed_longest + kRecordEnding.size() < static_cast<std::size_t>(end_ - at_)) {
      const std::size_t length = WriteFixedRecord(layout, values, at_);
      at_[length] = kRecordEnding[0];
      at_[length + 1] = kRecordEnding[1];
      at_ += length + kRecordEnding.size();
      return;
    }
    WriteApart(layout, values);
  }
  // Ends the statements written into the block so far.
  void End();

 private:
  // The room left in the stream's block, where the sink is a plain stream.
  void TakeRoom();
  // The statement by WriteLayout, the ones before it ended first.
  [[gnu::noinline]] void WriteApart(const Layout& layout, std::span<const LayoutValue> values);

  RecordSink& sink_;
  const Statement& where_;
  int stream_;
  // The room: where the first statement not yet ended begins, where the
  // next one goes, where the block ends.
  char* start_ = nullptr;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

// A free-form write of texts: one record of one blank and each text whole.
// The texts are values, as a text field's are.
void WriteFreeForm(RecordSink& sink, std::initializer_list<std::string_view> texts,
                   Statement where = Statement());

// The records of statements on stream `unit`, each ended by CR LF; at the
// end of each statement a file that held old bytes is cut behind what was
// written. Standard output on a terminal that shows UTF-8 gets the
// program's own bytes as UTF-8 and the value runs as they came
// (layout/console_text.h); every other stream gets the record as it is. A
// failing stream operation raises a RuntimeFailure that carries the
// statement that was writing. Where the stream gathers its output in a
// block, a statement's one record is written straight into it. A sink is
// made once the console is connected: a sink of standard output then takes
// whether it shows UTF-8.
class StreamSink : public RecordSink {
 public:
  explicit StreamSink(int unit)
      : unit_(unit), utf8_(unit == kConsoleOutput && ShowsUtf8(unit)) {
    if (!utf8_) plain_stream_ = unit;
  }
  void EndRecord(std::string_view record, ValueRuns values,
                 const Statement& where) override;
  void EndStatement(std::string_view record, ValueRuns values, bool hold,
                    const Statement& where) override;
  void EndStatementFollowed(std::string_view record, ValueRuns values,
                            const Statement& where) override;
  char* StatementRoom(std::size_t size) override;
  void EndStatementInRoom(std::size_t length) override;

 private:
  // The record as the stream shows it.
  std::string_view Shown(std::string_view record, ValueRuns values);
  // The statement's last record shown otherwise, out of the way of the
  // others.
  [[gnu::noinline]] void EndShownStatement(std::string_view record, ValueRuns values,
                                           const Statement& where);
  int unit_;
  bool utf8_;
  std::string shown_;  // a record converted for a UTF-8 terminal
};

// The same records in two sinks: each record is composed once and handed
// to `first`, then to `second`. For a statement of one record this is the
// statement in `first`, then in `second`; when `first` fails, `second`
// does not get the record. A statement's last record for two plain
// streams goes to both in one call (EndStatementRecordFollowedOnBoth).
class BothSinks : public RecordSink {
 public:
  BothSinks(RecordSink& first, RecordSink& second) : first_(first), second_(second) {
    if (first.plain_stream() >= 0 && second.plain_stream() >= 0) {
      first_stream_ = first.plain_stream();
      second_stream_ = second.plain_stream();
    }
  }
  void EndRecord(std::string_view record, ValueRuns values,
                 const Statement& where) override;
  void EndStatement(std::string_view record, ValueRuns values, bool hold,
                    const Statement& where) override;
  void EndStatementFollowed(std::string_view record, ValueRuns values,
                            const Statement& where) override;

 private:
  // The statement's last record to each sink in turn, out of the way of
  // the two streams' call.
  [[gnu::noinline]] void EndFollowedApart(std::string_view record, ValueRuns values,
                                          const Statement& where);
  RecordSink& first_;
  RecordSink& second_;
  // The two plain streams, where both sinks are such (else -1).
  int first_stream_ = -1;
  int second_stream_ = -1;
};

// The first `length` bytes (1 to 80) of a name field as one record of that
// fixed length.
struct InMemoryTarget {
  NameField* field;
  int length;
};

// One output statement into `target`; returns how many bytes it wrote. The
// bytes of the record left unwritten become blanks, the bytes of the field
// behind it keep theirs. Output past the length, or a record break, fails
// with "End of record", and the field is left as it was.
std::size_t WriteLayout(InMemoryTarget target, const Layout& layout,
                        LayoutValues values = {}, Statement where = Statement());

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_STATEMENT_H_
