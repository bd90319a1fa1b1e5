#include "host/exec/cpu.h"

#include <gtest/gtest.h>

TEST(CpuFeatures, MaskFromCpuidWords) {
  constexpr ULONG mmx = 1u << 23, sse = 1u << 25, sse2 = 1u << 26, amd3DNow = 1u << 31;
  struct Case {
    ULONG edx1, maxExtended, edxExtended, mask;
  } cases[] = {
      {mmx | sse | sse2, 0x80000008u, 0, 7},  // a processor without 3DNow!
      {mmx | sse | sse2, 0x80000008u, amd3DNow, 15},
      {mmx, 0x80000001u, amd3DNow, QvCPU_MMX | QvCPU_3DNow},
      {sse2, 0x80000000u, amd3DNow, QvCPU_SSE2},  // no extended feature leaf: its word is ignored
      {mmx | sse, 0x00000005u, amd3DNow, QvCPU_MMX | QvCPU_SSE},  // no extended leaves at all
      {~(mmx | sse | sse2), 0x80000008u, ~amd3DNow, 0},  // other bits mean nothing here
  };
  for (const Case &c : cases)
    EXPECT_EQ(Qv_CpuFeaturesFromCpuid(c.edx1, c.maxExtended, c.edxExtended), c.mask) << std::hex << c.edx1;
}

TEST(CpuFeatures, ThisProcessorHasTheX86_64Base) {
#if defined(__x86_64__)
  ULONG mask = detect_cpu_features(nullptr);
  // MMX, SSE and SSE2 belong to every x86-64 processor.
  EXPECT_EQ(mask & 7u, 7u);
  EXPECT_EQ(mask & ~31u, 0u);
  EXPECT_EQ(detect_cpu_features(nullptr), mask);
#else
  GTEST_SKIP() << "not an x86-64 processor";
#endif
}
