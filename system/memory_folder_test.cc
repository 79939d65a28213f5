#include "system/memory_folder.h"

#include <string>

#include "gtest/gtest.h"

namespace kestravoln {
namespace {

std::string ReadAll(MemoryFolder& folder, Handle handle, std::size_t piece = 3) {
  std::string bytes;
  char buffer[16];
  for (std::ptrdiff_t got; (got = folder.Read(handle, buffer, piece)) > 0;) bytes.append(buffer, got);
  return bytes;
}

TEST(MemoryFolder, Basics) {
  MemoryFolder folder;
  // Nothing there: an open that may not create finds nothing.
  EXPECT_EQ(folder.Open("a.txt", Access::kRead, false), kNoHandle);
  EXPECT_FALSE(folder.IdentityOfName("a.txt").known);
  EXPECT_TRUE(folder.files.empty());

  // An open that may create makes the file, empty.
  const Handle a = folder.Open("a.txt", Access::kReadWrite, true);
  ASSERT_EQ(a, MemoryFolder::kFirstHandle);
  EXPECT_EQ(folder.files.at("a.txt"), "");
  EXPECT_EQ(folder.Size(a), 0);
  EXPECT_TRUE(folder.IdentityOfName("a.txt").known);

  // Writes go at the position, which moves on; the file grows with them.
  ASSERT_TRUE(folder.Write(a, "hello", 5));
  ASSERT_TRUE(folder.Write(a, ", world", 7));
  EXPECT_EQ(folder.files.at("a.txt"), "hello, world");
  EXPECT_EQ(folder.Size(a), 12);
  EXPECT_TRUE(folder.Find(a)->written);

  // A second handle of the same file reads from its own position, in pieces.
  const Handle b = folder.Open("a.txt", Access::kRead, false);
  ASSERT_EQ(b, a + 1);
  EXPECT_EQ(ReadAll(folder, b), "hello, world");
  EXPECT_EQ(folder.Read(b, nullptr, 4), 0);  // at the end
  EXPECT_EQ(folder.IdentityOf(a), folder.IdentityOf(b));
  EXPECT_EQ(folder.IdentityOf(a), folder.IdentityOfName("a.txt"));
  EXPECT_FALSE(folder.Find(b)->written);

  // A cut shortens, and never lengthens.
  ASSERT_TRUE(folder.Cut(a, 5));
  EXPECT_EQ(folder.files.at("a.txt"), "hello");
  ASSERT_TRUE(folder.Cut(a, 50));
  EXPECT_EQ(folder.files.at("a.txt"), "hello");
  // A write behind the end after the cut leaves the gap as zero bytes, as
  // a position past the end of a file does.
  ASSERT_TRUE(folder.Write(a, "!", 1));
  EXPECT_EQ(folder.files.at("a.txt"), std::string("hello\0\0\0\0\0\0\0!", 13));

  // Closing frees the lowest handle first, which the next open takes.
  EXPECT_EQ(folder.OpenNames(), (std::vector<std::string>{"a.txt", "a.txt"}));
  ASSERT_TRUE(folder.Close(a));
  EXPECT_FALSE(folder.Close(a));
  EXPECT_EQ(folder.Find(a), nullptr);
  const Handle c = folder.Open("c.txt", Access::kWrite, true);
  EXPECT_EQ(c, a);
  EXPECT_NE(folder.IdentityOf(c), folder.IdentityOf(b));
  EXPECT_TRUE(folder.Close(b));
  EXPECT_TRUE(folder.Close(c));
  EXPECT_TRUE(folder.OpenNames().empty());
  // The files stay.
  EXPECT_EQ(folder.files.size(), 2u);
}

TEST(MemoryFolder, AccessIsKept) {
  MemoryFolder folder;
  folder.files["data.txt"] = "14806,6.30\r\n";
  const Handle read_only = folder.Open("data.txt", Access::kRead, false);
  const Handle write_only = folder.Open("data.txt", Access::kWrite, false);
  char buffer[4];
  EXPECT_FALSE(folder.Write(read_only, "x", 1));
  EXPECT_FALSE(folder.Cut(read_only, 0));
  EXPECT_EQ(folder.Read(write_only, buffer, sizeof buffer), -1);
  EXPECT_EQ(folder.Read(read_only, buffer, sizeof buffer), 4);
  EXPECT_EQ(folder.files.at("data.txt"), "14806,6.30\r\n");
  // Handles that were never given: none of them reaches a file.
  for (const Handle bad : {Handle{0}, Handle{2}, kNoHandle, Handle{99}}) {
    EXPECT_EQ(folder.Read(bad, buffer, sizeof buffer), -1) << bad;
    EXPECT_FALSE(folder.Write(bad, "x", 1)) << bad;
    EXPECT_EQ(folder.Size(bad), -1) << bad;
    EXPECT_FALSE(folder.IdentityOf(bad).known) << bad;
    EXPECT_FALSE(folder.Close(bad)) << bad;
  }
}

TEST(MemoryFolder, FilesPutInTheMapAreTheFolders) {
  MemoryFolder folder;
  folder.files["meibo.txt"] = "14806\r\n";
  const Handle h = folder.Open("meibo.txt", Access::kReadWrite, false);
  ASSERT_NE(h, kNoHandle);
  EXPECT_EQ(ReadAll(folder, h, 16), "14806\r\n");
  // Another writer behind the folder's back: the handle sees the new bytes.
  folder.files["meibo.txt"] += "14807\r\n";
  EXPECT_EQ(ReadAll(folder, h, 16), "14807\r\n");
  EXPECT_EQ(folder.Size(h), 14);
}

}  // namespace
}  // namespace kestravoln
