#include "streams/byte_input.h"

#include <algorithm>
#include <cstring>

namespace kestravoln {

ByteInput::ByteInput(std::string_view bytes)
    : block_(new char[bytes.size() + 1]), block_size_(bytes.size()), ended_(true) {
  if (!bytes.empty()) std::memcpy(block_.get(), bytes.data(), bytes.size());
  next_ = block_.get();
  end_ = next_ + bytes.size();
  block_[bytes.size()] = kStop;
  beginning_size_ = std::min(bytes.size(), kBeginningSize);
  std::memcpy(beginning_, bytes.data(), beginning_size_);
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
  // The first block read holds at least one byte: an empty beginning
  // means none has been read yet.
  if (beginning_size_ == 0) {
    beginning_size_ = std::min(static_cast<std::size_t>(got), kBeginningSize);
    std::memcpy(beginning_, next_, beginning_size_);
  }
  return true;
}

std::unique_ptr<char[]> ByteInput::ReleaseBlock() {
  next_ = end_ = &kStopAlone;
  ended_ = true;
  return std::move(block_);
}

bool ByteInput::SkipPastLineEnd() {
  for (;;) {
    if (next_ == end_ && !Refill()) return false;
    const std::size_t left = static_cast<std::size_t>(end_ - next_);
    const char* const lf = static_cast<const char*>(std::memchr(next_, '\n', left));
    const std::size_t before_lf = lf != nullptr ? static_cast<std::size_t>(lf - next_) : left;
    const char* const cr = static_cast<const char*>(std::memchr(next_, '\r', before_lf));
    if (cr != nullptr) {
      // A CR, alone or the first of a CR LF: one line end either way.
      next_ = cr + 1;
      ++line_ends_;
      if (Peek() == '\n') ++next_;
      return true;
    }
    if (lf != nullptr) {
      next_ = lf + 1;
      ++line_ends_;
      return true;
    }
    next_ = end_;
  }
}

}  // namespace kestravoln
