/*
 * Reports a malformed layout string as an exception, and turns parsed items back into readable
 * text by a recursive walk over their flat list.
 */
#include "layout/layout_items.h"

#include <stdexcept>
#include <string>

namespace kestravoln {

void LayoutMalformed(const char* what, std::string_view layout) {
  // The message takes a copy of the layout's bytes, so it stays valid after the viewed string is
  // gone.
  throw std::invalid_argument("layout string: " + std::string(what) + " in " +
                              std::string(layout));
}

namespace {

// Describes `count` items from `at`; returns the index after them.
std::size_t Describe(const LayoutItems& items, std::size_t at, std::size_t count,
                     std::string* out) {
  const std::size_t end = at + count;
  while (at < end) {
    const LayoutItem& item = items.items[at++];
    // A text ends with its quote mark, so a trailing '(' can only be a group just opened.
    if (!out->empty() && out->back() != '(') out->push_back(' ');
    switch (item.kind) {
      case LayoutItem::kText:
        out->append(1, '\'').append(items.TextOf(item)).append(1, '\'');
        break;
      case LayoutItem::kBlanks:
        out->append("X").append(std::to_string(item.count));
        break;
      case LayoutItem::kBreak:
        *out += "/";
        break;
      case LayoutItem::kHold:
        *out += "$";
        break;
      case LayoutItem::kInteger:
        out->append("I").append(std::to_string(item.count));
        break;
      case LayoutItem::kFixed:
        out->append("F").append(std::to_string(item.count));
        out->append(".").append(std::to_string(item.digits));
        break;
      case LayoutItem::kTextField:
        *out += "A";
        break;
      case LayoutItem::kGroup:
        out->append(std::to_string(item.count)).append("(");
        // Resuming after the group's own items keeps them from being described twice: "2(i5,a)" at
        // 0 has length 2, gives "2(I5 A)" and goes on at 3.
        at = Describe(items, at, item.length, out);
        *out += ")";
        break;
    }
  }
  return at;
}

}  // namespace

std::string DescribeItems(const LayoutItems& items) {
  std::string out;
  Describe(items, 0, items.count, &out);
  return out;
}

}  // namespace kestravoln
