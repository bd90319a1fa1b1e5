// Planes: strides, alignment, row counts and the size checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "Vls/lib/record/imageplanes.h"

namespace {

struct StrideCase {
  ULONG width, depth, stride;
};

TEST(ImagePlanes, StrideIsChannelWidthRoundedTo64) {
  const StrideCase cases[] = {
      {64, 8, 64},  {65, 8, 128}, {1, 8, 64},    {16, 32, 64}, {17, 32, 128},
      {16, 96, 64}, {21, 24, 64}, {22, 24, 128}, {0, 8, 0},    {10, 16, 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(Qv_ImageDataStride(c.width, c.depth), c.stride)
        << "width " << c.width << " depth " << c.depth;
  }
}

// Small planes come from the heap, a photograph's (4 MiB and more) from a
// mapping of its own: both the same to their users, and both freed alike.
TEST(ImagePlanes, RowsAreAlignedAndOneStrideApart) {
  struct Size {
    ULONG width, rows;
  };
  for (const Size size : {Size{100, 7}, Size{2100, 2100}}) {
    for (ULONG depth : {8u, 24u, 32u, 96u}) {
      const ULONG width = size.width, rows = size.rows;
      auto **plane = static_cast<UBYTE **>(Qv_AllocImageData(width, rows, depth));
      ASSERT_NE(plane, nullptr);
      const ULONG bpp = depth == 8 ? 1 : depth == 24 ? 3 : 4;
      const uintptr_t stride = (width * bpp + 63) / 64 * 64;
      // Row 0 is the first 64-byte boundary after the row pointers.
      const uintptr_t after_ptrs = reinterpret_cast<uintptr_t>(plane) + (rows + 1) * sizeof(void *);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(plane[0]) % 64, 0u);
      EXPECT_GE(reinterpret_cast<uintptr_t>(plane[0]), after_ptrs);
      EXPECT_LT(reinterpret_cast<uintptr_t>(plane[0]) - after_ptrs, 64u);
      for (ULONG y = 0; y < rows; ++y) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(plane[y]),
                  reinterpret_cast<uintptr_t>(plane[0]) + y * stride);
        // Zeroed, and every byte of the stride is writable.
        ASSERT_TRUE(std::all_of(plane[y], plane[y] + stride, [](UBYTE v) { return v == 0; })) << y;
        plane[y][stride - 1] = 1;
      }
      EXPECT_EQ(Qv_ImageDataRows(plane), rows);
      Qv_FreeImageData(plane);
    }
  }
}

// A shared plane, heap or mapped, stays whole until its last holder lets
// it go (a plane freed under a holder is caught by the address checker).
TEST(ImagePlanes, ASharedPlaneGoesWithItsLastHolder) {
  for (const ULONG side : {100u, 2100u}) {
    SCOPED_TRACE(side);
    auto **plane = static_cast<UBYTE **>(Qv_AllocImageData(side, side, 8));
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(Qv_ShareImageData(plane), plane);
    EXPECT_EQ(Qv_ShareImageData(plane), plane);
    for (int holders_left = 2; holders_left > 0; --holders_left) {
      Qv_FreeImageData(plane);
      plane[side - 1][side - 1] = UBYTE(holders_left);
      EXPECT_EQ(Qv_ImageDataRows(plane), side);
    }
    Qv_FreeImageData(plane);
  }
  EXPECT_EQ(Qv_ShareImageData(nullptr), nullptr);
}

TEST(ImagePlanes, BadRequestsGiveNull) {
  EXPECT_EQ(Qv_AllocImageData(10, 10, 16), nullptr);
  EXPECT_EQ(Qv_AllocImageData(0, 10, 8), nullptr);
  EXPECT_EQ(Qv_AllocImageData(10, 0, 8), nullptr);
  EXPECT_EQ(Qv_AllocImageData(QV_IMAGE_MAX_SIDE + 1, 1, 8), nullptr);
  Qv_FreeImageData(nullptr);
  EXPECT_EQ(Qv_ImageDataRows(nullptr), 0u);
}

TEST(ImagePlanes, SizeCheckWorksIn64Bits) {
  EXPECT_TRUE(Qv_CheckImageSize(1, 1, 24));
  EXPECT_TRUE(Qv_CheckImageSize(8000, 6000, 96));
  // 65536 x 65536 x 4 bytes overflows 32 bits (16 GiB): within the side
  // limit, beyond the plane limit.
  EXPECT_FALSE(Qv_CheckImageSize(65536, 65536, 96));
  EXPECT_TRUE(Qv_CheckImageSize(65536, 65536 / 2 - 8, 96));
  EXPECT_FALSE(Qv_CheckImageSize(0, 10, 8));
  EXPECT_FALSE(Qv_CheckImageSize(10, 0, 8));
  EXPECT_FALSE(Qv_CheckImageSize(QV_IMAGE_MAX_SIDE + 1, 1, 8));
  EXPECT_FALSE(Qv_CheckImageSize(10, 10, 12));
  // A width x height product that wraps to a small 32-bit number.
  EXPECT_FALSE(Qv_CheckImageSize(0x40000, 0x40000, 8));
}

}  // namespace
