#include "streams/byte_input.h"

#include <cstring>

namespace kestravoln {

ByteInput::ByteInput(std::string_view bytes)
    : next_(bytes.data()), end_(bytes.data() + bytes.size()), ended_(true) {}

ByteInput::ByteInput(FillFunction fill, void* context, std::size_t block_size)
    : fill_(fill),
      context_(context),
      block_(new char[block_size]),
      block_size_(block_size) {}

bool ByteInput::Refill() {
  if (ended_) return false;
  const std::ptrdiff_t got = fill_(context_, block_.get(), block_size_);
  if (got <= 0) {
    ended_ = true;
    next_ = end_ = nullptr;
    return false;
  }
  next_ = block_.get();
  end_ = next_ + got;
  return true;
}

bool ByteInput::SkipPastLineFeed() {
  for (;;) {
    if (next_ == end_ && !Refill()) return false;
    const void* lf = std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_));
    if (lf != nullptr) {
      next_ = static_cast<const char*>(lf) + 1;
      ++line_feeds_;
      return true;
    }
    next_ = end_;
  }
}

}  // namespace kestravoln
