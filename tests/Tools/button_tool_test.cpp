// The button tool in a headless view: a dragged box becomes a button of
// that size, rendered through the blur and bump-map modes into a layer of
// its own; the panel edits the selected button and nothing else.
#include <gtest/gtest.h>

#include "Qv/Button.h"
#include "Qv/LinkedList.h"
#include "Qv/ListTree.h"
#include "Qv/NumericEdit.h"
#include "Qv/ValueProtocol.h"
#include "Tools/tool_testutil.h"
#include "Vls/Actions/ButtonAction.h"
#include "Vls/Actions/classes.h"
#include "Vls/Tools/PositionActionTool.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Image.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "modes/classes.h"

namespace {

class ButtonToolTest : public tooltest::ViewToolFixture {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    Qv_GlobalData *gd = Qv_GetGlobalData();
    for (auto init : {Qv_InitRootModeClass, Qv_InitGaussianBlurModeClass, Qv_InitBumpMapModeClass,
                      Qv_InitButtonActionClass, Qv_InitButtonToolClass})
      ASSERT_EQ(init(gd), 1u);
    ASSERT_NO_FATAL_FAILURE(Show());
    Zoom(100);
    Qv__SetActiveImage(image);
    tool = Keep(Qv_CreateObject("ButtonTool", QvTAG_Done));
    ASSERT_NE(tool, 0u);
    Qv_DoMethod(tool, Qv_SelectObject, 0);
  }
  void TearDown() override {
    Qv__SetActiveImage(nullptr);
    ViewToolFixture::TearDown();
    Qv_CleanupButtonToolClass();
    Qv_CleanupButtonActionClass();
    Qv_CleanupBumpMapModeClass();
    Qv_CleanupGaussianBlurModeClass();
    Qv_CleanupRootModeClass();
  }
  ULONG Control(const char *name) const {
    return ULONG(Qv_DoMethod(Qv_DoMethod(tool, Qv_GetToolOptions), Qv_FindObjectByName, IPTR(name)));
  }
  LONG Shown(const char *edit) const { return Qv_WordToLONG(Qv_DoMethod(Control(edit), Qv_GetNumericValue)); }
  ULONG Drag(LONG x0, LONG y0, LONG x1, LONG y1) {
    Press(x0, y0);
    MoveTo((x0 + x1) / 2, (y0 + y1) / 2);
    MoveTo(x1, y1);
    Release(x1, y1);
    const ULONG newest = Qv_NewestAction(image);
    return Qv_GetObjectClassID(newest) == QvClassID_ButtonAction ? newest : 0;
  }
  static Qv_Image *LayerOf(ULONG button) { return reinterpret_cast<Qv_Image *>(Qv_DoMethod(button, Qv_GetButtonLayer)); }
  ULONG Entries() const {
    ULONG n = 0;
    for (ULONG e = ULONG(Qv_DoMethod(image->history, Qv_GetFirstItem)); e; e = ULONG(Qv_DoMethod(image->history, Qv_GetNextItem, e))) ++n;
    return n;
  }
  ULONG tool = 0;
};

TEST_F(ButtonToolTest, ADraggedBoxMakesAButtonOfItsSizeEitherWay) {
  struct Case {
    LONG x0, y0, x1, y1;
    LONG x, y, w, h;
  };
  for (const Case &c : {Case{2, 3, 38, 27, 2, 3, 36, 24}, Case{30, 20, 5, 4, 5, 4, 25, 16}}) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    // No button selected: a press on one would move it.
    if (const ULONG selected = ULONG(Qv_DoMethod(image->history, Qv_GetListTreeActiveItem)))
      Qv_DoMethod(selected, Qv_DeselectObject);
    const ULONG button = Drag(c.x0, c.y0, c.x1, c.y1);
    ASSERT_NE(button, 0u);
    const auto points = PointsOf(button);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], (std::pair{c.x, c.y}));
    EXPECT_EQ(points[2], (std::pair{c.x + c.w, c.y + c.h}));
    Qv_Image *layer = LayerOf(button);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ((std::pair{layer->width, layer->height}), (std::pair{ULONG(c.w), ULONG(c.h)}));
    EXPECT_EQ((std::pair{layer->pos.x, layer->pos.y}), (std::pair{c.x, c.y}));
    EXPECT_EQ(layer->owner, image);
    EXPECT_EQ((std::vector<LONG>{Shown("ButtonX"), Shown("ButtonY"), Shown("ButtonWidth"), Shown("ButtonHeight")}),
              (std::vector<LONG>{c.x, c.y, c.w, c.h}));
    EXPECT_EQ(Qv_DoMethod(image->history, Qv_GetListTreeActiveItem), button) << "the new button is selected";
  }
}

TEST_F(ButtonToolTest, TheBevelIsLitAndFadesAtTheRim) {
  const ULONG button = Drag(2, 2, 38, 28);  // 36 x 26
  ASSERT_NE(button, 0u);
  Qv_Image *layer = LayerOf(button);
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(layer->inner_layer, nullptr);
  const Qv_Image *cover = layer->inner_layer;
  // The colour 0xC8967F: red 0x7F, green 0x96, blue 0xC8, flat in the middle.
  EXPECT_EQ(cover->data_single[13][18], 255);
  // The blur's outer taps reach the corner (a trace of 1 at most).
  EXPECT_LE(cover->data_single[0][0], 1) << "the rim fades out";
  EXPECT_LT(cover->data_single[0][0], cover->data_single[2][2]);
  EXPECT_NEAR(layer->data_r[13][18], 0x7F, 2);
  EXPECT_NEAR(layer->data_b[13][18], 0xC8, 2);
  // The slopes face the light differently: the left and right ones differ.
  const int left = layer->data_g[13][5], right = layer->data_g[13][30];
  EXPECT_NE(left, right);

  // A new depth re-renders at once, without a new step; depth 0 is flat.
  const ULONG entries = Entries();
  Qv_DoMethod(Control("ButtonDepth"), Qv_SetSliderValue, 0);
  EXPECT_EQ(Qv_DoMethod(button, Qv_GetButtonDepth), 0u);
  EXPECT_EQ(Entries(), entries);
  EXPECT_EQ(LayerOf(button), layer);
  const int flat_left = layer->data_g[13][5] * 255 / std::max<int>(cover->data_single[13][5], 1);
  const int flat_right = layer->data_g[13][30] * 255 / std::max<int>(cover->data_single[13][30], 1);
  EXPECT_NEAR(flat_left, flat_right, 3);

  // Bevel 0: the white rectangle covers the whole button, unblurred.
  Qv_DoMethod(Control("ButtonSoftness"), Qv_SetSliderValue, 0);
  EXPECT_EQ(cover->data_single[0][0], 255);
  EXPECT_EQ(cover->data_single[25][35], 255);
  EXPECT_NEAR(layer->data_g[0][0], 0x96, 2);
}

TEST_F(ButtonToolTest, ThePanelEditsTheSelectedButtonOnlyAndUndoTakesItAway) {
  const ULONG button = Drag(4, 4, 24, 14);
  ASSERT_NE(button, 0u);
  Qv_DoMethod(Control("ButtonX"), Qv_SetNumericValue, 10);
  Qv_DoMethod(Control("ButtonWidth"), Qv_SetNumericValue, 12);
  Qv_Image *layer = LayerOf(button);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->pos.x, 10);
  EXPECT_EQ(layer->width, 12u);

  // Another kind of step selected is never taken for a button.
  const ULONG stroke = NewStroke(image->current_layer, QvActionStyle_Box, 1, {{1, 1}, {5, 1}, {5, 5}, {1, 5}});
  ASSERT_EQ(Qv_AddLayerAction(image->current_layer, stroke, 0), 1u);
  Qv_DoMethod(stroke, Qv_SelectObject);
  Qv_DoMethod(Control("ButtonX"), Qv_SetNumericValue, 20);
  Qv_DoMethod(Control("ButtonDepth"), Qv_SetSliderValue, -50);
  EXPECT_EQ(PointsOf(stroke)[0], (std::pair<LONG, LONG>{1, 1}));
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(button, Qv_GetButtonDepth)), 100);

  // The panel's button makes a button of the typed box.
  const ULONG before = Entries();
  Qv_DoNotify(Control("ButtonMake"), Qv_ButtonPressed, 0);
  EXPECT_EQ(Entries(), before + 1);
  const ULONG made = Qv_NewestAction(image);
  ASSERT_EQ(Qv_GetObjectClassID(made), QvClassID_ButtonAction);
  EXPECT_EQ(LayerOf(made)->pos.x, 20);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(made, Qv_GetButtonDepth)), -50);

  // Undo takes the button's layer out of the image; redo brings it back.
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(LayerOf(made), nullptr);
  ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
  ASSERT_NE(LayerOf(made), nullptr);
  EXPECT_EQ(LayerOf(made)->width, 12u);
}

}  // namespace

namespace {

// The selected button's frame, through the action-point tool, at 200 %
// (a grab margin of 8 image pixels): a drag inside moves the whole button,
// rendered again at its new place in the same history step, also by a
// corner (the button is smaller than the margins); round it a corner or
// an edge's middle resizes it; the pointer shows which; a press farther
// away starts a new button. The button's own layer is the current one, as
// it is once the program has made it. Flat buttons (no softness, no
// depth), so that a pixel shows where one stands.
TEST_F(ButtonToolTest, TheSelectedButtonIsMovedAndResizedByItsFrame) {
  Zoom(200);
  Qv_DoMethod(Control("ButtonSoftness"), Qv_SetSliderValue, 0);
  Qv_DoMethod(Control("ButtonDepth"), Qv_SetSliderValue, 0);
  const ULONG button = Drag(6, 4, 26, 14);
  ASSERT_NE(button, 0u);
  Qv_Image *layer = LayerOf(button);
  ASSERT_NE(layer, nullptr);
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
  const ULONG entries = Entries();
  using Points = std::vector<std::pair<LONG, LONG>>;
  auto blue = [&](LONG x, LONG y) { return int(image->data_b[y][x]); };
  ASSERT_NE(blue(30, 12), 0xC8) << "beyond the button's right edge";

  Press(16, 9);  // inside, away from the corners
  MoveTo(20, 10);
  MoveTo(24, 12);
  Release(24, 12);
  EXPECT_EQ(PointsOf(button), (Points{{14, 7}, {34, 7}, {34, 17}, {14, 17}}));
  EXPECT_EQ(Entries(), entries) << "the same step, moved";
  EXPECT_EQ(Qv_DoMethod(image->history, Qv_GetListTreeActiveItem), button);
  EXPECT_EQ((std::pair{layer->pos.x, layer->pos.y}), (std::pair{14, 7}));
  EXPECT_EQ(blue(30, 12), 0xC8) << "shown at its new place";
  EXPECT_EQ((std::vector<LONG>{Shown("ButtonX"), Shown("ButtonY"), Shown("ButtonWidth"), Shown("ButtonHeight")}),
            (std::vector<LONG>{14, 7, 20, 10}));
  MoveTo(24, 12);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolPointer), QvActionPointer_Move) << "inside";

  Press(34, 17);  // the bottom-right corner: the top-left one stays
  MoveTo(32, 16);
  Release(30, 15);
  EXPECT_EQ(PointsOf(button), (Points{{14, 7}, {30, 7}, {30, 15}, {14, 15}}));
  EXPECT_EQ((std::pair{LayerOf(button)->width, LayerOf(button)->height}), (std::pair{ULONG(16), ULONG(8)}));
  Press(22, 5);  // above the top edge's middle: the top alone
  MoveTo(22, 3);
  Release(22, 2);
  EXPECT_EQ(PointsOf(button), (Points{{14, 4}, {30, 4}, {30, 15}, {14, 15}}));
  EXPECT_EQ(Entries(), entries);

  const struct {
    LONG x, y;
    ULONG shape;
  } over[] = {{32, 17, QvActionPointer_BottomRight},
              {22, 2, QvActionPointer_Top},
              {16, 6, QvActionPointer_Move},  // inside, by its top-left corner
              {3, 2, QvToolPointer_Crosshair}};
  for (const auto &o : over) {
    MoveTo(o.x, o.y);
    EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolPointer), o.shape) << "over " << o.x << "," << o.y;
  }

  const ULONG other = Drag(1, 1, 5, 3);  // beyond the margin: a new button
  ASSERT_NE(other, 0u);
  EXPECT_NE(other, button);
  EXPECT_EQ(Entries(), entries + 1);
  EXPECT_EQ(PointsOf(button), (Points{{14, 4}, {30, 4}, {30, 15}, {14, 15}}));
}

}  // namespace
