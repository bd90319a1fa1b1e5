// The paint medium's editor: its edits follow the global medium without
// sending the values back, a user's edit becomes one media-settings step
// on the active image, the size maximum follows the image, and the brush
// view shows the medium's brush.
#include <gtest/gtest.h>

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Vls/ImageView.h"
#include "Vls/PlugIns/MediaEditorPlugin.h"
#include "Vls/PlugIns/MediaPlugin.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "media/RootMedia.h"
#include "tests/shell/shell_testutil.h"

namespace {

class MediaEditorTest : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    shelltest::ProgramFixture::SetUp();
    medium = Qv_CreateObject("RootMedia");
    ASSERT_NE(medium, 0u);
    Qv_DoMethod(medium, Qv_SetMediaSize, 20);
    Qv_DoMethod(medium, Qv_SetMediaPressure, 128);
    Qv_ImageBase->GlobalMedia = medium;
    panel = Qv_CreateObject("MediaEditorPlugin");
    ASSERT_NE(panel, 0u);
  }
  void TearDown() override {
    Qv_DisposeObject(panel);
    Qv_ImageBase->GlobalMedia = 0;
    Qv_DisposeObject(medium);
    shelltest::ProgramFixture::TearDown();
  }
  // A new active image of w x h with a paint layer.
  static Qv_Image *ActiveImage(ULONG w, ULONG h) {
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    if (!image || !Qv_AllocImage(image, w, h, 24, 0)) return nullptr;
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, w, h, 24);
    Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
    const bool active = shelltest::WaitUntil([image] { return Qv_PinActiveImage().get() == image; });
    return active ? image : nullptr;
  }
  LONG Shown(ULONG attribute) const {
    return Qv_WordToLONG(Qv_DoMethod(Qv_GetMediaEditorEdit(panel, attribute), Qv_GetSliderValue));
  }
  ULONG medium = 0, panel = 0;
};

TEST_F(MediaEditorTest, FollowsTheMediumWithoutSendingItBackAndRecordsAnEditAsOneStep) {
  // A new panel shows the medium as it is.
  EXPECT_EQ(Shown(Qv_SetMediaSize), 20);
  EXPECT_EQ(Shown(Qv_SetMediaPressure), 50);
  Qv_Image *image = ActiveImage(40, 30);
  ASSERT_NE(image, nullptr);
  const ULONG before = shelltest::HistoryLength(image);

  // Changed elsewhere: the edits show it and the image records nothing.
  // Pressure 100 of 255 shows as 39 %, which sent back would be 99: an
  // echo would change the medium. The notice comes as the panel's thread
  // delivers it.
  Qv_DoMethod(medium, Qv_SetMediaPressure, 100);
  Qv_DoMethod(medium, Qv_SetMediaSize, 24);
  Qv_DoMethod(panel, Qv_MediaRootNotice, Qv_SetMediaPressure, 100);
  EXPECT_EQ(Shown(Qv_SetMediaSize), 24);
  EXPECT_EQ(Shown(Qv_SetMediaPressure), 39);
  EXPECT_EQ(Qv_DoMethod(medium, Qv_GetMediaPressure), 100u);
  EXPECT_EQ(shelltest::HistoryLength(image), before);

  // A user's edits reach the medium through the image, as one step.
  struct Edit {
    ULONG attribute, getter;
    LONG typed, medium;
  } edits[] = {
      {Qv_SetMediaSize, Qv_GetMediaSize, 33, 33},
      {Qv_SetMediaPressure, Qv_GetMediaPressure, 80, 204},  // 80 % of 255
      {Qv_SetMediaAngle, Qv_GetMediaAngle, 45, 45},
      {Qv_SetMediaSquash, Qv_GetMediaSquash, -40, -40},
      {Qv_SetMediaSoftness, Qv_GetMediaSoftness, 12, 12},
  };
  for (const Edit &e : edits) {
    SCOPED_TRACE(e.attribute);
    Qv_DoMethod(Qv_GetMediaEditorEdit(panel, e.attribute), Qv_SetSliderValue, e.typed);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(medium, e.getter)), e.medium);
    EXPECT_EQ(Shown(e.attribute), e.typed);
  }
  EXPECT_EQ(shelltest::HistoryLength(image), before + 1);
}

TEST_F(MediaEditorTest, SizeMaximumFollowsTheImage) {
  const ULONG size = Qv_GetMediaEditorEdit(panel, Qv_SetMediaSize);
  ASSERT_NE(size, 0u);
  struct Case {
    ULONG w, h;
    LONG value, maximum;
  } cases[] = {{3000, 2000, 170, 1000}, {600, 400, 170, 250}, {600, 400, 260, 300}, {100, 100, 1, 250}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.w);
    ASSERT_NE(ActiveImage(c.w, c.h), nullptr);
    Qv_DoMethod(size, Qv_SetSliderMax, 1000);
    Qv_DoMethod(size, Qv_SetSliderValue, c.value);
    Qv_DoMethod(panel, Qv_MediaRootNotice, Qv_SetCurrentLayer, 0);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(size, Qv_GetSliderMax)), c.maximum);
  }
}

TEST_F(MediaEditorTest, BrushViewShowsTheMediumsBrushDarkWhereItCovers) {
  Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_SetGlobalImageMediaName, IPTR("test"));
  const Qv_Image *brush = reinterpret_cast<const Qv_Image *>(Qv_DoMethod(medium, Qv_GetMediaBrushImage));
  const Qv_Image *shown = Qv_GetMediaEditorBrush(panel);
  ASSERT_TRUE(brush && shown);
  ASSERT_EQ(shown->width, brush->width);
  ASSERT_EQ(shown->height, brush->height);
  for (ULONG y = 0; y < brush->height; ++y)
    for (ULONG x = 0; x < brush->width; ++x)
      ASSERT_EQ(shown->data_single[y][x], 255 - brush->data_single[y][x]) << x << "," << y;
  EXPECT_LT(shown->data_single[brush->height / 2][brush->width / 2], 128);
  EXPECT_EQ(shown->data_single[0][0], 255);

  // A new size is a new brush: the view takes a new copy.
  Qv_DoMethod(medium, Qv_SetMediaSize, 41);
  Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_SetMediaSize, 41);
  shown = Qv_GetMediaEditorBrush(panel);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(LONG(shown->width), Qv_WordToLONG(Qv_DoMethod(medium, Qv_GetMediaWidth)));
}

// The panel laid out at its least size around a small brush: a larger
// brush after it is drawn inside the brush view's square, above the Size
// label, and a brush larger than the square is zoomed down into it.
TEST_F(MediaEditorTest, ALargerBrushStaysAboveTheSizeLabel) {
  const ULONG sizeGroup = Qv_GetParentObject(Qv_GetMediaEditorEdit(panel, Qv_SetMediaSize));
  const ULONG sizeLabel = ULONG(Qv_DoMethod(sizeGroup, Qv_GetFirstItem));
  // The view heads the panel, in a box of its own or not.
  const ULONG first = ULONG(Qv_DoMethod(Qv_GetParentObject(sizeGroup), Qv_GetFirstItem));
  const Qv_ImageView *view = Qv_ImageViewFromHandle(first);
  if (!view) view = Qv_ImageViewFromHandle(ULONG(Qv_DoMethod(first, Qv_GetActivePageObject)));
  ASSERT_TRUE(sizeLabel && view);
  auto showSize = [&](LONG size) {
    Qv_DoMethod(medium, Qv_SetMediaSize, size);
    Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_SetMediaSize, size);
  };
  // A drawing context of its own, so that the panel measures.
  Qv_DrawInfo drawInfo{};
  ASSERT_TRUE(Qv_InitDrawInfo(&drawInfo));
  Qv_DoMethod(panel, Qv_SetDrawInfo, &drawInfo);
  showSize(9);
  Qv_DoMethod(panel, Qv_AskObjectSize);
  const Qv_ObjectBox *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(panel, Qv_GetObjectBox));
  ASSERT_NE(box, nullptr);
  Qv_DoMethod(panel, Qv_SetObjectBox, 0, 0, box->MinWidth, box->MinHeight);
  for (LONG size : {30, 60, 200}) {
    SCOPED_TRACE(size);
    showSize(size);
    const Qv_ObjectBox *shown = view->head.box;
    const Qv_ObjectBox *label = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(sizeLabel, Qv_GetObjectBox));
    ASSERT_TRUE(shown && label);
    EXPECT_GT(view->head.zoomed_height, 0);
    EXPECT_LE(view->head.zoomed_width, Qv_MediaEditorBrushSide);
    EXPECT_LE(view->head.zoomed_height, Qv_MediaEditorBrushSide);
    EXPECT_LE(shown->Y + view->head.zoomed_height, label->Y) << "the brush runs into the Size label";
  }
  Qv_DoMethod(panel, Qv_SetDrawInfo, 0);
  Qv_CleanupDrawInfo(&drawInfo);
}

TEST(MediaEditorPressure, PercentAndPressureRoundTrip) {
  struct Case {
    LONG percent, pressure;
  } cases[] = {{0, 0}, {1, 3}, {10, 26}, {50, 128}, {80, 204}, {100, 255}, {150, 255}, {-5, 0}};
  for (const Case &c : cases) EXPECT_EQ(Qv__MediaPressureFromPercent(c.percent), c.pressure) << c.percent;
  for (LONG p = 0; p <= 100; ++p) EXPECT_EQ(Qv__MediaPressurePercent(Qv__MediaPressureFromPercent(p)), p);
}

}  // namespace
