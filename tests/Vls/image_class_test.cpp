// The Image class: records as objects, handles, start values and the layer
// opacity setters.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "image_testutil.h"

namespace {

using imgtest::ImageClassFixture;

using ImageClass = ImageClassFixture;

TEST_F(ImageClass, RecordIsTheObjectInstance) {
  Qv_Image *layer = NewRecord(QvImageKind_PaintLayer);
  ASSERT_NE(layer, nullptr);
  const ULONG handle = Qv_GetImageHandle(layer);
  EXPECT_GE(handle, 1024u);
  EXPECT_EQ(Qv_DoImageMethod(layer, Qv_GetImageRecord), reinterpret_cast<IPTR>(layer));
  EXPECT_EQ(Qv_ImageFromHandle(handle), layer);
  EXPECT_EQ(layer->kind, QvImageKind_PaintLayer);
  EXPECT_EQ(Qv_GetImageHandle(nullptr), 0u);

  // Start values of the constructor.
  EXPECT_EQ(layer->composite_enable, 1u);
  EXPECT_EQ(layer->preview_rows, 1u);
  EXPECT_FLOAT_EQ(layer->exposure, 1.0f);
  EXPECT_FLOAT_EQ(layer->inv_gamma, 1.0f / 2.2f);
  EXPECT_STREQ(layer->format_name, "Vellichrome");
  EXPECT_NE(layer->image_lock, nullptr);
  EXPECT_EQ(layer->base, Qv_ImageBase);
  EXPECT_TRUE(Qv__IsLiveImage(layer));

  Qv_DisposeImageObject(layer);
  // The handle is stale now: it names nothing, and nothing can be locked
  // through it.
  EXPECT_EQ(Qv_ImageFromHandle(handle), nullptr);
  EXPECT_EQ(Qv_LockImageHandle(handle, QvImageLock_Shared), nullptr);
}

// A record named by its handle is pinned: a disposal on another thread waits
// until the reference is let go, so the record cannot vanish under its user.
TEST_F(ImageClass, APinnedReferenceHoldsOffDisposal) {
  Qv_Image *layer = NewRecord(QvImageKind_PaintLayer);
  ASSERT_NE(layer, nullptr);
  const ULONG handle = Qv_GetImageHandle(layer);
  Qv_ImageRef ref = Qv_ImageFromHandle(handle);
  ASSERT_TRUE(ref);
  std::atomic<bool> disposed{false};
  std::thread disposer([&] {
    Qv_DisposeObject(handle);
    disposed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(disposed.load());
  EXPECT_EQ(ref->kind, QvImageKind_PaintLayer);   // still a whole record
  ref.Reset();
  disposer.join();
  EXPECT_TRUE(disposed.load());
  EXPECT_FALSE(Qv_ImageFromHandle(handle));
}

TEST_F(ImageClass, HandlesOfOtherClassesAreNotImages) {
  const ULONG root = Qv_CreateObject("Root");
  ASSERT_NE(root, 0u);
  EXPECT_EQ(Qv_ImageFromHandle(root), nullptr);
  EXPECT_EQ(Qv_LockImageHandle(root, QvImageLock_Shared), nullptr);
  Qv_DisposeObject(root);
}

TEST_F(ImageClass, OpenObjectSizesFromTheCreationTags) {
  auto *layer = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_PaintLayer, Qv_ImageWidth, 12,
                           Qv_ImageHeight, 5, Qv_ImageDepth, 8, QvTAG_Done));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(Qv_DoImageMethod(layer, Qv_OpenObject), reinterpret_cast<IPTR>(layer));
  EXPECT_EQ(Qv_ImageDataRows(layer->data_single), 9u);
  // A sized record is not sized again.
  EXPECT_EQ(Qv_DoImageMethod(layer, Qv_OpenObject), 0u);
  Qv_DisposeImageObject(layer);
}

TEST_F(ImageClass, TransparencyPercentsBecomeOpacities) {
  Qv_Image *layer = NewImage(QvImageKind_PaintLayer, 4, 4, 8);
  ASSERT_NE(layer, nullptr);
  const LONG percents[] = {50, 0, 1, 25, 33, 99, 100, 7};
  for (ULONG slot = 0; slot < QvOpacity_Count; ++slot) {
    for (LONG p : percents) {
      const UWORD expect = UWORD(256 - p * 256 / 100);
      IPTR args[2] = {IPTR(p), 0};
      const UWORD before = layer->opacity[slot];
      const IPTR changed = Qv_DoMethodA(Qv_GetImageHandle(layer), Qv_OpacityPercentIds[slot], args);
      EXPECT_EQ(layer->opacity[slot], expect) << "slot " << slot << " percent " << p;
      EXPECT_EQ(args[0], expect);  // the stored opacity goes back in the argument word
      EXPECT_EQ(changed, before != expect ? 1u : 0u);
    }
  }
  EXPECT_EQ(layer->opacity[QvOpacity_Overall], 256 - 7 * 256 / 100);
  // 50 % gives 128; setting it again changes nothing.
  EXPECT_EQ(Qv_DoImageMethod(layer, Qv_SetLayerTransparency, 50), 1u);
  EXPECT_EQ(layer->opacity[QvOpacity_Overall], 128);
  EXPECT_EQ(Qv_DoImageMethod(layer, Qv_SetLayerTransparency, 50), 0u);
  Qv_DisposeImageObject(layer);
}

TEST_F(ImageClass, DirectTransparencyAndToneFlag) {
  Qv_Image *layer = NewImage(QvImageKind_PaintLayer, 4, 4, 8);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(Qv_DoImageMethod(layer, Qv_SetLayerTransparencyDirect, 256), 1u);
  EXPECT_EQ(layer->opacity[QvOpacity_Overall], 0);
  EXPECT_EQ(Qv_DoImageMethod(layer, Qv_SetLayerRedTransparency + 10, 56), 1u);
  EXPECT_EQ(layer->opacity[QvOpacity_Red], 200);
  EXPECT_EQ(layer->tone_flag, 0);  // colour slots leave the tone table alone
  EXPECT_EQ(Qv_DoImageMethod(layer, Qv_SetLayerMidtoneTransparency, 10), 1u);
  EXPECT_EQ(layer->opacity[QvOpacity_Midtone], 256 - 2560 / 100);
  EXPECT_EQ(layer->tone_flag, 1);
  // Out-of-range transparencies are held to the scale.
  Qv_DoImageMethod(layer, Qv_SetLayerBlueTransparency, 150);
  EXPECT_EQ(layer->opacity[QvOpacity_Blue], 0);
  Qv_DoImageMethod(layer, Qv_SetLayerBlueTransparency, -20);
  EXPECT_EQ(layer->opacity[QvOpacity_Blue], 256);
  Qv_DisposeImageObject(layer);
}

}  // namespace
