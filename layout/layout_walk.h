// For tests: an output statement carried out by a walk over its layout's
// items, as the items say and nothing more, with a record of its own: the
// reference that the writer (layout/statement.h) is held to, for every
// layout of the program and for generated ones. Only the tests include it.
#ifndef KESTRAVOLN_LAYOUT_LAYOUT_WALK_H_
#define KESTRAVOLN_LAYOUT_LAYOUT_WALK_H_

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "layout/layout_items.h"
#include "layout/layout_program.h"
#include "layout/layout_value.h"
#include "layout/statement.h"
#include "base/name_field.h"
#include "base/run_ends.h"
#include "texts/texts_sjis.h"

namespace kestravoln {
namespace layout_walk {

class Walker {
 public:
  Walker(LayoutValues values, RecordSink& sink, RememberedFields* remembered,
         const Statement& where)
      : next_(values.begin()),
        end_(values.end()),
        sink_(sink),
        remembered_(remembered),
        where_(where) {}

  void Run(const Layout& layout) {
    const ParsedLayout parsed(layout.text);
    const LayoutItems& items = parsed.items();
    std::size_t start = 0;
    for (;;) {
      const auto before = next_;
      if (!Walk(items, start, items.count)) break;
      // Values left at the end of the layout: the record ends and the walk
      // starts again at the restart item. A pass that took no value stops.
      if (next_ == end_ || next_ == before) break;
      Break();
      start = items.restart;
    }
    sink_.EndStatement(record_, values_, hold_, where_);
  }

 private:
  // The items from `at` to `end`; false when a field found no value left:
  // the walk stops there.
  bool Walk(const LayoutItems& items, std::size_t at, std::size_t end) {
    while (at < end) {
      const LayoutItem& item = items.items[at++];
      switch (item.kind) {
        case LayoutItem::kText:
          WritePendingBlanks();
          record_ += items.TextOf(item);
          break;
        case LayoutItem::kBlanks:
          pending_blanks_ += item.count;
          break;
        case LayoutItem::kBreak:
          Break();
          break;
        case LayoutItem::kHold:
          hold_ = true;
          break;
        case LayoutItem::kGroup:
          for (std::uint32_t n = 0; n < item.count; ++n) {
            if (!Walk(items, at, at + item.length)) return false;
          }
          at += item.length;
          break;
        default:
          if (next_ == end_) return false;
          WritePendingBlanks();
          Field(item, *next_++);
          break;
      }
    }
    return true;
  }

  void Break() {
    pending_blanks_ = 0;
    sink_.EndRecord(record_, values_, where_);
    record_.clear();
    values_.clear();
  }

  void WritePendingBlanks() {
    record_.append(pending_blanks_, ' ');
    pending_blanks_ = 0;
  }

  void Field(const LayoutItem& item, const LayoutValue& value) {
    if (item.kind == LayoutItem::kTextField) {
      if (!value.text().empty()) values_.push_back({record_.size(), value.text().size()});
      record_ += value.text();
      return;
    }
    const LayoutStep::Kind kind =
        item.kind == LayoutItem::kInteger ? LayoutStep::kInteger : LayoutStep::kFixed;
    const auto width = static_cast<int>(item.count);
    const std::size_t at = record_.size();
    record_.resize(at + NumericFieldRoom(kind, width));
    record_.resize(at + WriteNumericField(kind, width, item.digits, value, remembered_,
                                          record_.data() + at));
  }

  LayoutValues::iterator next_;
  LayoutValues::iterator end_;
  RecordSink& sink_;
  RememberedFields* remembered_;
  const Statement& where_;
  std::string record_;
  std::vector<ValueRun> values_;
  std::size_t pending_blanks_ = 0;
  bool hold_ = false;
};

// An in-memory target as the walk fills it: the statement's last record,
// copied into the target's slice when it fits, the rest of the slice
// blanked; a record break, or a record longer than the slice, fails with
// "End of record", the field left as it was.
class InMemory : public RecordSink {
 public:
  explicit InMemory(InMemoryTarget target) : target_(target) {}
  void EndRecord(std::string_view, ValueRuns, const Statement& where) override { Fail(where); }
  void EndStatement(std::string_view record, ValueRuns, bool, const Statement& where) override {
    const auto length = static_cast<std::size_t>(target_.length);
    if (record.size() > length) Fail(where);
    char* slice = target_.field->bytes.data();
    std::memcpy(slice, record.data(), record.size());
    std::memset(slice + record.size(), ' ', length - record.size());
    written_ = record.size();
  }
  std::size_t written() const { return written_; }

 private:
  [[noreturn]] static void Fail(const Statement& where) {
    throw RuntimeFailure(-1, "", std::string(texts::kEndOfRecord), where);
  }
  InMemoryTarget target_;
  std::size_t written_ = 0;
};

}  // namespace layout_walk

// The statement by a walk over the items of `layout`, into `sink`.
inline void WalkLayout(RecordSink& sink, const Layout& layout, LayoutValues values = {},
                       RememberedFields* remembered = nullptr, Statement where = Statement()) {
  layout_walk::Walker(values, sink, remembered, where).Run(layout);
}

// The same into an in-memory target; returns how many bytes it wrote.
inline std::size_t WalkLayout(InMemoryTarget target, const Layout& layout,
                              LayoutValues values = {}, Statement where = Statement()) {
  layout_walk::InMemory sink(target);
  WalkLayout(sink, layout, values, nullptr, where);
  return sink.written();
}

}  // namespace kestravoln

#endif  // KESTRAVOLN_LAYOUT_LAYOUT_WALK_H_
