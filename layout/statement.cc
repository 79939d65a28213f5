#include "layout/statement.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/copy_bytes.h"
#include "layout/numeric_field.h"
#include "streams/streams.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// The field of a plain record for `value`, into `record`; false for an
// identity number that does not fit its integer field (which may be left
// with asterisks): its record is longer than the plain one.
[[gnu::always_inline]] inline bool WritePlainField(const PlainField& field,
                                                   const LayoutValue& value,
                                                   RememberedFields* remembered, char* record) {
  char* const at = record + field.offset;
  if (field.kind == LayoutStep::kInteger) {
    const std::int32_t integer = value.AsInteger();
    if (remembered == nullptr) {
      // Whether the value is an identity number matters only where it does
      // not fit.
      return FormatIntegerFits(integer, field.width, at) ||
             value.kind() != LayoutValue::kIdentity;
    }
    if (value.kind() == LayoutValue::kIdentity && IntegerLength(integer) > field.width) {
      return false;
    }
    remembered->Integer(integer, field.width, at);
    return true;
  }
  const float real = value.AsReal();
  if (remembered != nullptr) {
    remembered->Fixed(real, field.width, field.digits, at);
  } else if (field.fixed != nullptr) {
    field.fixed(real, field.width, at);
  } else {
    FormatFixed(real, field.width, field.digits, at);
  }
  return true;
}

// The fields of a plain layout's record with a value for each field, into
// `out`, which holds the record as it stands before them; false where an
// identity number does not fit its field (the fields before it written).
bool WritePlainFields(const Layout& layout, LayoutValues values, char* out) {
  const LayoutValue* value = values.begin();
  for (const PlainField& field : layout.plain_fields()) {
    if (!WritePlainField(field, *value++, nullptr, out)) return false;
  }
  return true;
}

// The record under construction: its bytes gathered in a buffer that only
// grows, kept from one statement to the next, so that a record costs no
// allocation once the longest one has been seen. The buffer is given at the
// first bytes, not when the program starts (nothing allocates before the
// fault handler is in); even an empty record has bytes that are not null.
class Record {
 public:
  void Clear() {
    size_ = 0;
    values_.clear();
    plain_ = 0;
  }
  // Makes room for `n` more bytes at the end and returns where they go.
  char* Extend(std::size_t n) {
    if (n >= bytes_.size() - size_) Grow(n);
    char* at = bytes_.data() + size_;
    size_ += n;
    return at;
  }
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
  std::string_view view() const { return {size_ != 0 ? bytes_.data() : "", size_}; }
  ValueRuns values() const { return values_; }

  // The one record of a plain layout with a value for each field. When the
  // buffer holds the record of the statement before, of the same layout,
  // only the fields whose values differ are written again, as in the lines
  // of a report that repeat most of the line before. Where an identity
  // number does not fit its field, the record, longer than the plain one,
  // is written by the layout's steps (WriteWider).
  void WritePlain(const Layout& layout, LayoutValues values, RememberedFields* remembered);

 private:
  // Kept out of line, so that Extend stays small enough to be inlined.
  [[gnu::noinline]] void Grow(std::size_t n) {
    bytes_.resize(std::max({std::size_t{256}, 2 * bytes_.size(), size_ + n + 1}));
  }
  // Out of line too: the plain record's way does not pay for it.
  [[gnu::noinline]] void WriteWider(const Layout& layout, LayoutValues values,
                                    RememberedFields* remembered);

  std::vector<char> bytes_;
  std::size_t size_ = 0;
  // Where the values of text fields stand in the record; like the bytes,
  // kept from one statement to the next.
  std::vector<ValueRun> values_;
  // The plain record that the bytes hold whole, by its layout's identity
  // (0 for none), and the number bits of each of its fields' values; until
  // the next statement clears the record.
  static constexpr std::size_t kKeptFields = 8;
  std::uint64_t plain_ = 0;
  std::uint64_t plain_bits_[kKeptFields];
};

// The record under construction; one statement runs at a time. Made at
// start-up, with no buffer yet, rather than on first use, so that a
// statement does not test a guard each time it asks for it.
Record record_buffer;
Record& RecordBuffer() { return record_buffer; }

// Walks a layout's items with the statement's values.
class Walker {
 public:
  Walker(LayoutValues values, RecordSink* sink, RememberedFields* remembered,
         const Statement& where)
      : next_(values.begin()),
        end_(values.end()),
        sink_(sink),
        remembered_(remembered),
        where_(where),
        record_(&RecordBuffer()) {
    record_->Clear();
  }

  void Run(const Layout& layout) {
    const std::vector<LayoutItem>& items = layout.items();
    std::size_t start = 0;
    for (;;) {
      const auto before = next_;
      if (!Walk(items, start)) break;
      // Values left at the end of the layout: the record ends and the walk
      // starts again at the restart item. A pass that took no value stops.
      if (next_ == end_ || next_ == before) break;
      Break();
      start = layout.restart();
    }
    sink_->EndStatement(record_->view(), record_->values(), hold_, where_);
  }

 private:
  // False when a field found no value left: the walk stops there.
  bool Walk(const std::vector<LayoutItem>& items, std::size_t start) {
    // The bounds are taken once: the compiler cannot see that writing the
    // record leaves the items alone.
    const LayoutItem* const end = items.data() + items.size();
    for (const LayoutItem* at = items.data() + start; at < end; ++at) {
      const LayoutItem& item = *at;
      switch (item.kind) {
        case LayoutItem::kText:
          Emit(item.text);
          break;
        case LayoutItem::kBlanks:
          pending_blanks_ += static_cast<std::size_t>(item.count);
          break;
        case LayoutItem::kBreak:
          Break();
          break;
        case LayoutItem::kHold:
          hold_ = true;
          break;
        case LayoutItem::kGroup:
          for (int n = 0; n < item.count; ++n) {
            if (!Walk(item.items, 0)) return false;
          }
          break;
        default:
          if (next_ == end_) return false;
          Field(item, *next_++);
          break;
      }
    }
    return true;
  }

  void Break() {
    pending_blanks_ = 0;
    sink_->EndRecord(record_->view(), record_->values(), where_);
    record_->Clear();
  }

  void WritePendingBlanks() {
    if (pending_blanks_ == 0) return;
    record_->AppendBlanks(pending_blanks_);
    pending_blanks_ = 0;
  }

  void Emit(std::string_view bytes) {
    WritePendingBlanks();
    record_->Append(bytes);
  }

  char* Reserve(int width) {
    WritePendingBlanks();
    return record_->Extend(static_cast<std::size_t>(width));
  }

  void Field(const LayoutItem& item, const LayoutValue& value) {
    switch (item.kind) {
      case LayoutItem::kInteger: {
        const int width = value.IntegerFieldWidth(item.count);
        Integer(value.AsInteger(), width, Reserve(width));
        break;
      }
      case LayoutItem::kFixed:
        Fixed(value.AsReal(), item.count, item.digits, Reserve(item.count));
        break;
      default:
        WritePendingBlanks();
        record_->AppendValue(value.text());
        break;
    }
  }

  void Integer(std::int32_t value, int width, char* out) {
    if (remembered_ != nullptr) {
      remembered_->Integer(value, width, out);
    } else {
      FormatInteger(value, width, out);
    }
  }

  void Fixed(float value, int width, int digits, char* out) {
    if (remembered_ != nullptr) {
      remembered_->Fixed(value, width, digits, out);
    } else {
      FormatFixed(value, width, digits, out);
    }
  }

  LayoutValues::iterator next_;
  LayoutValues::iterator end_;
  RecordSink* sink_;
  RememberedFields* remembered_;
  const Statement& where_;
  Record* record_;
  std::size_t pending_blanks_ = 0;
  bool hold_ = false;
};

// Writes a statement by the steps of a layout's writer: the records the
// Walker gives, with no walk over the items.
class StepWriter {
 public:
  StepWriter(LayoutValues values, RecordSink* sink, RememberedFields* remembered,
             const Statement& where)
      : next_(values.begin()),
        end_(values.end()),
        sink_(sink),
        remembered_(remembered),
        where_(where),
        record_(&RecordBuffer()) {
    record_->Clear();
  }

  void Run(const Layout& layout) {
    std::span<const LayoutStep> steps = layout.first_steps();
    for (;;) {
      const auto before = next_;
      if (!Pass(layout, steps)) break;
      // As the Walker: values left start a new record at the restart item,
      // unless the pass took none.
      if (next_ == end_ || next_ == before) break;
      EndRecord();
      steps = layout.restart_steps();
    }
    sink_->EndStatement(record_->view(), record_->values(), hold_, where_);
  }

 private:
  // False when a field found no value left.
  bool Pass(const Layout& layout, std::span<const LayoutStep> steps) {
    for (const LayoutStep& step : steps) {
      switch (step.kind) {
        case LayoutStep::kText:
          record_->Append(layout.step_text(step));
          break;
        case LayoutStep::kBreak:
          EndRecord();
          break;
        case LayoutStep::kHold:
          hold_ = true;
          break;
        default:
          if (next_ == end_) return false;
          if (step.blanks != 0) record_->AppendBlanks(step.blanks);
          Field(step, *next_++);
          break;
      }
    }
    return true;
  }

  void EndRecord() {
    sink_->EndRecord(record_->view(), record_->values(), where_);
    record_->Clear();
  }

  void Field(const LayoutStep& step, const LayoutValue& value) {
    switch (step.kind) {
      case LayoutStep::kInteger: {
        const std::int32_t integer = value.AsInteger();
        const int width = value.IntegerFieldWidth(step.width);
        char* out = record_->Extend(static_cast<std::size_t>(width));
        if (remembered_ != nullptr) {
          remembered_->Integer(integer, width, out);
        } else {
          FormatInteger(integer, width, out);
        }
        break;
      }
      case LayoutStep::kFixed: {
        const float real = value.AsReal();
        char* out = record_->Extend(step.width);
        if (remembered_ != nullptr) {
          remembered_->Fixed(real, step.width, step.digits, out);
        } else {
          FormatFixed(real, step.width, step.digits, out);
        }
        break;
      }
      default:
        record_->AppendValue(value.text());
        break;
    }
  }

  LayoutValues::iterator next_;
  LayoutValues::iterator end_;
  RecordSink* sink_;
  RememberedFields* remembered_;
  const Statement& where_;
  Record* record_;
  bool hold_ = false;
};

// The fixed-length record of an in-memory target.
class InMemorySink : public RecordSink {
 public:
  explicit InMemorySink(InMemoryTarget target) : target_(target) {}
  // The target holds a single record: there is no next one to go on to.
  void EndRecord(std::string_view, ValueRuns, const Statement& where) override {
    Overflow(where);
  }
  void EndStatement(std::string_view record, ValueRuns, bool,
                    const Statement& where) override {
    const auto length = static_cast<std::size_t>(target_.length);
    if (record.size() > length) Overflow(where);
    char* slice = target_.field->bytes.data();
    std::copy(record.begin(), record.end(), slice);
    std::fill(slice + record.size(), slice + length, ' ');
    written_ = record.size();
  }
  std::size_t written() const { return written_; }

 private:
  [[noreturn]] static void Overflow(const Statement& where) {
    throw RuntimeFailure(-1, "", std::string(texts::kEndOfRecord), where);
  }
  InMemoryTarget target_;
  std::size_t written_ = 0;
};

[[gnu::noinline]] void Record::WritePlain(const Layout& layout, LayoutValues values,
                                          RememberedFields* remembered) {
  const std::span<const PlainField> fields = layout.plain_fields();
  const LayoutValue* value = values.begin();
  if (plain_ == layout.identity()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const LayoutValue& changed = *value++;
      const std::uint64_t bits = changed.number_bits();
      if (bits == plain_bits_[i]) continue;
      plain_bits_[i] = bits;
      if (!WritePlainField(fields[i], changed, remembered, bytes_.data())) {
        WriteWider(layout, values, remembered);
        return;
      }
    }
    return;
  }
  Clear();
  const std::string_view record = layout.plain_record();
  char* const out = Extend(record.size());
  std::memcpy(out, record.data(), record.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i < kKeptFields) plain_bits_[i] = value->number_bits();
    if (!WritePlainField(fields[i], *value, remembered, out)) {
      WriteWider(layout, values, remembered);
      return;
    }
    ++value;
  }
  if (fields.size() <= kKeptFields) plain_ = layout.identity();
}

// Where a statement of one record that the StepWriter writes leaves that
// record: in the record buffer, for the caller to hand on.
class LeftInTheBuffer : public RecordSink {
 public:
  void EndRecord(std::string_view, ValueRuns, const Statement&) override {}
  void EndStatement(std::string_view, ValueRuns, bool, const Statement&) override {}
};

void Record::WriteWider(const Layout& layout, LayoutValues values,
                        RememberedFields* remembered) {
  // The StepWriter clears the buffer, and with it what it remembered of
  // the plain record.
  LeftInTheBuffer buffer;
  StepWriter(values, &buffer, remembered, Statement()).Run(layout);
}

// A statement that is not one plain record, by the steps or the walk.
[[gnu::noinline]] void WriteSteppedOrWalked(RecordSink& sink, const Layout& layout,
                                            LayoutValues values, RememberedFields* remembered,
                                            const Statement& where) {
  if (layout.has_steps()) {
    StepWriter(values, &sink, remembered, where).Run(layout);
  } else {
    Walker(values, &sink, remembered, where).Run(layout);
  }
}

}  // namespace

void WriteLayout(RecordSink& sink, const Layout& layout, LayoutValues values,
                 RememberedFields* remembered, Statement where) {
  if (layout.plain_record_fields() == values.size()) {
    // One record of fixed length, a value for each field: the record
    // copied and its fields written, with no pass over the steps.
    Record& record = RecordBuffer();
    record.WritePlain(layout, values, remembered);
    sink.EndStatement(record.view(), record.values(), layout.plain_record_holds(), where);
    return;
  }
  const std::span<const LayoutStep> steps = layout.first_steps();
  if (steps.size() == 1 && steps[0].kind == LayoutStep::kTextField &&
      steps[0].blanks == 0 && values.size() == 1 && !values.begin()->text().empty()) {
    // A layout of one text field alone, such as "(a)", with one value that
    // is a text: the record is that text, handed on as it stands, not
    // copied. (An empty one goes the general way, whose record buffer gives
    // an empty record bytes that are not null.)
    const std::string_view text = values.begin()->text();
    const ValueRun run{0, text.size()};
    sink.EndStatement(text, ValueRuns(&run, 1), false, where);
    return;
  }
  WriteSteppedOrWalked(sink, layout, values, remembered, where);
}

void WalkLayout(RecordSink& sink, const Layout& layout, LayoutValues values,
                RememberedFields* remembered, Statement where) {
  Walker(values, &sink, remembered, where).Run(layout);
}

void WriteFreeForm(RecordSink& sink, std::initializer_list<std::string_view> texts,
                   Statement where) {
  Record& record = RecordBuffer();
  record.Clear();
  record.AppendBlanks(1);
  for (std::string_view text : texts) record.AppendValue(text);
  sink.EndStatement(record.view(), record.values(), false, where);
}

std::string_view StreamSink::Shown(std::string_view record, ValueRuns values) {
  // Only standard output can be such a terminal; the files pass at once.
  if (unit_ != kConsoleOutput || !ShowsUtf8(unit_)) return record;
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

namespace {

// The length of a statement's one record, by a layout's steps with
// `values`; none when the statement would end more than one record (a
// record break, values left for another pass).
std::optional<std::size_t> SingleRecordLength(const Layout& layout, LayoutValues values) {
  std::size_t length = 0;
  auto next = values.begin();
  for (const LayoutStep& step : layout.first_steps()) {
    switch (step.kind) {
      case LayoutStep::kText:
        length += step.length;
        break;
      case LayoutStep::kBreak:
        return std::nullopt;
      case LayoutStep::kHold:
        break;
      case LayoutStep::kTextField:
        if (next == values.end()) return length;
        length += step.blanks + (next++)->text().size();
        break;
      case LayoutStep::kInteger:
        if (next == values.end()) return length;
        length += step.blanks + static_cast<std::size_t>((next++)->IntegerFieldWidth(step.width));
        break;
      default:
        if (next == values.end()) return length;
        ++next;
        length += step.blanks + step.width;
        break;
    }
  }
  if (next != values.end() && next != values.begin()) return std::nullopt;
  return length;
}

// A statement of one record that fits the target's `length` bytes, by
// the layout's steps straight into `slice`; the rest of the slice blanked.
// Returns the record's length.
[[gnu::noinline]] std::size_t WriteOneRecordBySteps(char* slice, std::size_t length,
                                                    const Layout& layout, LayoutValues values) {
  char* p = slice;
  auto next = values.begin();
  for (const LayoutStep& step : layout.first_steps()) {
    // Byte by byte: texts and blank runs of a few bytes cost less so than
    // by calls of memcpy and memset.
    if (step.kind == LayoutStep::kText) {
      for (const char c : layout.step_text(step)) *p++ = c;
      continue;
    }
    if (step.kind == LayoutStep::kHold) continue;
    if (next == values.end()) break;
    const LayoutValue& value = *next++;
    for (std::uint32_t i = 0; i < step.blanks; ++i) *p++ = ' ';
    switch (step.kind) {
      case LayoutStep::kInteger: {
        const int width = value.IntegerFieldWidth(step.width);
        FormatInteger(value.AsInteger(), width, p);
        p += width;
        break;
      }
      case LayoutStep::kFixed:
        FormatFixed(value.AsReal(), step.width, step.digits, p);
        p += step.width;
        break;
      default:
        p = std::copy(value.text().begin(), value.text().end(), p);
        break;
    }
  }
  std::fill(p, slice + length, ' ');
  return static_cast<std::size_t>(p - slice);
}

// A statement into an in-memory target that is not a plain record: one
// record that fits is written by the steps straight into the target; any
// other goes through a sink, which gives the same bytes or fails as it
// should.
[[gnu::noinline]] std::size_t WriteMeasured(InMemoryTarget target, const Layout& layout,
                                            LayoutValues values, const Statement& where) {
  const auto target_length = static_cast<std::size_t>(target.length);
  const std::optional<std::size_t> length =
      layout.has_steps() ? SingleRecordLength(layout, values) : std::nullopt;
  if (!length || *length > target_length) {
    InMemorySink sink(target);
    WriteLayout(sink, layout, values, nullptr, where);
    return sink.written();
  }
  return WriteOneRecordBySteps(target.field->bytes.data(), target_length, layout, values);
}

}  // namespace

std::size_t WriteLayout(InMemoryTarget target, const Layout& layout, LayoutValues values,
                        Statement where) {
  const auto target_length = static_cast<std::size_t>(target.length);
  char* const slice = target.field->bytes.data();
  if (layout.plain_record_fields() == values.size() &&
      layout.plain_record_longest() <= target_length) {
    // One record of fixed length, a value for each field (a result row):
    // the record and the blanks behind it copied in one piece, then its
    // fields written. The target holds the record however wide its
    // identity numbers are: where one does not fit its field, the record,
    // longer, is written again by the steps.
    const char* const record = layout.plain_record_in_a_name_field().data();
    if (target_length == kNameFieldLength) {
      std::memcpy(slice, record, kNameFieldLength);  // a whole field, copied in place
    } else {
      std::memcpy(slice, record, target_length);
    }
    if (WritePlainFields(layout, values, slice)) return layout.plain_record_length();
    return WriteOneRecordBySteps(slice, target_length, layout, values);
  }
  return WriteMeasured(target, layout, values, where);
}

std::size_t WalkLayout(InMemoryTarget target, const Layout& layout, LayoutValues values,
                       Statement where) {
  InMemorySink sink(target);
  WalkLayout(sink, layout, values, nullptr, where);
  return sink.written();
}

}  // namespace kestravoln
