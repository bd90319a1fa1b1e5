// Stream primitives: the byte order of words in both directions.
#include <gtest/gtest.h>

#include <cstdio>

#include "qvio/qvio.h"

namespace {

// Reads and writes 16-bit and 32-bit words on a temporary file with the header's big_endian flag
// set and then clear, comparing values one way and raw bytes the other. One file and one header
// serve throughout, so each step depends on the seek before it.
TEST(Streams, WordsFollowTheHeadersByteOrder) {
  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  QVIO_Header header{};
  header.stream = f;
  const UBYTE bytes[4] = {0x12, 0x34, 0x56, 0x78};
  ASSERT_EQ(QVIO_WriteData(bytes, 1, 4, &header), 4u);
  for (ULONG order : {1u, 0u}) {
    header.big_endian = order;
    // C also demands a positioning call when a stream turns from writing to reading.
    ASSERT_EQ(QVIO_Seek(&header, 0, 0), 0);
    ULONG value = 0;
    ASSERT_EQ(QVIO_ReadULONG(&value, &header), 1u);
    EXPECT_EQ(value, order ? 0x12345678u : 0x78563412u);
    ASSERT_EQ(QVIO_Seek(&header, 0, 0), 0);
    UWORD word = 0;
    ASSERT_EQ(QVIO_ReadUWORD(&word, &header), 1u);
    EXPECT_EQ(word, order ? 0x1234 : 0x3412);
  }
  for (ULONG order : {1u, 0u}) {
    header.big_endian = order;
    ASSERT_EQ(QVIO_Seek(&header, 0, 0), 0);
    ASSERT_EQ(QVIO_WriteUWORD(0x1234, &header), 1u);
    ASSERT_EQ(QVIO_WriteULONG(0xA1B2C3D4u, &header), 1u);
    // Only the low eight bits are stored, so 0x1FF ends up as 0xFF.
    ASSERT_EQ(QVIO_WriteUBYTE(0x1FF, &header), 1u);
    ASSERT_EQ(QVIO_Seek(&header, 0, 0), 0);
    UBYTE got[7];
    ASSERT_EQ(QVIO_ReadData(got, 1, 7, &header), 7u);
    const UBYTE big[7] = {0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 0xFF};
    const UBYTE little[7] = {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1, 0xFF};
    EXPECT_EQ(std::memcmp(got, order ? big : little, 7), 0) << order;
  }
  // At the end: 0, and the value is left as it was.
  ASSERT_EQ(QVIO_Seek(&header, -1, 2), 0);
  // One of the file's seven bytes remains, too few for a ULONG.
  ULONG value = 0xCAFE;
  EXPECT_EQ(QVIO_ReadULONG(&value, &header), 0u);
  EXPECT_EQ(value, 0xCAFEu);
  EXPECT_NE(QVIO_Seek(&header, 0, 3), 0);
  std::fclose(f);
}

}  // namespace
