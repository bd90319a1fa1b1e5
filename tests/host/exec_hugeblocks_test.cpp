// Large zeroed blocks in huge pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "host/exec/hugeblocks.h"

namespace {

TEST(HugeBlocks, AreZeroedAlignedAndWritableToTheirLastByte) {
  constexpr size_t kHugePage = size_t(2) << 20;
  for (size_t bytes : {size_t(1), size_t(4096), size_t(5) * kHugePage + 17}) {
    auto *block = static_cast<unsigned char *>(Qv_MapHugeBlock(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kHugePage, 0u) << bytes;
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[bytes - 1], 0);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    Qv_UnmapHugeBlock(block, bytes);
  }
  EXPECT_EQ(Qv_MapHugeBlock(0), nullptr);
}

}  // namespace
