// The writer (WriteLayout, by the layout's program) against the walk over
// its items (WalkLayout, layout/layout_walk.h): the same records, value
// runs, record ends and line hold, into the writer's buffer and into the
// room a sink gives, and in memory the same bytes of the name field, length
// written or failure, for every layout of the program on a table of values
// and for generated layouts on random values.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"
#include "layout/layout_items.h"
#include "layout/layout_program.h"
#include "layout/layout_walk.h"
#include "layout/remembered_fields.h"
#include "layout/statement.h"
#include "base/name_field.h"
#include "base/number_conversions.h"
#include "base/run_ends.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace {

// Every call a statement makes on its sink, as text: the kind of call, the
// record with its value runs in braces, and the hold flag. With `room`, the
// sink gives room of that many bytes for a statement's one record (filled
// with a pattern beforehand, so that a byte the writer leaves shows), and a
// record ended there is logged as a statement.
class CallLog : public RecordSink {
 public:
  explicit CallLog(std::size_t room = 0) : room_(room, '#') {}
  char* StatementRoom(std::size_t size) override {
    if (size > room_.size()) return nullptr;
    std::fill(room_.begin(), room_.end(), '#');
    given_ = true;
    return room_.data();
  }
  void EndStatementInRoom(std::size_t length) override {
    if (!given_ || length > room_.size()) {
      text_ += "(no room given)\n";
      return;
    }
    given_ = false;
    Add("statement", std::string_view(room_).substr(0, length), {});
  }
  void EndRecord(std::string_view record, ValueRuns values, const Statement&) override {
    Add("record", record, values);
  }
  void EndStatement(std::string_view record, ValueRuns values, bool hold,
                    const Statement&) override {
    Add(hold ? "held" : "statement", record, values);
  }
  const std::string& text() const { return text_; }

 private:
  void Add(const char* call, std::string_view record, ValueRuns values) {
    text_ += call;
    text_ += " [";
    std::size_t at = 0;
    for (const ValueRun& run : values) {
      if (run.offset < at || run.offset + run.length > record.size()) {
        text_ += "(bad run)";
        break;
      }
      text_ += record.substr(at, run.offset - at);
      ((text_ += '{') += record.substr(run.offset, run.length)) += '}';
      at = run.offset + run.length;
    }
    if (at <= record.size()) text_ += record.substr(at);
    text_ += "]\n";
  }
  std::string text_;
  std::string room_;
  bool given_ = false;
};

// A value with its own storage for a text, so that lists of them can be
// built and kept.
struct Value {
  LayoutValue::Kind kind;
  std::int32_t integer = 0;
  float real = 0;
  std::string text;
  LayoutValue Get() const {
    switch (kind) {
      case LayoutValue::kInteger:
        return LayoutValue(integer);
      case LayoutValue::kIdentity:
        return LayoutValue(IdentityNumber{integer});
      case LayoutValue::kReal:
        return LayoutValue(real);
      default:
        return LayoutValue(std::string_view(text));
    }
  }
  std::string Describe() const {
    switch (kind) {
      case LayoutValue::kInteger:
        return "i" + std::to_string(integer);
      case LayoutValue::kIdentity:
        return "n" + std::to_string(integer);
      case LayoutValue::kReal: {
        char hex[64];
        std::snprintf(hex, sizeof hex, "r%a", static_cast<double>(real));
        return hex;
      }
      default:
        return "'" + text + "'";
    }
  }
};

Value Int(std::int32_t v) { return {LayoutValue::kInteger, v, 0, {}}; }
// An identity number: a roster or mark number, never asterisks.
Value Id(std::int32_t v) { return {LayoutValue::kIdentity, v, 0, {}}; }
Value Real(float v) { return {LayoutValue::kReal, 0, v, {}}; }
Value Text(std::string v) { return {LayoutValue::kText, 0, 0, std::move(v)}; }

// Writes `values` by `layout` both ways, without and with remembered
// fields, and compares every call on the sinks.
void ExpectWriterAsWalk(const Layout& layout, const std::vector<Value>& values,
                        const std::string& what) {
  // initializer_list cannot be built at run time; the values go through a
  // fixed number of slots instead, the lists being at most this long.
  constexpr std::size_t kMaxValues = 12;
  ASSERT_LE(values.size(), kMaxValues);
  std::vector<LayoutValue> v;
  for (const Value& value : values) v.push_back(value.Get());
  while (v.size() < kMaxValues) v.push_back(LayoutValue(0));
  const auto write = [&](auto function, RememberedFields* remembered, std::size_t room = 0) {
    CallLog log(room);
    // The list holds the first values.size() of the slots.
    switch (values.size()) {
#define KESTRAVOLN_CASE(n, ...) \
  case n:                       \
    function(log, layout, {__VA_ARGS__}, remembered, Statement()); \
    break;
      KESTRAVOLN_CASE(0)
      KESTRAVOLN_CASE(1, v[0])
      KESTRAVOLN_CASE(2, v[0], v[1])
      KESTRAVOLN_CASE(3, v[0], v[1], v[2])
      KESTRAVOLN_CASE(4, v[0], v[1], v[2], v[3])
      KESTRAVOLN_CASE(5, v[0], v[1], v[2], v[3], v[4])
      KESTRAVOLN_CASE(6, v[0], v[1], v[2], v[3], v[4], v[5])
      KESTRAVOLN_CASE(7, v[0], v[1], v[2], v[3], v[4], v[5], v[6])
      KESTRAVOLN_CASE(8, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7])
      KESTRAVOLN_CASE(9, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8])
      KESTRAVOLN_CASE(10, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9])
      KESTRAVOLN_CASE(11, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10])
      KESTRAVOLN_CASE(12, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                      v[11])
#undef KESTRAVOLN_CASE
    }
    return log.text();
  };
  // Into a name field of each length, as text: the bytes of the whole
  // field (preset to a pattern) and the length, or the failure.
  const auto in_memory = [&](bool walk) {
    std::string log;
    for (const int length : {5, 13, kNameFieldLength}) {
      NameField field;
      for (std::size_t i = 0; i < field.bytes.size(); ++i) field.bytes[i] = "#%"[i % 2];
      const InMemoryTarget target{&field, length};
      const auto call = [&](LayoutValues list) {
        return walk ? WalkLayout(target, layout, list) : WriteLayout(target, layout, list);
      };
      try {
        std::size_t written = 0;
        switch (values.size()) {
          case 0:
            written = call({});
            break;
          case 1:
            written = call({v[0]});
            break;
          case 2:
            written = call({v[0], v[1]});
            break;
          case 3:
            written = call({v[0], v[1], v[2]});
            break;
          default:
            written = call({v[0], v[1], v[2], v[3]});
            break;
        }
        log += std::to_string(length) + ": " + std::to_string(written) + " [" +
               std::string(field.view()) + "]\n";
      } catch (const RuntimeFailure& failure) {
        log += std::to_string(length) + ": " + failure.message() + " [" +
               std::string(field.view()) + "]\n";
      }
    }
    return log;
  };
  const auto writer = [](RecordSink& sink, const Layout& l, LayoutValues list,
                         RememberedFields* r, Statement w) { WriteLayout(sink, l, list, r, w); };
  const auto walk = [](RecordSink& sink, const Layout& l, LayoutValues list,
                       RememberedFields* r, Statement w) { WalkLayout(sink, l, list, r, w); };
  std::string described;
  for (const Value& value : values) described += value.Describe() + " ";
  const std::string walked = write(walk, nullptr);
  EXPECT_EQ(write(writer, nullptr), walked) << what << " with " << described;
  // Into a sink's room, of just the record's longest or more.
  for (const std::size_t room : {layout.fixed_longest, std::size_t{4096}}) {
    EXPECT_EQ(write(writer, nullptr, room), walked) << what << " in a room of " << room
                                                    << " with " << described;
  }
  // Remembered fields, filled by the walk first, then used by the writer;
  // one set for the whole test, as in a report of many pair lines.
  static RememberedFields* const remembered = new RememberedFields();
  EXPECT_EQ(write(walk, remembered), walked) << what << " remembered";
  EXPECT_EQ(write(writer, remembered), walked) << what << " remembered with " << described;
  EXPECT_EQ(write(writer, remembered, 4096), walked)
      << what << " remembered in a room with " << described;
  // The fixed record alone (WriteFixedRecord, as a run of fixed statements
  // writes each), into a room of its longest with nothing written behind.
  if (values.size() == layout.fixed_fields) {
    std::string out(layout.fixed_longest + 8, '#');
    const std::size_t length = WriteFixedRecord(layout, std::span(v.data(), values.size()), out.data());
    EXPECT_EQ(std::string(layout.fixed_holds ? "held [" : "statement [") +
                  out.substr(0, length) + "]\n",
              walked)
        << what << " as its fixed record with " << described;
    EXPECT_EQ(out.substr(layout.fixed_longest), "########") << what << " with " << described;
  }
  // Into memory, with up to four values.
  if (values.size() <= 4) {
    EXPECT_EQ(in_memory(false), in_memory(true)) << what << " in memory with " << described;
  }
}

// The kinds of the fields that a layout's walk meets, in order: a pass
// from the first item, then `passes` more from the restart item.
std::vector<LayoutItem::Kind> FieldKinds(const Layout& layout, int passes) {
  const ParsedLayout parsed(layout.text);
  const LayoutItems& items = parsed.items();
  std::vector<LayoutItem::Kind> kinds;
  const auto add = [&](const auto& self, std::size_t at, std::size_t end) -> void {
    while (at < end && kinds.size() < 12) {
      const LayoutItem& item = items.items[at++];
      if (item.kind == LayoutItem::kGroup) {
        for (std::uint32_t n = 0; n < item.count && kinds.size() < 12; ++n) {
          self(self, at, at + item.length);
        }
        at += item.length;
      } else if (item.kind == LayoutItem::kInteger || item.kind == LayoutItem::kFixed ||
                 item.kind == LayoutItem::kTextField) {
        kinds.push_back(item.kind);
      }
    }
  };
  add(add, 0, items.count);
  for (int p = 0; p < passes; ++p) add(add, items.restart, items.count);
  return kinds;
}

// Integers for integer fields, among them ones wider than any field.
const std::vector<Value>& Integers() {
  static const std::vector<Value> values = {
      Int(0),      Int(7),      Int(-1),     Int(14806),  Int(99999),
      Int(100000), Int(-9999),  Int(-10000), Int(std::numeric_limits<std::int32_t>::max()),
      Int(std::numeric_limits<std::int32_t>::min())};
  return values;
}

// Identity numbers at the edges of the fields of 5 and 7, and of 32 bits.
const std::vector<Value>& Identities() {
  static const std::vector<Value> values = {
      Id(99999),   Id(100000),   Id(-9999),    Id(-10000),  Id(9999999),
      Id(10000000), Id(-999999), Id(-1000000), Id(0),       Id(14806),
      Id(2024001), Id(std::numeric_limits<std::int32_t>::max()),
      Id(std::numeric_limits<std::int32_t>::min())};
  return values;
}

// Reals for fixed-point fields: ties, values that overflow the fields, the
// values that are no numbers, negative zero, huge and tiny ones.
const std::vector<Value>& Reals() {
  static const std::vector<Value> values = {
      Real(0.0f),
      Real(-0.0f),
      Real(6.3f),
      Real(204.0f),
      Real(99.9995f),
      Real(9.9995f),
      Real(0.0625f),
      Real(100.0f),
      Real(-6.3f),
      Real(12345678.0f),
      Real(1e30f),
      Real(-1e30f),
      Real(1e-30f),
      Real(std::numeric_limits<float>::max()),
      Real(std::numeric_limits<float>::denorm_min()),
      Real(std::numeric_limits<float>::quiet_NaN()),
      Real(std::numeric_limits<float>::infinity()),
      Real(-std::numeric_limits<float>::infinity()),
      Real(0.0005f),
  };
  return values;
}

// Reals that an integer field may take (converted by truncation).
const std::vector<Value>& SmallReals() {
  static const std::vector<Value> values = {Real(6.9f), Real(-6.9f), Real(-0.0f),
                                            Real(123456.7f)};
  return values;
}

const std::vector<Value>& Texts() {
  static const std::vector<Value> values = {Text(""), Text("K"), Text("x.MATCH.csv"),
                                            Text(" a b  ")};
  return values;
}

// A value for a field of `kind`: row `row` of the table, of the field's own
// kind or, with `mixed`, of another kind the field also takes; with
// `identities`, the integers are identity numbers.
Value ValueFor(LayoutItem::Kind kind, std::size_t row, bool mixed, bool identities = false) {
  const auto at = [row](const std::vector<Value>& values) { return values[row % values.size()]; };
  const std::vector<Value>& integers = identities ? Identities() : Integers();
  switch (kind) {
    case LayoutItem::kInteger:
      return mixed ? (row % 2 == 0 ? at(SmallReals()) : at(Texts())) : at(integers);
    case LayoutItem::kFixed:
      return mixed ? (row % 2 == 0 ? at(integers) : at(Texts())) : at(Reals());
    default:
      return mixed ? (row % 2 == 0 ? at(integers) : at(Reals())) : at(Texts());
  }
}

// The layout with values of each row of the table, as many as its fields
// take, fewer (the walk stops at a field) and more (it starts again); the
// integers once as integers, once as identity numbers.
void ExpectWriterAsWalkOnTable(const Layout& layout, const std::string& what) {
  const std::vector<LayoutItem::Kind> kinds = FieldKinds(layout, 2);
  const std::vector<LayoutItem::Kind> one_pass = FieldKinds(layout, 0);
  std::vector<std::size_t> counts = {0, one_pass.size(), kinds.size()};
  if (!one_pass.empty()) counts.push_back(one_pass.size() - 1);
  if (one_pass.size() < kinds.size()) counts.push_back(one_pass.size() + 1);
  for (const bool identities : {false, true}) {
    for (std::size_t row = 0; row < 2 * Reals().size(); ++row) {
      for (const bool mixed : {false, true}) {
        for (const std::size_t count : counts) {
          std::vector<Value> values;
          for (std::size_t i = 0; i < count; ++i) {
            values.push_back(
                ValueFor(kinds[i], row + i, mixed && (row + i) % 3 == 0, identities));
          }
          ExpectWriterAsWalk(layout, values, what);
        }
      }
    }
  }
}

TEST(LayoutSteps, EveryLayoutOfTheProgramHasSteps) {
  int layouts = 0;
  for (const Layout& layout : ProgramLayouts()) {
    ++layouts;
    EXPECT_FALSE(layout.first_steps.empty()) << layout.text;
    EXPECT_FALSE(layout.restart_steps.empty()) << layout.text;
  }
  EXPECT_GT(layouts, 20);
}

TEST(LayoutSteps, EveryLayoutOfTheProgramWritesAsItsWalk) {
  for (const texts::NamedText& named : texts::kAll) {
    if (!named.text.starts_with('(')) continue;
    ExpectWriterAsWalkOnTable(Layout(named.text), std::string(named.name));
  }
}

// Layouts that the program's do not show: blanks before a break, a hold,
// the end or an empty text; groups inside groups; the restart item.
TEST(LayoutSteps, LayoutsOfEveryItemWriteAsTheirWalk) {
  const char* const layouts[] = {
      "(5x/'c',4x)",
      "(a,5x)",
      "(3x,'',2x,i3)",
      "(3x,$,'a',2x)",
      "(2x,$,i3,4x,$)",
      "(i2,' after',i2,' tail')",
      "(i3)",
      "('x',2(i2))",
      "('x',2(i2,3x),'y')",
      "(i1,2(f5.1,2('-',a),/),3x)",
      "(2(3x),i2,2x,/,2x)",
      "(/1x,58(1h=))",
      "(2x,3(1h*,2x),'end',3x)",
      "(4i3,2f6.2)",
      "('a',$,/,'b',$)",
      "(0(i2),'z')",
      "(3x,2(),'a',2x,0('b'),i1,2x,3(''),i1)",
      "(2(1h-,'=',2h+ ),i2,3(1h-),/,3(3x))",
      "('it''s',3hab ,i2)",
  };
  for (const char* text : layouts) {
    const CompiledLayout layout(text);
    ExpectWriterAsWalkOnTable(layout, text);
  }
}

// Statements of one plain layout one after another, as the lines of a
// report: the writer writes again only the fields whose values changed
// since the statement before, which must give the records of a walk of
// each statement alone. Values often repeat the one before, or change only
// their kind or sign; another statement, or another layout made where the
// last one stood, comes between now and then.
TEST(LayoutSteps, StatementsOfOneLayoutInARowAsTheirWalks) {
  std::mt19937 random(20261231);
  std::vector<Value> plain_pool = {
      Int(0),         Int(1),     Int(-7),     Int(1999),     Int(123456789),
      Real(0.0f),     Real(-0.0f), Real(1.0f), Real(113.61f), Real(-2.5f),
      Real(1e30f),    Real(std::nanf("")),     Text("ab"),    Real(1999.0f)};
  // The same with identity numbers: one too wide for any field of these
  // layouts, one that fits some of them, 0, and the integers of the same
  // number bits beside them (a number that was an integer in the line
  // before and is an identity number now, and the other way round).
  std::vector<Value> identity_pool = plain_pool;
  for (const Value& value : {Id(0), Id(1), Id(-7), Id(1999), Id(123456789), Id(2024001),
                             Int(2024001), Id(-1000000), Int(-1000000), Id(99)}) {
    identity_pool.push_back(value);
  }
  const CompiledLayout six("(i3,'x',f6.2,2x,i4,f8.3,i2,1h;,f5.1)");
  const Layout* const layouts[] = {&KeptLayout(texts::kDuplicatePair), &six};
  const CompiledLayout other("(i5,' other')");
  for (const std::vector<Value>* pool : {&plain_pool, &identity_pool}) {
    for (const Layout* const each : layouts) {
      const Layout& layout = *each;
      ASSERT_EQ(layout.fixed_fields, 6u);
      for (RememberedFields* remembered : {static_cast<RememberedFields*>(nullptr),
                                           new RememberedFields}) {
        // The lists first, so that the statements of the writer follow each
        // other with none of the walk between.
        std::vector<std::vector<Value>> lists;
        std::vector<Value> values(6, Int(0));
        for (int n = 0; n < 400; ++n) {
          for (Value& value : values) {
            if (random() % 3 == 0) value = (*pool)[random() % pool->size()];
          }
          lists.push_back(values);
        }
        CallLog written, walked;
        for (const bool walk : {false, true}) {
          for (std::size_t n = 0; n < lists.size(); ++n) {
            std::vector<LayoutValue> v;
            for (const Value& value : lists[n]) v.push_back(value.Get());
            if (walk) {
              WalkLayout(walked, layout, {v[0], v[1], v[2], v[3], v[4], v[5]});
            } else {
              WriteLayout(written, layout, {v[0], v[1], v[2], v[3], v[4], v[5]}, remembered);
            }
            if (n % 50 == 49) WalkLayout(walk ? walked : written, other, {v[0]});
          }
        }
        EXPECT_EQ(written.text(), walked.text()) << layout.text;
        delete remembered;
      }
    }
  }
  // Layouts made one after another in the same place.
  CallLog written, walked;
  for (const bool walk : {false, true}) {
    for (int n = 0; n < 20; ++n) {
      const CompiledLayout layout(n % 2 == 0 ? "(i3,'a')" : "(i4,'b')");
      if (walk) {
        WalkLayout(walked, layout, {std::int32_t{n / 2}});
      } else {
        WriteLayout(written, layout, {std::int32_t{n / 2}});
      }
    }
  }
  EXPECT_EQ(written.text(), walked.text());
}

// A layout whose groups repeat into more steps than a program holds is
// malformed; one of many texts repeated is one step.
TEST(LayoutSteps, AVeryLongLayoutIsMalformed) {
  for (const char* text : {"(3(1000(1000('ab',i1))))", "(4097(i1))", "(2(2049(/)))",
                           "(65537(1h=))", "(70000x,'a')"}) {
    EXPECT_THROW(CompiledLayout{text}, std::invalid_argument) << text;
  }
  const CompiledLayout layout("(1000('ab'),i2)");
  EXPECT_EQ(layout.first_steps.size(), 2u);
  ExpectWriterAsWalk(layout, {Int(1), Int(2), Int(3)}, "long layout");
  EXPECT_EQ(CompiledLayout("(4096(i1))").first_steps.size(), 4096u);
}

// The fixed record of a layout: none where a record break or a text field
// stands in the first pass. Its longest: each integer field as wide as the
// widest number (an identity number takes the columns it needs).
TEST(LayoutSteps, PlainRecordsAndTheirLengths) {
  constexpr std::size_t kNot = Layout::kNotFixed;
  const struct {
    const char* text;
    std::size_t fields;
    std::size_t length;
    std::size_t longest;
  } cases[] = {
      {"(i5,',',f7.3)", 2, 13, 19},
      {"(2x,i3,3x,'ab',4x)", 1, 10, 18},
      {"('x',2(i2,3x),'y')", 2, 12, 30},
      {"(4i3,2f6.2)", 6, 24, 56},
      {"('abc',$)", 0, 3, 3},
      {"()", 0, 0, 0},
      {"(i5,3x)", 1, 5, 11},
      {"(i12,i11,i10)", 3, 33, 34},
      {"(a)", kNot, 0, 0},
      {"(i2,a)", kNot, 0, 0},
      {"(i2/i2)", kNot, 0, 0},
      {"('x',/)", kNot, 0, 0},
  };
  for (const auto& c : cases) {
    const CompiledLayout layout(c.text);
    EXPECT_EQ(layout.fixed_fields, c.fields) << c.text;
    if (c.fields != kNot) {
      EXPECT_EQ(layout.fixed_record.size(), c.length) << c.text;
      EXPECT_EQ(layout.fixed_longest, c.longest) << c.text;
      EXPECT_EQ(layout.fields.size(), c.fields) << c.text;
    }
  }
}

// A fixed record as it stands before its fields are written, and where
// they go: "(kind width.digits @offset)" for each.
TEST(LayoutSteps, PlainRecordsAndTheirFields) {
  const auto fields = [](const Layout& layout) {
    std::string out;
    for (const FixedField& f : layout.fields) {
      out += f.kind == LayoutStep::kInteger ? "(i" : "(f";
      out += std::to_string(f.width) + "." + std::to_string(f.digits) + " @" +
             std::to_string(f.offset) + ")";
    }
    return out;
  };
  const Layout& row = KeptLayout(texts::kRowWide);
  EXPECT_EQ(row.fixed_record, "     ,       ");
  EXPECT_EQ(fields(row), "(i5.0 @0)(f7.3 @6)");
  EXPECT_FALSE(row.fixed_holds);
  const CompiledLayout groups("('x',2(i2,3x),'y')");
  EXPECT_EQ(groups.fixed_record, "x" + std::string(10, ' ') + "y");
  EXPECT_EQ(fields(groups), "(i2.0 @1)(i2.0 @6)");
  const CompiledLayout held("(2x,f6.1,'ab',$)");
  EXPECT_EQ(held.fixed_record, std::string(8, ' ') + "ab");
  EXPECT_EQ(fields(held), "(f6.1 @2)");
  EXPECT_TRUE(held.fixed_holds);
  const Layout& pair = KeptLayout(texts::kDuplicatePair);
  EXPECT_EQ(pair.fields.size(), 6u);
  EXPECT_EQ(pair.fixed_record.size(), 70u);
  const CompiledLayout wide("(80x,i5)");
  EXPECT_EQ(wide.fixed_record, std::string(85, ' '));
  EXPECT_EQ(fields(wide), "(i5.0 @80)");
}

// A generated layout: items of every kind, groups up to two deep.
std::string RandomItems(std::mt19937& random, int depth) {
  std::string text;
  const int items = 1 + static_cast<int>(random() % 5);
  for (int i = 0; i < items; ++i) {
    if (!text.empty()) text += ',';
    switch (random() % (depth < 2 ? 10 : 9)) {
      case 0:
        text += "'t" + std::to_string(random() % 10) + "'";
        break;
      case 1:
        text += "2h<>";
        break;
      case 2:
        text += std::to_string(1 + random() % 4) + "x";
        break;
      case 3:
        text += "/";
        break;
      case 4:
        text += random() % 3 == 0 ? "$" : random() % 2 == 0 ? "''" : "2('ab',1h=)";
        break;
      case 5:
      case 6: {
        const int width = 1 + static_cast<int>(random() % 9);
        text += "i" + std::to_string(width);
        break;
      }
      case 7: {
        const int width = 1 + static_cast<int>(random() % 10);
        text += "f" + std::to_string(width) + "." + std::to_string(random() % (width + 1));
        break;
      }
      case 8:
        text += "a";
        break;
      default:
        text += std::to_string(random() % 4) + "(" + RandomItems(random, depth + 1) + ")";
        break;
    }
  }
  return text;
}

// A random value for a field of `kind`, of that kind mostly.
Value RandomValue(std::mt19937& random, LayoutItem::Kind kind) {
  if (random() % 8 == 0) return ValueFor(kind, random(), true);
  switch (kind) {
    case LayoutItem::kInteger: {
      const int digits = static_cast<int>(random() % 11);
      std::int64_t magnitude = random() % 2 == 0 ? 0 : random();
      for (int d = 0; d < 10 - digits; ++d) magnitude /= 10;
      const auto number = static_cast<std::int32_t>(random() % 2 == 0 ? magnitude : -magnitude);
      return random() % 3 == 0 ? Id(number) : Int(number);
    }
    case LayoutItem::kFixed:
      if (random() % 4 == 0) return ValueFor(kind, random(), false);
      return Real(BitCast<float>(static_cast<std::uint32_t>(random())));
    default:
      return Text(std::string(random() % 4, static_cast<char>('a' + random() % 26)));
  }
}

TEST(LayoutSteps, GeneratedLayoutsWriteAsTheirWalk) {
  std::mt19937 random(20261216);
  for (int n = 0; n < 3000; ++n) {
    const std::string text = "(" + RandomItems(random, 0) + ")";
    const CompiledLayout layout(text);
    const std::vector<LayoutItem::Kind> kinds = FieldKinds(layout, 2);
    for (int k = 0; k < 3; ++k) {
      std::vector<Value> values;
      const std::size_t count = kinds.empty() ? random() % 2 : random() % (kinds.size() + 1);
      for (std::size_t i = 0; i < count; ++i) {
        values.push_back(RandomValue(random, i < kinds.size() ? kinds[i] : LayoutItem::kTextField));
      }
      ExpectWriterAsWalk(layout, values, text);
    }
  }
}

}  // namespace
}  // namespace kestravoln
