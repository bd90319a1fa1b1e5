/*
 * Checks the plain allocation calls and a growing byte buffer. Writes to the buffer land at its
 * position, move the position on and extend the length only when they pass the old end. The
 * buffer's flags fix the byte order of multi-byte words, and a write returns 1 on success and 0 on
 * failure.
 */
#include "Qv/DynamicMemory.h"
#include "Qv/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Takes only the bytes written so far; spare capacity past length is left out.
std::vector<UBYTE> Bytes(const Qv_DynamicMemory *buffer) {
  return std::vector<UBYTE>(buffer->data, buffer->data + buffer->length);
}

}  // namespace

TEST(Memory, BlocksAndClearedBlocks) {
  auto *plain = static_cast<UBYTE *>(Qv_AllocMem(100));
  ASSERT_NE(plain, nullptr);
  std::memset(plain, 0xAB, 100);
  Qv_FreeMem(plain);

  // Quick blocks have their own release call, so the two pairs must not be mixed.
  auto *quick = static_cast<UBYTE *>(Qv_AllocMemQuick(10));
  ASSERT_NE(quick, nullptr);
  Qv_FreeMemQuick(quick);

  auto *cleared = static_cast<UBYTE *>(Qv_AllocMemClear(64));
  ASSERT_NE(cleared, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(cleared[i], 0) << i;
  Qv_FreeMem(cleared);

  auto *array = static_cast<ULONG *>(Qv_Calloc(16, sizeof(ULONG)));
  ASSERT_NE(array, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(array[i], 0u) << i;
  Qv_FreeMem(array);

  // Freeing null must be harmless.
  Qv_FreeMem(nullptr);
}

TEST(Memory, CallocRefusesAnOverflowingProduct) {
  // The product wraps round to 2, so an unchecked version would return a tiny block for a huge
  // request.
  EXPECT_EQ(Qv_Calloc(SIZE_MAX / 2 + 2, 2), nullptr);
}

TEST(DynamicMemory, WordsInTheBuffersByteOrder) {
  struct Case {
    ULONG flags;
    std::vector<UBYTE> expected;  // ULONG 0x11223344, UWORD 0x5566 (of 0xAA5566), UBYTE 0x77 (of 0x1277)
  } cases[] = {
      {1, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
      {0, {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x77}},
      {3, {0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x77}},  // only 1 is big-endian
      {5, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},  // flags keep the low two bits: 5 & 3 = 1
  };
  for (const Case &c : cases) {
    Qv_DynamicMemory *buffer = Qv_InitDynamicMemoryA(c.flags, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->flags, c.flags & 3);
    EXPECT_EQ(Qv_WriteDynamicMemoryULONG(buffer, 0x11223344u), 1u);
    // Only the low 16 bits are written, so the 0xAA is dropped; the byte write below likewise
    // keeps 0x77 of 0x1277.
    EXPECT_EQ(Qv_WriteDynamicMemoryUWORD(buffer, 0xAA5566u), 1u);
    EXPECT_EQ(Qv_WriteDynamicMemoryUBYTE(buffer, 0x1277u), 1u);
    EXPECT_EQ(Bytes(buffer), c.expected) << "flags " << c.flags;
    EXPECT_EQ(buffer->position, 7u);
    Qv_CleanupDynamicMemory(buffer);
  }
}

TEST(DynamicMemory, AppendsInWriteOrder) {
  Qv_DynamicMemory *buffer = Qv_InitDynamicMemory(0);
  ASSERT_NE(buffer, nullptr);
  // A new buffer has no block until the first write.
  EXPECT_EQ(buffer->data, nullptr);
  EXPECT_EQ(buffer->length, 0u);

  EXPECT_EQ(Qv_WriteDynamicMemory(buffer, "", 0), 1u);
  EXPECT_NE(buffer->data, nullptr);  // a block, even for no bytes
  EXPECT_EQ(buffer->length, 0u);

  EXPECT_EQ(Qv_WriteDynamicMemory(buffer, "abc", 3), 1u);
  EXPECT_EQ(Qv_WriteDynamicMemory(buffer, "defgh", 5), 1u);
  EXPECT_EQ(Qv_WriteDynamicMemory(buffer, "ij", 2), 1u);
  EXPECT_EQ(buffer->length, 10u);
  EXPECT_EQ(buffer->position, 10u);
  EXPECT_GE(buffer->capacity, buffer->length);
  EXPECT_EQ(std::memcmp(buffer->data, "abcdefghij", 10), 0);
  Qv_CleanupDynamicMemory(buffer);
}

TEST(DynamicMemory, ManySmallWritesKeepEveryByte) {
  Qv_DynamicMemory *buffer = Qv_InitDynamicMemoryA(1, nullptr);
  ASSERT_NE(buffer, nullptr);
  const ULONG count = 100000;
  // The counter passes 65535, so 65536 is stored as 0. The check below narrows its own counter the
  // same way.
  for (ULONG i = 0; i < count; ++i) ASSERT_EQ(Qv_WriteDynamicMemoryUWORD(buffer, i), 1u);
  ASSERT_EQ(buffer->length, 2u * count);
  bool same = true;
  for (ULONG i = 0; i < count; ++i) {
    // Flag 1 puts the high byte first, so the word is rebuilt in that order.
    UWORD word = static_cast<UWORD>((buffer->data[2 * i] << 8) | buffer->data[2 * i + 1]);
    same = same && word == static_cast<UWORD>(i);
  }
  EXPECT_TRUE(same);
  Qv_CleanupDynamicMemory(buffer);
}

TEST(DynamicMemory, PositionMovedBackRewritesEarlierBytes) {
  Qv_DynamicMemory *buffer = Qv_InitDynamicMemoryA(1, nullptr);
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(Qv_WriteDynamicMemoryULONG(buffer, 0), 1u);  // a length filled in later
  ASSERT_EQ(Qv_WriteDynamicMemory(buffer, "payload", 7), 1u);
  // The four bytes at the front are replaced, not inserted: the length stays 4 + 7 = 11 and the
  // position ends at 4.
  buffer->position = 0;
  ASSERT_EQ(Qv_WriteDynamicMemoryULONG(buffer, 7), 1u);
  EXPECT_EQ(buffer->length, 11u);
  EXPECT_EQ(buffer->position, 4u);
  EXPECT_EQ(Bytes(buffer), (std::vector<UBYTE>{0, 0, 0, 7, 'p', 'a', 'y', 'l', 'o', 'a', 'd'}));

  // Past the end: the gap is filled with zeros.
  buffer->position = 13;
  ASSERT_EQ(Qv_WriteDynamicMemoryUBYTE(buffer, 0xEE), 1u);
  EXPECT_EQ(buffer->length, 14u);
  EXPECT_EQ(buffer->data[11], 0);
  EXPECT_EQ(buffer->data[12], 0);
  EXPECT_EQ(buffer->data[13], 0xEE);
  Qv_CleanupDynamicMemory(buffer);
}

TEST(DynamicMemory, OverflowingSizesFailAndLeaveTheBuffer) {
  Qv_DynamicMemory *buffer = Qv_InitDynamicMemoryA(0, nullptr);
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(Qv_WriteDynamicMemory(buffer, "abc", 3), 1u);
  UBYTE *data = buffer->data;
  // Position 3 plus SIZE_MAX - 1 wraps to 1, which would seem to fit in the present block if the
  // sum went unchecked.
  EXPECT_EQ(Qv_WriteDynamicMemory(buffer, "x", SIZE_MAX - 1), 0u);
  buffer->position = SIZE_MAX - 1;
  EXPECT_EQ(Qv_WriteDynamicMemoryULONG(buffer, 1), 0u);
  // The test moved the position itself, so it puts it back; the failed writes must have left
  // block, length and bytes as they were.
  buffer->position = 3;
  EXPECT_EQ(buffer->data, data);
  EXPECT_EQ(buffer->length, 3u);
  EXPECT_EQ(std::memcmp(buffer->data, "abc", 3), 0);

  EXPECT_EQ(Qv_WriteDynamicMemory(nullptr, "x", 1), 0u);
  // A null source with a size above zero is refused as well.
  EXPECT_EQ(Qv_WriteDynamicMemory(buffer, nullptr, 1), 0u);
  EXPECT_EQ(Qv_WriteDynamicMemoryULONG(nullptr, 1), 0u);
  Qv_CleanupDynamicMemory(buffer);
  Qv_CleanupDynamicMemory(nullptr);
}
