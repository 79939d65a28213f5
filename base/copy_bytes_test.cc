#include "base/copy_bytes.h"

#include <string>

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

// Every size up to well past the in-place copies (sixteen bytes at a time
// up to 128), at every offset of a word: the bytes copied and not one byte
// beside them.
TEST(CopyBytes, AsMemcpy) {
  std::string from(400, ' ');
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = static_cast<char>('A' + i % 26);
  for (std::size_t size = 0; size <= 300; size += size < 160 ? 1 : 47) {
    for (std::size_t offset = 0; offset < 8; ++offset) {
      std::string to(400, '#');
      CopyBytes(to.data() + offset, from.data() + 3, size);
      std::string expected(400, '#');
      expected.replace(offset, size, from, 3, size);
      EXPECT_EQ(to, expected) << "size " << size << " offset " << offset;
    }
  }
}

}  // namespace
}  // namespace kestravoln
