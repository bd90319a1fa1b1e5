// The histogram requester's content: the levels panel of a view-only
// levels mode bound to the image's current layer, with histograms of the
// layer's pixels; nothing without an image or a layer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Vls/Image.h"
#include "Vls/Qv/Histogram.h"
#include "Vls/Qv/histogramrequester.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "tests/shell/shell_testutil.h"

namespace {

// The one test gives an image a paint layer, makes that layer current, and writes two known levels
// into the planes of both before it builds the requester. It then finds the histogram gadgets
// under the built panel and reads their counts back. Dropping the parts comes last and has to
// clear the group handle in the caller's structure.
class HistogramRequesterTest : public shelltest::ProgramFixture {};

TEST_F(HistogramRequesterTest, ShowsTheLevelsHistogramOfTheCurrentLayer) {
  Qv_HistogramRequesterParts none = Qv__BuildHistogramRequester(nullptr);
  EXPECT_EQ(none.Group, 0u);

  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  ASSERT_TRUE(image && Qv_AllocImage(image, 10, 4, 24, 0));
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 10, 4, 24));
  ASSERT_NE(layer, nullptr);
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
  // 30 pixels at 77 and 10 at 200 on every channel.
  for (Qv_Image *record : {image, layer})
    for (ULONG y = 0; y < 4; ++y)
      for (UBYTE **plane : {record->data_r, record->data_g, record->data_b, record->undo_r, record->undo_g, record->undo_b})
        if (plane) std::memset(plane[y], y == 3 ? 200 : 77, 10);

  Qv_HistogramRequesterParts parts = Qv__BuildHistogramRequester(image);
  ASSERT_NE(parts.Group, 0u);
  ASSERT_NE(parts.Mode, 0u);
  EXPECT_EQ(Qv_GetParentObject(parts.Panel), parts.Group);
  std::vector<ULONG> histograms;
  shelltest::CollectByClass(parts.Panel, Qv_HistogramClassID, &histograms);
  ASSERT_FALSE(histograms.empty());
  bool seen = false;
  // The counts are compared as a ratio, 30 pixels to 10, so a gadget that adds up three channels
  // passes as well, with 90 to 30.
  for (ULONG h : histograms) {
    const LONG at77 = LONG(Qv_DoMethod(h, Qv_GetHistogramEntry, 77));
    const LONG at200 = LONG(Qv_DoMethod(h, Qv_GetHistogramEntry, 200));
    if (at77 > 0) {
      seen = true;
      EXPECT_EQ(at77, 3 * at200) << "three rows at 77 to one at 200";
    }
  }
  // The loop passes over a gadget with nothing at 77, so without this check a panel of empty
  // histograms would pass.
  EXPECT_TRUE(seen);
  Qv__DropHistogramRequester(parts);
  EXPECT_EQ(parts.Group, 0u);
}

}  // namespace
