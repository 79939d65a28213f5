#include "streams/byte_input.h"

#include <cstring>

namespace kestravoln {

ByteInput::ByteInput(std::string_view bytes)
    : block_(new char[bytes.size() + 1]), block_size_(bytes.size()), ended_(true) {
  if (!bytes.empty()) std::memcpy(block_.get(), bytes.data(), bytes.size());
  next_ = block_.get();
  end_ = next_ + bytes.size();
  block_[bytes.size()] = kStop;
}

namespace {

// What Ahead() stands before until the first block is read.
constexpr char kStopAlone = ByteInput::kStop;

}  // namespace

ByteInput::ByteInput(FillFunction fill, void* context, std::size_t block_size)
    : fill_(fill), context_(context), block_size_(block_size) {
  next_ = end_ = &kStopAlone;
}

bool ByteInput::Refill() {
  if (ended_) return false;
  if (block_ == nullptr) block_.reset(new char[block_size_ + 1]);
  const std::ptrdiff_t got = fill_(context_, block_.get(), block_size_);
  next_ = block_.get();
  if (got <= 0) {
    ended_ = true;
    end_ = next_;
    block_[0] = kStop;
    return false;
  }
  end_ = next_ + got;
  block_[static_cast<std::size_t>(got)] = kStop;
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
