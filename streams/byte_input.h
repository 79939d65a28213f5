// A forward-only source of bytes with a read-ahead block: what the free-form
// reader takes the bytes of a data file from, one at a time. Bytes pass
// unchanged; line ends are not translated and no byte marks the end. A line
// ends at an LF, at a CR LF, or at a CR alone (as files saved with CR line
// ends have them); the input counts the line ends taken.
#ifndef KESTRAVOLN_STREAMS_BYTE_INPUT_H_
#define KESTRAVOLN_STREAMS_BYTE_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace kestravoln {

class ByteInput {
 public:
  // What Next() gives once the input has ended, and on every later call.
  static constexpr int kEnd = -1;
  // The byte that stands behind the bytes of Ahead().
  static constexpr char kStop = '\0';

  // Fills `buffer` with up to `capacity` bytes. Returns how many were read;
  // 0 (or less) means end of input, a failing read included.
  using FillFunction = std::ptrdiff_t (*)(void* context, char* buffer,
                                          std::size_t capacity);

  // An input over a copy of bytes in memory.
  explicit ByteInput(std::string_view bytes);
  // An input that reads ahead through `fill` in blocks of `block_size` bytes.
  ByteInput(FillFunction fill, void* context, std::size_t block_size);

  ByteInput(const ByteInput&) = delete;
  ByteInput& operator=(const ByteInput&) = delete;

  // The next byte (0 to 255), or kEnd.
  int Next() {
    if (next_ == end_ && !Refill()) return kEnd;
    const unsigned char byte = static_cast<unsigned char>(*next_++);
    // An LF ends a line, and so does a CR that no LF follows (the end of
    // the input included); the CR of a CR LF leaves it to the LF.
    if (byte <= '\r' && (byte == '\n' || (byte == '\r' && Peek() != '\n'))) ++line_ends_;
    return byte;
  }

  // The byte that Next() gives next, or kEnd, without taking it. It may read
  // the next block, after which Ahead() shows that block.
  int Peek() {
    if (next_ == end_ && !Refill()) return kEnd;
    return static_cast<unsigned char>(*next_);
  }

  // The bytes of the read-ahead block that Next() has not given yet (none
  // once the block is used up, before the next one is read). A reader may
  // look at them and pass over a first part of them with Pass(). The byte
  // behind them may be read too: it is kStop, which a scan of digits,
  // blanks or separators stops at without looking for the end.
  std::string_view Ahead() const {
    return std::string_view(next_, static_cast<std::size_t>(end_ - next_));
  }

  // Passes over the first `count` bytes of Ahead(), which must hold no LF
  // and no CR.
  void Pass(std::size_t count) { next_ += count; }
  // Passes over the first `count` bytes of Ahead(), which end with an LF,
  // the only line end among them.
  void PassLine(std::size_t count) { PassLines(count, 1); }
  // Passes over the first `count` bytes of Ahead(), which hold `lines` line
  // ends, each an LF or a CR LF, the last of them at the end.
  void PassLines(std::size_t count, std::int64_t lines) {
    next_ += count;
    line_ends_ += lines;
  }

  // Reads ahead through `block` (at least block_size + 1 bytes), taken
  // over, when the input has no block yet; else leaves it.
  void UseBlock(std::unique_ptr<char[]>& block) {
    if (block_ == nullptr) block_ = std::move(block);
  }
  // Gives up the read-ahead block (null when there is none) for another
  // input or an output to take, once the input is done with: it takes
  // nothing more.
  std::unique_ptr<char[]> ReleaseBlock();

  // Passes over the bytes up to and including the next line end (an LF, a
  // CR LF or a CR alone). Returns false when the input ended before one
  // (everything up to the end is then passed).
  bool SkipPastLineEnd();

  // How many line ends have been taken so far; the byte that Next() gives
  // next stands on line line_ends() + 1.
  std::int64_t line_ends() const { return line_ends_; }

  // The first bytes of the input (up to kBeginningSize of them, fewer when
  // it is shorter), as they were before anything was taken: what a loader
  // looks at to tell what kind of file it has when the first record cannot
  // be read. Empty until the first block has been read.
  static constexpr std::size_t kBeginningSize = 64;
  std::string_view Beginning() const {
    return std::string_view(beginning_, beginning_size_);
  }

 private:
  // Reads the next block; false at the end of input.
  bool Refill();

  FillFunction fill_ = nullptr;
  void* context_ = nullptr;
  // The read-ahead block and one byte for kStop behind what it holds, left
  // uninitialized: only the part that reads fill is ever touched. Given at
  // the first read.
  std::unique_ptr<char[]> block_;
  std::size_t block_size_ = 0;
  const char* next_ = nullptr;
  const char* end_ = nullptr;  // where kStop stands
  bool ended_ = false;
  std::int64_t line_ends_ = 0;
  char beginning_[kBeginningSize];
  std::size_t beginning_size_ = 0;  // 0 until the first block has been read
};

}  // namespace kestravoln

#endif  // KESTRAVOLN_STREAMS_BYTE_INPUT_H_
