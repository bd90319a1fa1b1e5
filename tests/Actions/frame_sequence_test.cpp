// An image sequence on a stand-in disk: painting on frame 3 of 5 is written
// back when the next frame is shown, the frame step undoes to the frame
// before without writing, and playback buffers as many frames as the cache
// limit holds (counted in frames, never wrapping).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Actions/action_testutil.h"
#include "Vls/Actions/classes.h"
#include "Vls/Actions/framecache.h"
#include "Vls/Actions/framesequence.h"
#include "Vls/Image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imagehooks.h"

namespace {

constexpr ULONG kSide = 8;

// The stand-in disk: each file is the red plane of a kSide x kSide frame.
std::map<std::string, std::vector<UBYTE>> g_disk;
std::vector<std::string> g_saved;

Qv_Image *DiskLoad(CONST_STRPTR path, CONST_STRPTR, ULONG, ULONG, const TagItem *) {
  const auto file = g_disk.find(path);
  if (file == g_disk.end()) return nullptr;
  auto *frame = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_PaintLayer, QvTAG_Done));
  if (!frame || !Qv_AllocImage(frame, kSide, kSide, 24, 0)) {
    Qv_DisposeImageObject(frame);
    return nullptr;
  }
  for (ULONG y = 0; y < kSide; ++y)
    for (ULONG x = 0; x < kSide; ++x)
      frame->data_r[y][x] = frame->data_g[y][x] = frame->data_b[y][x] = file->second[y * kSide + x];
  return frame;
}

ULONG DiskSave(Qv_Image *image, STRPTR path, CONST_STRPTR, ULONG, ULONG, const TagItem *) {
  std::vector<UBYTE> &file = g_disk[path];
  file.resize(kSide * kSide);
  for (ULONG y = 0; y < kSide; ++y)
    for (ULONG x = 0; x < kSide; ++x) file[y * kSide + x] = image->data_r[y][x];
  g_saved.push_back(path);
  return 1;
}

std::string FrameFile(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "/seq/f%04d.ppm", n);
  return name;
}

class FrameSequence : public actiontest::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    saved = Qv_GetImageHooks();
    Qv_ImageHooks hooks = saved;
    hooks.LoadImage = DiskLoad;
    hooks.SaveImage = DiskSave;
    Qv_SetImageHooks(&hooks);
    ASSERT_EQ(Qv_InitFrameActionClass(Qv_GetGlobalData()), 1u);
    Qv__SetFrameCacheLimit(Qv_ImageBase->FrameCache, 1);
    g_disk.clear(), g_saved.clear();
    for (int n = 1; n <= 5; ++n) g_disk[FrameFile(n)] = std::vector<UBYTE>(kSide * kSide, UBYTE(n * 10));
    image = NewImageWithLayer(kSide, kSide, 24);
    ASSERT_NE(image, nullptr);
    std::snprintf(image->path, sizeof image->path, "%s", FrameFile(1).c_str());
    image->frame = 1, image->first_frame = 1, image->last_frame = 5;
    Qv_ImageBase->FrameActionFlags = QvFrame_WriteChanges;
  }
  void TearDown() override {
    Qv_CleanupFrameActionClass();
    ActionFixture::TearDown();
    Qv_SetImageHooks(&saved);
  }
  UBYTE Base(ULONG x, ULONG y) const { return image->data_r[y][x]; }
  Qv_ImageHooks saved{};
  Qv_Image *image = nullptr;
};

TEST_F(FrameSequence, PaintingOnFrameThreeIsWrittenBackAndUndoGoesBackWithoutWriting) {
  Qv_DoImageMethod(image, Qv_SetImageFrame, 3);
  ASSERT_EQ(image->frame, 3u);
  EXPECT_STREQ(image->path, FrameFile(3).c_str());
  EXPECT_EQ(Base(5, 5), 30);
  EXPECT_EQ(g_saved, std::vector<std::string>{FrameFile(1)}) << "the frame left is written";

  // Paint on frame 3: its base pixels change.
  image->data_r[2][4] = 200;
  Qv_DoImageMethod(image, Qv_SetImageFrame, 4);
  EXPECT_EQ(Base(2, 4), 40);
  ASSERT_EQ(g_saved.size(), 2u);
  EXPECT_EQ(g_saved.back(), FrameFile(3));
  EXPECT_EQ(g_disk[FrameFile(3)][2 * kSide + 4], 200) << "the painting reached frame 3's file";
  EXPECT_EQ(g_disk[FrameFile(3)][0], 30);

  // Stepping on reuses the one frame step; undo shows frame 3 again from
  // the cache, painting and all, and writes nothing.
  const ULONG step = Qv_NewestAction(image);
  ASSERT_EQ(Qv_GetObjectClassID(step), QvClassID_FrameAction);
  image->data_r[0][0] = 99;  // not kept: undo does not write the frame it leaves
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(image->frame, 3u);
  EXPECT_EQ(Base(4, 2), 200);
  EXPECT_EQ(g_saved.size(), 2u);
  EXPECT_EQ(g_disk[FrameFile(4)][0], 40);
  ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
  EXPECT_EQ(image->frame, 4u);
}

TEST_F(FrameSequence, PlaybackBuffersTheFramesTheLimitHolds) {
  Qv_FrameCache *cache = Qv_ImageBase->FrameCache;
  struct Case {
    ULONG limit_mb, width, depth, frame, last, expect;
  };
  // A 64 x 64 RGB frame takes 12 KB, 48 KB in float.
  for (const Case &c : {Case{1, 64, 24, 0, 1000, 1024 / 12}, Case{1, 64, 96, 0, 1000, 1024 / 48},
                        Case{1, 64, 24, 3, 7, 5},             // never past the last frame
                        Case{0, 64, 24, 3, 7, 1},             // the current frame at least
                        Case{4096, 64, 24, 0xFFFFFFF0u, 0xFFFFFFFFu, 16},  // no wrap at the top
                        Case{0xFFFFFFFFu, 1, 24, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(testing::Message() << c.limit_mb << " MB, frame " << c.frame);
    Qv_Image probe{};
    probe.width = probe.height = c.width;
    probe.depth = c.depth;
    probe.frame = c.frame, probe.last_frame = c.last;
    Qv__SetFrameCacheLimit(cache, c.limit_mb);
    EXPECT_EQ(Qv__FramesToBuffer(cache, &probe), c.expect);
  }
}

}  // namespace
