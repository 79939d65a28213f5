// Output statements: a layout walked with its values, the records it gives
// handed to a sink. Every console text and every line of the result file is
// one output statement.
//
// A statement begins a new, empty record (behind a line a held statement
// left open, on a stream). Texts and fields are added in turn; blanks of a
// blank run only when a text or value follows in the same record; a record
// break ends the record; the walk stops at the first field with no value
// left, or at the end of the layout, where leftover values start a new
// record at the layout's restart item. The last record ends with the
// statement, or stays open when the layout holds the line-hold mark.
#ifndef KESTRAVOLN_LAYOUT_STATEMENT_H_
#define KESTRAVOLN_LAYOUT_STATEMENT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "layout/layout.h"
#include "layout/numeric_field.h"
#include "layout/remembered_fields.h"
#include "layout/console_text.h"
#include "base/name_field.h"
#include "base/run_ends.h"

namespace kestravoln {

// A number that names someone, a roster or mark number, as against a count,
// a position or a line number: a value of its own kind (see LayoutValue).
struct IdentityNumber {
  std::int32_t number;
};

// One value of an output statement. An integer field takes an integer, an
// identity number, or a real truncated; a fixed-point field a real, or
// either kind of integer converted; a text field a text (of a number, no
// bytes).
//
// An integer field is exactly its width wide: an integer whose digits and
// sign do not fit shows as asterisks. An identity number that does not fit
// takes as many columns as its digits and sign need instead, with no
// blanks, so that it is always readable (the record is then longer); one
// that fits is written as an integer would be.
class LayoutValue {
 public:
  enum Kind { kInteger, kIdentity, kReal, kText };
  LayoutValue(std::int32_t value) : kind_(kInteger) { number_.integer = value; }
  // The number's bits stand in the real's place too: see number_bits.
  LayoutValue(IdentityNumber value) : kind_(kIdentity) {
    number_.integer = value.number;
    std::memcpy(&number_.real, &value.number, sizeof number_.real);
  }
  LayoutValue(float value) : kind_(kReal) { number_.real = value; }
  LayoutValue(std::string_view value) : kind_(kText), text_(value) {}

  Kind kind() const { return kind_; }
  std::int32_t integer() const { return number_.integer; }
  float real() const { return number_.real; }
  std::string_view text() const { return text_; }

  // What a numeric field takes of the value: the integer of an integer
  // field, the real of a fixed-point field.
  std::int32_t AsInteger() const {
    return kind_ == kReal ? static_cast<std::int32_t>(number_.real) : number_.integer;
  }
  float AsReal() const {
    // The two kinds of integer come first.
    return kind_ <= kIdentity ? static_cast<float>(number_.integer) : number_.real;
  }
  // The bytes the value takes in an integer field of `width`: the width,
  // or the length of an identity number that does not fit it.
  int IntegerFieldWidth(int width) const {
    if (kind_ != kIdentity) return width;
    const int length = IntegerLength(number_.integer);
    return length > width ? length : width;
  }

  // The integer and the real side by side, as bits (the one of the other
  // kind, and both of a text, 0; an identity number's in both): what a
  // numeric field shows of the value follows from them alone, so two
  // values with the same number bits give the same field. An identity
  // number other than 0 has bits no other value has; 0 those of the
  // integer 0, which every field holds.
  std::uint64_t number_bits() const {
    std::uint64_t bits;
    std::memcpy(&bits, &number_, sizeof bits);
    return bits;
  }

 private:
  Kind kind_;
  struct {
    std::int32_t integer = 0;
    float real = 0;
  } number_;
  static_assert(sizeof number_ == sizeof(std::uint64_t));
  std::string_view text_;
};

using LayoutValues = std::initializer_list<LayoutValue>;

// Where the records of a statement go: a stream (StreamSink), two sinks at
// once (BothSinks), or anything a test records them in. The program's
// writers take the sinks they write to from the run sequence. A record's
// bytes are only valid during the call. With each record come its value
// runs: the bytes that the values of text fields gave it (a typed name,
// say), as against the program's own bytes (quoted texts, counted literals,
// blanks, the digits of numeric fields); a console may show the two
// differently. `where` is the statement that writes the record, which a
// failing stream names in its RuntimeFailure.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // A record ended by a record break.
  virtual void EndRecord(std::string_view record, ValueRuns values,
                         const Statement& where) = 0;
  // The statement's last record; `hold` leaves it without its ending.
  virtual void EndStatement(std::string_view record, ValueRuns values, bool hold,
                            const Statement& where) = 0;
};

// One output statement into `sink`. With `remembered`, integer and
// fixed-point fields are taken from it instead of being converted afresh.
void WriteLayout(RecordSink& sink, const Layout& layout, LayoutValues values = {},
                 RememberedFields* remembered = nullptr, Statement where = Statement());

// The same statement by a walk over the layout's items, as the program
// wrote every statement before layouts had writers: the reference that the
// tests hold each layout's writer (WriteLayout) to.
void WalkLayout(RecordSink& sink, const Layout& layout, LayoutValues values = {},
                RememberedFields* remembered = nullptr, Statement where = Statement());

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
// statement that was writing.
class StreamSink : public RecordSink {
 public:
  explicit StreamSink(int unit) : unit_(unit) {}
  void EndRecord(std::string_view record, ValueRuns values,
                 const Statement& where) override;
  void EndStatement(std::string_view record, ValueRuns values, bool hold,
                    const Statement& where) override;

 private:
  // The record as the stream shows it.
  std::string_view Shown(std::string_view record, ValueRuns values);

  int unit_;
  std::string shown_;  // a record converted for a UTF-8 terminal
};

// The same records in two sinks: each record is composed once and handed
// to `first`, then to `second`. For a statement of one record this is the
// statement in `first`, then in `second`; when `first` fails, `second`
// does not get the record.
class BothSinks : public RecordSink {
 public:
  BothSinks(RecordSink& first, RecordSink& second) : first_(first), second_(second) {}
  void EndRecord(std::string_view record, ValueRuns values,
                 const Statement& where) override;
  void EndStatement(std::string_view record, ValueRuns values, bool hold,
                    const Statement& where) override;

 private:
  RecordSink& first_;
  RecordSink& second_;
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
// with "End of record".
std::size_t WriteLayout(InMemoryTarget target, const Layout& layout,
                        LayoutValues values = {}, Statement where = Statement());

// The same by a walk over the layout's items, as WalkLayout: the reference
// for the tests.
std::size_t WalkLayout(InMemoryTarget target, const Layout& layout,
                       LayoutValues values = {}, Statement where = Statement());

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_STATEMENT_H_
