// Image > Rotate from the menu dispatcher: each quarter turn goes the way
// its label says ("Rotate 90 Degrees Clockwise" turns the picture
// clockwise as it is shown, rows running downwards), and Undo turns it back.
// A picture opened from a file takes strokes, a filter and a quarter turn
// and gives each back with Undo, in order, to the file's pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Vls/Files/imagefiles.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "shell/MenuFunc.h"
#include "shell/mainmenu.h"
#include "shell_testutil.h"

namespace {

constexpr ULONG kTurnW = 5, kTurnH = 3;

// A different red for every pixel of the source.
UBYTE SourceRed(ULONG x, ULONG y) { return UBYTE(10 + 20 * y + 3 * x); }

class DispatcherRotate : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(Qv_AllocImage(image, kTurnW, kTurnH, 24, 0));
    for (ULONG y = 0; y < kTurnH; ++y)
      for (ULONG x = 0; x < kTurnW; ++x) {
        image->data_r[y][x] = image->undo_r[y][x] = SourceRed(x, y);
        image->data_g[y][x] = image->data_b[y][x] = image->undo_g[y][x] = image->undo_b[y][x] = 0;
      }
    Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, kTurnW, kTurnH, 8);
    ASSERT_NE(image->current_layer, nullptr);
    Qv_AddImageToList(image);
    Qv__SetActiveImage(image);
  }
  void TearDown() override {
    Qv_DisposeImageObject(image);
    ProgramFixture::TearDown();
  }
  // The picture is `width` x `height` and pixel (x, y) shows, and holds
  // committed, the source pixel `from` names.
  void ExpectPicture(ULONG width, ULONG height, const std::function<std::pair<ULONG, ULONG>(ULONG, ULONG)> &from,
                     const char *when) const {
    ASSERT_EQ(image->width, width) << when;
    ASSERT_EQ(image->height, height) << when;
    for (ULONG y = 0; y < height; ++y)
      for (ULONG x = 0; x < width; ++x) {
        const auto [sx, sy] = from(x, y);
        EXPECT_EQ(image->undo_r[y][x], SourceRed(sx, sy)) << when << " committed at " << x << "," << y;
        EXPECT_EQ(image->data_r[y][x], SourceRed(sx, sy)) << when << " shown at " << x << "," << y;
      }
  }
  Qv_Image *image = nullptr;
};

TEST_F(DispatcherRotate, QuarterTurnsGoTheWayTheirLabelsSayAndUndoTurnsBack) {
  struct Case {
    ULONG command;
    const char *label;
    std::function<std::pair<ULONG, ULONG>(ULONG, ULONG)> from;
  } const cases[] = {
      // Clockwise: the source's left column, read upwards, becomes the top row.
      {MENU_ROTATE_90, "clockwise", [](ULONG x, ULONG y) { return std::pair{y, kTurnH - 1 - x}; }},
      // Anticlockwise: the source's right column, read downwards, becomes the top row.
      {MENU_ROTATE_270, "anticlockwise", [](ULONG x, ULONG y) { return std::pair{kTurnW - 1 - y, x}; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, c.command), 1u);
    ExpectPicture(kTurnH, kTurnW, c.from, "turned");
    ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
    ExpectPicture(kTurnW, kTurnH, [](ULONG x, ULONG y) { return std::pair{x, y}; }, "undone");
  }
}

// Every channel of every pixel, shown and committed, with the size.
std::vector<int> Picture(const Qv_Image *image) {
  std::vector<int> out{int(image->width), int(image->height)};
  for (UBYTE **plane : {image->data_r, image->data_g, image->data_b, image->undo_r, image->undo_g, image->undo_b})
    for (ULONG y = 0; y < image->height; ++y)
      for (ULONG x = 0; x < image->width; ++x) out.push_back(plane[y][x]);
  return out;
}

// Records and performs a filled rectangle on the current layer, as the
// rectangle tool does.
void Rectangle(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2) {
  const ULONG a = Qv_CreateObject("RootAction", Qv_SetActionQualifier, 1, Qv_SetActionFlags, QvActionStyle_Filled,
                                  QvTAG_Done);
  const LONG corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  for (const auto &c : corners) {
    TagItem tags[] = {{Qv_SetActionX, qv::ToWord(c[0])}, {Qv_SetActionY, qv::ToWord(c[1])}, {QvTAG_Done, 0}};
    Qv_DoMethod(a, Qv_AddActionPoint, tags);
  }
  ASSERT_EQ(Qv_AddLayerAction(image->current_layer, a, 0), 1u);
  Qv_DoMethod(a, Qv_PerformAction);
}

using OpenedPicture = shelltest::ProgramFixture;

TEST_F(OpenedPicture, StrokesAFilterAndATurnGoBackOneUndoAtATime) {
  Qv_ImageBase->GlobalGradient.opacity = 255;
  Qv_ImageBase->AutoRedo = 1;  // a new mode shows at once
  const char *root = std::getenv("VC_TEST_DATA");
  const std::string path = std::string(root ? root : "tests/data") + "/Files/flat.png";
  Qv_Image *image = Qv__LoadImageA(path.c_str(), nullptr, 0, 0, nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->current_layer, nullptr);
  Qv__SetActiveImage(image);
  std::vector<std::vector<int>> before{Picture(image)};
  Rectangle(image, 2, 2, 9, 6);
  before.push_back(Picture(image));
  Rectangle(image, 20, 15, 30, 22);
  before.push_back(Picture(image));
  // The filter: the layer's mode, then Fill Layer in it.
  Qv_DoImageMethod(image->current_layer, Qv_SetLayerMode, "Negative");
  before.push_back(Picture(image));
  const ULONG lastX = image->width - 1, lastY = image->height - 1;
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_FILL_LAYER), 1u);
  ASSERT_TRUE(shelltest::WaitUntilShown(image, lastX, lastY, UBYTE(255 - image->undo_r[lastY][lastX])))
      << "the fill ran";
  before.push_back(Picture(image));
  EXPECT_EQ(image->data_r[10][12], 255 - 200) << "the picture shows the filter";
  ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_ROTATE_90), 1u);
  EXPECT_EQ(image->width, 24u) << "turned";
  EXPECT_NE(Picture(image), before.back());
  for (size_t step = before.size(); step-- > 0;) {
    SCOPED_TRACE("undo back to step " + std::to_string(step));
    ASSERT_EQ(Qv_MenuFunc(Qv_MenuTarget::Image, MENU_UNDO), 1u);
    EXPECT_EQ(Picture(image), before[step]);
  }
  Qv_DisposeImageObject(image);
}

}  // namespace
