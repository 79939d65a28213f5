#include "layout/statement.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/copy_bytes.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

using Values = std::span<const LayoutValue>;

[[noreturn]] void EndOfRecord(const Statement& where) {
  throw RuntimeFailure(-1, "", std::string(texts::kEndOfRecord), where);
}

// The record a statement writes in the writer's own buffer: its bytes, and
// where the values of its text fields stand. The buffer grows as records
// need and is kept from one statement to the next, so that a record costs
// no allocation once the longest one has been seen. (A fixed record may be
// written into a room of fixed size that its sink gives instead: a name
// field, a stream's block.)
class Record {
 public:
  // No bytes until the first record.
  Record() = default;

  void Clear() {
    size_ = 0;
    values_.clear();
    fixed_ = 0;
  }
  // Makes room for `n` more bytes at the end and returns where they go.
  char* Extend(std::size_t n) {
    if (n > room_ - size_) Grow(n);
    char* at = bytes_ + size_;
    size_ += n;
    return at;
  }
  // Gives back `n` bytes of those Extend gave last.
  void GiveBack(std::size_t n) { size_ -= n; }
  void Append(std::string_view text) {
    if (!text.empty()) CopyBytes(Extend(text.size()), text.data(), text.size());
  }
  void AppendBlanks(std::size_t n) { std::memset(Extend(n), ' ', n); }
  // Appends a value's bytes and notes where they stand.
  void AppendValue(std::string_view text) {
    if (text.empty()) return;
    values_.push_back({size_, text.size()});
    Append(text);
  }
  std::string_view view() const { return {bytes_, size_}; }
  ValueRuns values() const { return values_; }

  // Puts the record ending behind the record, not in it.
  void Follow() {
    if (kRecordEnding.size() > room_ - size_) {
      Extend(kRecordEnding.size());
      GiveBack(kRecordEnding.size());
    }
    bytes_[size_] = kRecordEnding[0];
    bytes_[size_ + 1] = kRecordEnding[1];
  }
  // The statement's last record, to `sink`: with the record ending behind
  // it, unless held.
  void EndStatement(RecordSink& sink, bool hold, const Statement& where) {
    if (hold) {
      sink.EndStatement(view(), values(), true, where);
      return;
    }
    Follow();
    sink.EndStatementFollowed(view(), values(), where);
  }

  // Ends the record at a record break: to `sink`, and a new one begins.
  void EndRecord(RecordSink& sink, const Statement& where) {
    sink.EndRecord(view(), values(), where);
    Clear();
  }

  // The fixed record of `layout` with a value for each field, in the
  // buffer.
  void WriteFixed(const Layout& layout, Values values, RememberedFields* remembered);
  // Whether the buffer holds the fixed record of `layout`, written by the
  // statement before; its fields' values are then noted.
  bool Holds(const Layout& layout) const { return fixed_ == layout.identity; }
  // The fixed record of `layout` that the buffer holds, with only the
  // fields whose values differ from the statement before written again,
  // as in the lines of a report that repeat most of the line before.
  // Returns whether the buffer still holds it, as long as before: its
  // ending, where the statement before put one, then still follows it.
  bool WriteChanged(const Layout& layout, Values values, RememberedFields* remembered);

 private:
  // Kept out of line, so that Extend stays small enough to be inlined.
  [[gnu::noinline]] void Grow(std::size_t n);

  // The writer's buffer starts with no bytes of its own; an empty record
  // has bytes that are not null all the same.
  static inline char no_bytes_[1];
  char* bytes_ = no_bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
  std::unique_ptr<char[]> owned_;
  std::vector<ValueRun> values_;
  // The fixed record that the bytes hold whole, by its layout's identity
  // (0 for none), and the number bits of each of its fields' values; until
  // the next statement clears the record.
  static constexpr std::size_t kKeptFields = 8;
  std::uint64_t fixed_ = 0;
  std::uint64_t fixed_bits_[kKeptFields];
};

void Record::Grow(std::size_t n) {
  const std::size_t room = std::max({2 * room_, size_ + n, std::size_t{256}});
  std::unique_ptr<char[]> grown(new char[room]);
  std::memcpy(grown.get(), bytes_, size_);
  owned_ = std::move(grown);
  bytes_ = owned_.get();
  room_ = room;
}

// The writer's buffer; one statement runs at a time. It allocates nothing
// until the first statement, which runs after the start-up of the process.
Record record_buffer;

// Carries out the steps of `layout` with `values` into `record`, from the
// first pass on: records ended by a record break go to `sink`. Returns
// whether the statement holds its last record.
bool RunSteps(const Layout& layout, Values values, RememberedFields* remembered,
              Record& record, RecordSink& sink, const Statement& where) {
  const LayoutValue* next = values.data();
  const LayoutValue* const end = next + values.size();
  bool hold = false;
  std::span<const LayoutStep> steps = layout.first_steps;
  for (;;) {
    const LayoutValue* const before = next;
    for (const LayoutStep& step : steps) {
      switch (step.kind) {
        case LayoutStep::kText:
          record.Append(layout.StepText(step));
          continue;
        case LayoutStep::kBreak:
          record.EndRecord(sink, where);
          continue;
        case LayoutStep::kHold:
          hold = true;
          continue;
        default:
          break;
      }
      // A field with no value left: the statement ends here.
      if (next == end) return hold;
      if (step.blanks != 0) record.AppendBlanks(step.blanks);
      const LayoutValue& value = *next++;
      if (step.kind == LayoutStep::kTextField) {
        record.AppendValue(value.text());
        continue;
      }
      const std::size_t room = NumericFieldRoom(step.kind, step.width);
      char* const at = record.Extend(room);
      record.GiveBack(room - WriteNumericField(step.kind, step.width, step.digits, value,
                                               remembered, at));
    }
    // Values left at the end of the layout: the record ends and the steps
    // start again at the restart item, unless the pass took none.
    if (next == end || next == before) return hold;
    record.EndRecord(sink, where);
    steps = layout.restart_steps;
  }
}

// The fixed record of `layout` in `out` (room for layout.fixed_longest
// bytes), where field `i` took `took` bytes, more than its width, at its
// place: what follows it in the record moves right by as many, the record's
// bytes between the fields copied again from its layout and the fields
// after it written at their new places. Returns the record's length.
[[gnu::noinline]] std::size_t WriteShifted(const Layout& layout, Values values,
                                           RememberedFields* remembered, char* out,
                                           std::size_t i, std::size_t took) {
  const std::string_view record = layout.fixed_record;
  const std::span<const FixedField> fields = layout.fields;
  std::size_t from = fields[i].offset + fields[i].width;  // in the layout's record
  std::size_t at = fields[i].offset + took;                // in `out`
  for (std::size_t j = i + 1; j < fields.size(); ++j) {
    const FixedField& field = fields[j];
    const std::size_t between = field.offset - from;
    CopyBytes(out + at, record.data() + from, between);
    at += between;
    at += WriteNumericField(field.kind, field.width, field.digits, values[j], remembered,
                            out + at, field.fixed);
    from = field.offset + field.width;
  }
  CopyBytes(out + at, record.data() + from, record.size() - from);
  return at + record.size() - from;
}

// The fixed record of `layout` with a value for each field, into `out`,
// which has room for layout.fixed_longest bytes; returns its length.
[[gnu::always_inline]] inline std::size_t FixedRecord(const Layout& layout, Values values,
                                                      RememberedFields* remembered, char* out) {
  CopyBytes(out, layout.fixed_record.data(), layout.fixed_record.size());
  const LayoutValue* value = values.data();
  for (const FixedField& field : layout.fields) {
    const std::size_t took = WriteNumericField(field.kind, field.width, field.digits, *value++,
                                               remembered, out + field.offset, field.fixed);
    if (took != field.width) {
      return WriteShifted(layout, values, remembered, out,
                          static_cast<std::size_t>(&field - layout.fields.data()), took);
    }
  }
  return layout.fixed_record.size();
}

void Record::WriteFixed(const Layout& layout, Values values,
                        RememberedFields* remembered) {
  Clear();
  char* const out = Extend(layout.fixed_longest);
  size_ = FixedRecord(layout, values, remembered, out);
  const std::span<const FixedField> fields = layout.fields;
  if (size_ != layout.fixed_record.size() || fields.size() > kKeptFields) return;
  const LayoutValue* value = values.data();
  for (std::size_t i = 0; i < fields.size(); ++i) fixed_bits_[i] = (value++)->number_bits();
  fixed_ = layout.identity;
}

bool Record::WriteChanged(const Layout& layout, Values values,
                          RememberedFields* remembered) {
  const FixedField* const fields = layout.fields.data();
  const std::size_t count = layout.fields.size();
  const LayoutValue* const value = values.data();
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t bits = value[i].number_bits();
    if (bits == fixed_bits_[i]) continue;
    fixed_bits_[i] = bits;
    const FixedField& field = fields[i];
    const std::size_t took = WriteNumericField(field.kind, field.width, field.digits, value[i],
                                               remembered, bytes_ + field.offset, field.fixed);
    if (took != field.width) {
      // Longer now, and no longer the fixed record; the buffer has room for
      // its longest, which it held before.
      const std::size_t length = WriteShifted(layout, values, remembered, bytes_, i, took);
      Clear();
      size_ = length;
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// WriteFixedRecord of any fixed record, out of the way of the rows'.
[[gnu::noinline]] std::size_t WriteAnyFixedRecord(const Layout& layout, Values values,
                                                  char* out) {
  return FixedRecord(layout, values, nullptr, out);
}

}  // namespace

std::size_t WriteFixedRecord(const Layout& layout, Values values, char* out) {
  // An integer field, then a fixed-point field that has the writer of its
  // decimals, as in a row of the result file: the two fields written with
  // no pass over the fields. A fixed-point field always takes its width.
  const FixedField* const fields = layout.fields.data();
  if (layout.fields.size() == 2 && fields[0].kind == LayoutStep::kInteger &&
      fields[1].kind == LayoutStep::kFixed && fields[1].fixed != nullptr) {
    const FixedField& integer = fields[0];
    const FixedField& fixed = fields[1];
    CopyBytes(out, layout.fixed_record.data(), layout.fixed_record.size());
    const std::size_t took = WriteNumericField(LayoutStep::kInteger, integer.width, 0, values[0],
                                               nullptr, out + integer.offset);
    if (took != integer.width) return WriteShifted(layout, values, nullptr, out, 0, took);
    WriteNumericField(LayoutStep::kFixed, fixed.width, fixed.digits, values[1], nullptr,
                      out + fixed.offset, fixed.fixed);
    return layout.fixed_record.size();
  }
  return WriteAnyFixedRecord(layout, values, out);
}

namespace {

// The fixed-length record of an in-memory target, which holds one record
// alone: the statement's last, when it fits. A fixed record that fits it
// for any values is written straight into the target.
class InMemorySink : public RecordSink {
 public:
  explicit InMemorySink(InMemoryTarget target)
      : slice_(target.field->bytes.data()), length_(static_cast<std::size_t>(target.length)) {}
  void EndRecord(std::string_view, ValueRuns, const Statement& where) override {
    EndOfRecord(where);
  }
  void EndStatement(std::string_view record, ValueRuns, bool,
                    const Statement& where) override {
    if (record.size() > length_) EndOfRecord(where);
    std::memcpy(slice_, record.data(), record.size());
    EndStatementInRoom(record.size());
  }
  char* StatementRoom(std::size_t size) override { return size <= length_ ? slice_ : nullptr; }
  void EndStatementInRoom(std::size_t length) override {
    std::memset(slice_ + length, ' ', length_ - length);
    written_ = length;
  }
  std::size_t written() const { return written_; }

 private:
  char* slice_;
  std::size_t length_;
  std::size_t written_ = 0;
};

}  // namespace

void RecordSink::EndStatementFollowed(std::string_view record, ValueRuns values,
                                      const Statement& where) {
  EndStatement(record, values, false, where);
}

char* RecordSink::StatementRoom(std::size_t) { return nullptr; }
void RecordSink::EndStatementInRoom(std::size_t) {}

namespace {

// A statement of a layout's fixed record, a value for each field: the
// record copied and its fields written, with no pass over the steps; where
// the sink has room, straight into it.
[[gnu::noinline]] void WriteFixedStatement(RecordSink& sink, const Layout& layout,
                                           Values values, RememberedFields* remembered,
                                           const Statement& where) {
  if (!layout.fixed_holds) {
    if (char* const room = sink.StatementRoom(layout.fixed_longest)) {
      sink.EndStatementInRoom(FixedRecord(layout, values, remembered, room));
      return;
    }
  }
  Record& record = record_buffer;
  record.WriteFixed(layout, values, remembered);
  record.EndStatement(sink, layout.fixed_holds, where);
}

// The same where the buffer holds that record from the statement before.
[[gnu::noinline]] void WriteChangedStatement(RecordSink& sink, const Layout& layout,
                                             Values values, RememberedFields* remembered,
                                             const Statement& where) {
  Record& record = record_buffer;
  if (record.WriteChanged(layout, values, remembered) && !layout.fixed_holds) {
    // The record ending that the statement before put behind the record
    // still follows it; a fixed record has no value runs.
    sink.EndStatementFollowed(record.view(), {}, where);
    return;
  }
  record.EndStatement(sink, layout.fixed_holds, where);
}

// Any other statement, by the steps.
[[gnu::noinline]] void WriteStepsStatement(RecordSink& sink, const Layout& layout,
                                           Values values, RememberedFields* remembered,
                                           const Statement& where) {
  Record& record = record_buffer;
  record.Clear();
  const bool hold = RunSteps(layout, values, remembered, record, sink, where);
  record.EndStatement(sink, hold, where);
}

}  // namespace

void WriteLayout(RecordSink& sink, const Layout& layout, Values values,
                 RememberedFields* remembered, const Statement& where) {
  if (layout.fixed_fields != values.size()) {
    WriteStepsStatement(sink, layout, values, remembered, where);
  } else if (record_buffer.Holds(layout)) {
    WriteChangedStatement(sink, layout, values, remembered, where);
  } else {
    WriteFixedStatement(sink, layout, values, remembered, where);
  }
}

void WriteFreeForm(RecordSink& sink, std::initializer_list<std::string_view> texts,
                   Statement where) {
  Record& record = record_buffer;
  record.Clear();
  record.AppendBlanks(1);
  for (std::string_view text : texts) record.AppendValue(text);
  record.EndStatement(sink, false, where);
}

std::string_view StreamSink::Shown(std::string_view record, ValueRuns values) {
  // Only standard output can be such a terminal; the files pass at once.
  if (!utf8_) return record;
  shown_.clear();
  AppendForUtf8Terminal(record, values, shown_);
  return shown_;
}

void StreamSink::EndRecord(std::string_view record, ValueRuns values,
                           const Statement& where) {
  WriteRecord(unit_, Shown(record, values), where);
}

void StreamSink::EndStatement(std::string_view record, ValueRuns values, bool hold,
                              const Statement& where) {
  EndStatementRecord(unit_, Shown(record, values), hold, where);
}

void StreamSink::EndStatementFollowed(std::string_view record, ValueRuns values,
                                      const Statement& where) {
  if (utf8_) {
    EndShownStatement(record, values, where);
  } else {
    EndStatementRecordFollowed(unit_, record, where);
  }
}

void StreamSink::EndShownStatement(std::string_view record, ValueRuns values,
                                   const Statement& where) {
  EndStatement(record, values, false, where);
}

// A stream with a block is never a terminal that shows UTF-8: the record
// goes into the block as it is.
char* StreamSink::StatementRoom(std::size_t size) { return kestravoln::StatementRoom(unit_, size); }

void StreamSink::EndStatementInRoom(std::size_t length) {
  kestravoln::EndStatementInRoom(unit_, length);
}

void BothSinks::EndRecord(std::string_view record, ValueRuns values,
                          const Statement& where) {
  first_.EndRecord(record, values, where);
  second_.EndRecord(record, values, where);
}

void BothSinks::EndStatement(std::string_view record, ValueRuns values, bool hold,
                             const Statement& where) {
  first_.EndStatement(record, values, hold, where);
  second_.EndStatement(record, values, hold, where);
}

void BothSinks::EndStatementFollowed(std::string_view record, ValueRuns values,
                                     const Statement& where) {
  if (first_stream_ >= 0) {
    EndStatementRecordFollowedOnBoth(first_stream_, second_stream_, record, where);
  } else {
    EndFollowedApart(record, values, where);
  }
}

void BothSinks::EndFollowedApart(std::string_view record, ValueRuns values,
                                 const Statement& where) {
  first_.EndStatementFollowed(record, values, where);
  second_.EndStatementFollowed(record, values, where);
}

FixedStatements::FixedStatements(RecordSink& sink, const Statement& where)
    : sink_(sink), where_(where), stream_(sink.plain_stream()) {
  TakeRoom();
}

void FixedStatements::TakeRoom() {
  if (stream_ < 0) return;
  const StatementsRoom room = RoomForStatements(stream_);
  start_ = at_ = room.at;
  end_ = room.at + room.size;
}

void FixedStatements::End() {
  if (at_ == start_) return;
  EndStatementsInRoom(stream_, static_cast<std::size_t>(at_ - start_));
  start_ = at_;
}

void FixedStatements::WriteApart(const Layout& layout, Values values) {
  End();
  WriteLayout(sink_, layout, values, nullptr, where_);
  TakeRoom();
}

std::size_t WriteLayout(InMemoryTarget target, const Layout& layout, LayoutValues values,
                        Statement where) {
  InMemorySink sink(target);
  WriteLayout(sink, layout, Values(values.begin(), values.size()), nullptr, where);
  return sink.written();
}

}  // namespace kestravoln
