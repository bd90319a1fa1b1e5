// The frame cache: a frame loads once and is counted per use; a miss drops
// the oldest unused frames while the cache is over its limit, never one in
// use. A test loader stands in for the file code.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "Vls/Actions/framecache.h"
#include "Vls/Image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"

namespace {

std::map<std::string, int> g_loads;

// Every name "loads" as a 32 x 32 8-bit RGB record (3 KB in the cache);
// names with "missing" do not.
Qv_Image *FakeLoad(CONST_STRPTR path, CONST_STRPTR, ULONG, ULONG flags, const TagItem *) {
  EXPECT_EQ(flags, 0x414u);  // bare, quiet, no undo planes
  if (std::string(path).find("missing") != std::string::npos) return nullptr;
  ++g_loads[path];
  auto *frame = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_PaintLayer, QvTAG_Done));
  if (frame && !Qv_AllocImage(frame, 32, 32, 24, 0)) {
    Qv_DisposeImageObject(frame);
    return nullptr;
  }
  return frame;
}

class FrameCache : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_EQ(Qv_InitImageClass(Qv_GetGlobalData()), 1u);
    saved = Qv_GetImageHooks();
    Qv_ImageHooks hooks = saved;
    hooks.LoadImage = FakeLoad;
    Qv_SetImageHooks(&hooks);
    cache = Qv__NewFrameCache();
    g_loads.clear();
  }
  void TearDown() override {
    Qv__FreeFrameCache(cache);
    Qv_SetImageHooks(&saved);
    Qv_CleanupImageClass();
    Qv_CleanUp();
  }
  Qv_ImageHooks saved{};
  Qv_FrameCache *cache = nullptr;
};

TEST_F(FrameCache, AFrameLoadsOnceAndCountsItsUses) {
  Qv__SetFrameCacheLimit(cache, 16);
  Qv_Image *a = Qv__ObtainCachedFrame(cache, "/seq/f0001.ppm");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Qv__ObtainCachedFrame(cache, "/seq/f0001.ppm"), a);
  EXPECT_EQ(g_loads["/seq/f0001.ppm"], 1);
  EXPECT_STREQ(a->path, "/seq/f0001.ppm");
  EXPECT_EQ(cache->entries.front().uses, 2u);
  EXPECT_EQ(cache->total_kb, 3u);  // 32 x 32 x 3 / 1024
  Qv__ReleaseCachedFrame(cache, a);
  Qv__ReleaseCachedFrame(cache, a);
  Qv__ReleaseCachedFrame(cache, a);  // never below 0
  EXPECT_EQ(cache->entries.front().uses, 0u);
  EXPECT_EQ(Qv__ObtainCachedFrame(cache, "/seq/missing0002.ppm"), nullptr);
  EXPECT_EQ(cache->entries.size(), 1u);
}

TEST_F(FrameCache, AMissDropsTheOldestUnusedFramesOverTheLimit) {
  // Limit 0: every unused frame goes at the next miss; frames in use stay.
  Qv_Image *held = Qv__ObtainCachedFrame(cache, "/seq/f0001.ppm");
  Qv_Image *idle = Qv__ObtainCachedFrame(cache, "/seq/f0002.ppm");
  Qv__ReleaseCachedFrame(cache, idle);
  ASSERT_NE(held, nullptr);
  ASSERT_NE(Qv__ObtainCachedFrame(cache, "/seq/f0003.ppm"), nullptr);
  ASSERT_EQ(cache->entries.size(), 2u);
  EXPECT_STREQ(cache->entries.front().frame->path, "/seq/f0003.ppm");  // newest first
  EXPECT_EQ(cache->entries.back().frame, held);
  EXPECT_EQ(cache->total_kb, 6u);
  // The dropped frame loads again when asked for.
  Qv_Image *again = Qv__ObtainCachedFrame(cache, "/seq/f0002.ppm");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(g_loads["/seq/f0002.ppm"], 2);

  // With room for them, unused frames stay cached.
  Qv__SetFrameCacheLimit(cache, 1);
  Qv__ReleaseCachedFrame(cache, again);
  ASSERT_NE(Qv__ObtainCachedFrame(cache, "/seq/f0004.ppm"), nullptr);
  EXPECT_EQ(Qv__ObtainCachedFrame(cache, "/seq/f0002.ppm"), again);
  EXPECT_EQ(g_loads["/seq/f0002.ppm"], 2);
}

}  // namespace
