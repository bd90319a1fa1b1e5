// Placement records: the stored form.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Vls/lib/record/imagepos.h"

// Pins the stored form of a placement byte by byte, then reads it back, and checks that a refused
// record changes nothing in the target.
static_assert(QV_IMAGEPOS_STORED_SIZE == 232);

TEST(ImagePosStored, FieldsLandAtTheirOffsetsLittleEndian) {
  Qv_ImagePos pos;
  pos.x = 0x01020304;
  pos.y = -2;
  pos.image_height = 7;
  pos.matrix[0] = 1.0;
  pos.inverse[8] = -2.5;
  pos.bbox[3] = 0x11223344;
  pos.corners[7] = 99;
  pos.flags = QV_IMAGEPOS_PROJECTIVE;
  // The 8 spare bytes and the 0xEE fill make an overrun, or a byte the writer skips, show up.
  std::vector<UBYTE> bytes(QV_IMAGEPOS_STORED_SIZE + 8, 0xEE);
  Qv_WriteImagePos(&pos, bytes.data());
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[3], 0x01);
  // -2 is 0xFFFFFFFE, so the low byte 0xFE comes first.
  EXPECT_EQ(bytes[4], 0xFE);
  EXPECT_EQ(bytes[7], 0xFF);
  EXPECT_EQ(bytes[20], 7);
  // 1.0 = 0x3FF0000000000000 at offset 24; -2.5 = 0xC004000000000000 at 96 + 64.
  EXPECT_EQ(bytes[24 + 7], 0x3F);
  EXPECT_EQ(bytes[24 + 6], 0xF0);
  EXPECT_EQ(bytes[160 + 7], 0xC0);
  EXPECT_EQ(bytes[160 + 6], 0x04);
  // bbox starts at 96 + 72 = 168, which puts bbox[3] at 168 + 12 = 180.
  EXPECT_EQ(bytes[180], 0x44);
  EXPECT_EQ(bytes[183], 0x11);
  EXPECT_EQ(bytes[212], 99);
  // First byte after the corners (184 + 32); it must be written as zero, not left at 0xEE.
  EXPECT_EQ(bytes[216], 0);
  EXPECT_EQ(bytes[228], 1);
  EXPECT_EQ(bytes[231], 0);
  EXPECT_EQ(bytes[232], 0xEE) << "writes exactly 232 bytes";

  Qv_ImagePos back;
  ASSERT_TRUE(Qv_ReadImagePos(bytes.data(), QV_IMAGEPOS_STORED_SIZE, &back));
  EXPECT_EQ(0, std::memcmp(&back, &pos, sizeof pos));
}

TEST(ImagePosStored, ShortOrDamagedRecordsAreRefused) {
  Qv_ImagePos pos, target;
  target.x = 5;
  std::vector<UBYTE> bytes(QV_IMAGEPOS_STORED_SIZE);
  Qv_WriteImagePos(&pos, bytes.data());
  EXPECT_FALSE(Qv_ReadImagePos(bytes.data(), QV_IMAGEPOS_STORED_SIZE - 1, &target));
  // The length is right this time, so only the NaN can cause the refusal.
  bytes[96 + 7] = 0x7F;  // inverse[0] exponent all ones: NaN
  bytes[96 + 6] = 0xF8;
  EXPECT_FALSE(Qv_ReadImagePos(bytes.data(), bytes.size(), &target));
  EXPECT_EQ(target.x, 5) << "a refused record leaves the target untouched";
}
