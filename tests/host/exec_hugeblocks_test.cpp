// Large zeroed blocks in huge pages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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

// The huge pages the kernel gave the mapping that holds `block`, in KiB,
// from /proc/self/smaps; -1 when no mapping holds it.
long AnonHugeKiB(const void *block) {
  const auto address = reinterpret_cast<uintptr_t>(block);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    uintptr_t start = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> start >> dash >> end && dash == '-') inside = start <= address && address < end;
    else if (inside && line.rfind("AnonHugePages:", 0) == 0) return std::stol(line.substr(14));
  }
  return -1;
}

// However the system's transparent huge pages are set, a small-page block
// written whole is in 4 KiB pages: a window that writes a few rows of it
// has only those zeroed.
TEST(SmallPageBlocks, AreZeroedWritableAndNeverInHugePages) {
  constexpr size_t kBytes = size_t(8) << 20;
  auto *block = static_cast<unsigned char *>(Qv_MapSmallPageBlock(kBytes));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[0], 0);
  EXPECT_EQ(block[kBytes - 1], 0);
  std::memset(block, 0x5A, kBytes);
  EXPECT_EQ(block[kBytes - 1], 0x5A);
  EXPECT_EQ(AnonHugeKiB(block), 0);
  Qv_UnmapHugeBlock(block, kBytes);
  EXPECT_EQ(Qv_MapSmallPageBlock(0), nullptr);
}

}  // namespace
