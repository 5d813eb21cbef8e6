// Linked buffers, cursors and the unbuffered file helpers.
#include <cstring>
#include <string>

#include "FileIo.h"
#include "LinkedBuffer.h"
#include "TestSupport.h"

namespace dth {
namespace {

// Checks linked buffers from the bottom up: cursor operations over a small hand-built chain first,
// then the file helpers that move whole files into and out of chains or single blocks. The cursor
// tests open a record at an offset, move, peek or write through it, and compare raw pointers into
// the nodes, which pins down exact positions and shows whether a view was copied. In the chain
// from TwoNodes each byte equals its own offset, so an offset can be read straight from the data.
// Tests free what they allocate, because the base fixture checks for leaks.
class BufferTest : public WithAllocator {
 protected:
  // A chain of an 8-byte and a 100-byte node holding the bytes 0..107.
  KVN_LINKED_BUFFER* TwoNodes() {
    // Splitting at 8 lets a few bytes cross the border: offset 7 ends the first node and offset 8
    // starts the second.
    KVN_LINKED_BUFFER* a = AllocLinkedBuffer(8);
    KVN_LINKED_BUFFER* b = AllocLinkedBuffer(100);
    for (uint32_t i = 0; i < 8; ++i) a->Data[i] = static_cast<uint8_t>(i);
    for (uint32_t i = 0; i < 100; ++i) b->Data[i] = static_cast<uint8_t>(8 + i);
    a->Next = b;
    return a;
  }
  KVN_BUFFER_CURSOR Cursor() {
    KVN_BUFFER_CURSOR c{};
    // Size must be filled in before the open call, which rejects a record that is too short.
    c.Size = sizeof c;
    return c;
  }
};

TEST_F(BufferTest, LocatesOffsetsAcrossNodes) {
  KVN_LINKED_BUFFER* chain = TwoNodes();
  struct Case {
    uint32_t offset;
    bool ok;
    KVN_LINKED_BUFFER* node;
    uint32_t inNode;
  };
  // Offset 107 is the last byte (107 - 8 = 99). Offset 108 is one past the end and still opens;
  // 109 does not.
  const Case cases[] = {{0, true, chain, 0},          {7, true, chain, 7},           {8, true, chain->Next, 0},
                        {107, true, chain->Next, 99}, {108, true, chain->Next, 100}, {109, false, nullptr, 0}};
  for (const Case& k : cases) {
    KVN_BUFFER_CURSOR c = Cursor();
    // Cleared so that an error left by an earlier case cannot satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(OpenBufferCursor(&c, chain, k.offset), k.ok ? 1u : 0u) << k.offset;
    if (k.ok) {
      EXPECT_EQ(c.Current, k.node) << k.offset;
      EXPECT_EQ(c.Position, k.node->Data + k.inNode) << k.offset;
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SCOPE_NOT_FOUND));
      EXPECT_EQ(c.Position, nullptr);
    }
    // The tail is set even when the offset was not found, so this check stands outside the branch.
    EXPECT_EQ(c.Last, chain->Next);
    CloseBufferCursor(&c);
  }
  FreeLinkedBuffer(chain);
}

TEST_F(BufferTest, ShortCursorRecordGetsItsSizeBack) {
  KVN_BUFFER_CURSOR c{};
  // One byte short. The error comes back as the return value here, not through GetLastError.
  c.Size = 27;
  EXPECT_EQ(OpenBufferCursor(&c, nullptr, 0), static_cast<uint32_t>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(c.Size, 28u);
}

TEST_F(BufferTest, PeekCopiesSpanningViewsAndReusesTheTemporaryBuffer) {
  KVN_LINKED_BUFFER* chain = TwoNodes();
  KVN_BUFFER_CURSOR c = Cursor();
  ASSERT_EQ(OpenBufferCursor(&c, chain, 4), 1u);
  // Offset 4 leaves 4 bytes in the first node, so the view needs 92 more from the second and must
  // be a copy.
  auto* view = static_cast<uint8_t*>(PeekBufferCursor(&c, 96));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view, c.Temp);
  EXPECT_EQ(c.TempSize, 1024u);
  for (uint32_t i = 0; i < 96; ++i) ASSERT_EQ(view[i], 4 + i);
  uint8_t* temp = c.Temp;
  ASSERT_EQ(SeekBufferCursor(&c, 6), 1u);  // a seek drops the temporary buffer
  EXPECT_EQ(c.Temp, nullptr);
  view = static_cast<uint8_t*>(PeekBufferCursor(&c, 96));
  temp = c.Temp;
  // Unlike a seek, an advance of 0 keeps the temporary buffer. From offset 6, 50 bytes still span
  // both nodes.
  ASSERT_EQ(AdvanceBufferCursor(&c, 0), 1u);
  view = static_cast<uint8_t*>(PeekBufferCursor(&c, 50));
  EXPECT_EQ(view, temp);  // reused, no new block
  EXPECT_EQ(view[0], 6);
  // Inside one node the view is the position itself.
  ASSERT_EQ(SeekBufferCursor(&c, 10), 1u);
  EXPECT_EQ(PeekBufferCursor(&c, 20), chain->Next->Data + 2);
  // From offset 10 the chain holds 98 more bytes, so 99 is one too many.
  EXPECT_EQ(PeekBufferCursor(&c, 99), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SCOPE_NOT_FOUND));
  CloseBufferCursor(&c);
  EXPECT_EQ(c.Temp, nullptr);
  FreeLinkedBuffer(chain);
}

TEST_F(BufferTest, AdvanceAndWriteWalkAcrossNodes) {
  KVN_LINKED_BUFFER* chain = TwoNodes();
  KVN_BUFFER_CURSOR c = Cursor();
  ASSERT_EQ(OpenBufferCursor(&c, chain, 5), 1u);
  // 5 + 3 lands exactly on the border; the position becomes the start of the next node, not the
  // end of the first.
  ASSERT_EQ(AdvanceBufferCursor(&c, 3), 1u);
  EXPECT_EQ(c.Position, chain->Next->Data);
  ASSERT_EQ(SeekBufferCursor(&c, 6), 1u);
  const uint8_t bytes[4] = {0xA0, 0xA1, 0xA2, 0xA3};
  ASSERT_EQ(WriteBufferCursor(&c, 4, bytes), 1u);
  EXPECT_EQ(c.Position, chain->Data + 6);  // writing does not move
  EXPECT_EQ(chain->Data[7], 0xA1);
  EXPECT_EQ(chain->Next->Data[0], 0xA2);
  EXPECT_EQ(chain->Next->Data[1], 0xA3);
  // The chain never grows: what fits is written, the rest fails with 318.
  ASSERT_EQ(SeekBufferCursor(&c, 106), 1u);
  EXPECT_EQ(WriteBufferCursor(&c, 4, bytes), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SCOPE_NOT_FOUND));
  EXPECT_EQ(chain->Next->Data[98], 0xA0);
  EXPECT_EQ(chain->Next->Data[99], 0xA1);
  // The failed write left the cursor at 106, and 106 + 3 passes the end at 108. This failure also
  // takes the position away, which the next call depends on.
  EXPECT_EQ(AdvanceBufferCursor(&c, 3), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SCOPE_NOT_FOUND));
  // With no position the cursor refuses to move.
  EXPECT_EQ(AdvanceBufferCursor(&c, 1), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  CloseBufferCursor(&c);
  FreeLinkedBuffer(chain);
}

TEST_F(BufferTest, LengthFlattenAndAppend) {
  KVN_LINKED_BUFFER* chain = TwoNodes();
  KVN_BUFFER_CURSOR c = Cursor();
  ASSERT_EQ(OpenBufferCursor(&c, chain, 0), 1u);
  KVN_LINKED_BUFFER* tail = AllocLinkedBuffer(3);
  std::memcpy(tail->Data, "xyz", 3);
  // The new node is linked behind the cursor's Last, which moves to it while the position stays.
  AppendLinkedBuffer(&c, tail);
  EXPECT_EQ(c.Last, tail);
  EXPECT_EQ(c.Position, chain->Data);
  uint32_t nodes = 0;
  EXPECT_EQ(GetLinkedBufferLength(chain, &nodes), 111u);
  EXPECT_EQ(nodes, 3u);
  auto* flat = static_cast<uint8_t*>(FlattenLinkedBuffer(chain));
  ASSERT_NE(flat, nullptr);
  for (uint32_t i = 0; i < 108; ++i) ASSERT_EQ(flat[i], i);
  EXPECT_EQ(std::memcmp(flat + 108, "xyz", 3), 0);
  MemFree(flat);
  CloseBufferCursor(&c);
  FreeLinkedBuffer(chain);
}

TEST_F(BufferTest, NodeWithForeignHeadFreesOnlyItsData) {
  // The head lives on the stack, so freeing the node itself would give the allocator an address it
  // did not hand out.
  KVN_LINKED_BUFFER head{};
  head.Length = 10;
  head.Data = static_cast<uint8_t*>(MemAlloc(10));
  FreeLinkedBuffer(&head);  // the fixture's leak check proves the data block came back
}

TEST_F(BufferTest, FilesRoundTripThroughChains) {
  ScratchFolder dir(L"buffer");
  // The sizes surround the 1 MiB node size of the reader; the largest gives three full nodes and
  // one of 5 bytes.
  for (uint32_t size : {0u, 300u, 1000u, 0x100000u - 1, 0x100000u, 0x100000u + 1, 3 * 0x100000u + 5}) {
    KVN_LINKED_BUFFER* chain = AllocLinkedBuffer(size);
    // i * 31 alone repeats after 256 bytes; the i >> 12 term makes neighbouring 4 KiB pages
    // differ, so misplaced pages are noticed.
    for (uint32_t i = 0; i < size; ++i) chain->Data[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
    // Written into a folder that does not exist yet; exactly size bytes although whole sectors went out.
    const std::wstring path = dir.path() + L"sub\\deeper\\f" + std::to_wstring(size) + L".bin";
    ASSERT_EQ(WriteChainToFile(path, chain, size), 0u) << size;
    const std::string onDisk = ReadWholeFile(path);
    ASSERT_EQ(onDisk.size(), size);
    EXPECT_EQ(std::memcmp(onDisk.data(), chain->Data, size), 0) << size;

    KVN_LINKED_BUFFER* back = nullptr;
    ASSERT_EQ(ReadFileToChain(path, &back), 0u) << size;
    uint32_t nodes = 0;
    EXPECT_EQ(GetLinkedBufferLength(back, &nodes), size);
    // Rounds up: 0x100001 bytes need 2 nodes. An empty file still yields one node, where the
    // formula would give 0.
    EXPECT_EQ(nodes, size == 0 ? 1u : (size + 0xFFFFF) / 0x100000);
    auto* flat = static_cast<uint8_t*>(FlattenLinkedBuffer(back));
    EXPECT_EQ(std::memcmp(flat, chain->Data, size), 0);
    MemFree(flat);
    FreeLinkedBuffer(back);

    uint8_t* block = nullptr;
    uint32_t blockSize = 0;
    ASSERT_EQ(ReadFileToBlock(path, &block, &blockSize), 0u);
    EXPECT_EQ(blockSize, size);
    EXPECT_EQ(std::memcmp(block, chain->Data, size), 0);
    MemFree(block);
    FreeLinkedBuffer(chain);
  }
}

TEST_F(BufferTest, WritingMoreThanTheChainHoldsFails) {
  ScratchFolder dir(L"buffer_short");
  KVN_LINKED_BUFFER* chain = AllocLinkedBuffer(10);
  // The chain is one byte short of the requested size, and no partial file may stay behind.
  EXPECT_EQ(WriteChainToFile(dir.path() + L"x.bin", chain, 11), static_cast<DWORD>(ERROR_SCOPE_NOT_FOUND));
  EXPECT_FALSE(FileExists(dir.path() + L"x.bin"));
  FreeLinkedBuffer(chain);
}

TEST_F(BufferTest, ReadOfMissingFileReportsTheSystemError) {
  KVN_LINKED_BUFFER* chain = nullptr;
  EXPECT_EQ(ReadFileToChain(L"C:\\no\\such\\file.bin", &chain), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(chain, nullptr);
}

}  // namespace
}  // namespace dth
