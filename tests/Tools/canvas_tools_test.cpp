// The crop and transform tools on a headless view: a dragged crop
// rectangle stays within the image, is pending until applied and applies
// as one undoable step; the transform tool moves the layer by whole pixels
// or places it on a quadrilateral, and a click that moves nothing leaves no
// step.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "Qv/CreateObjects.h"
#include "Qv/ListTree.h"
#include "Vls/Tools/CropTool.h"
#include "Vls/Tools/PositionActionTool.h"
#include "Vls/Tools/TransformTool.h"
#include "Vls/Actions/actionparts.h"
#include "modes/RootMode.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Qv/LinkedList.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/MutualExclude.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Tools/tool_testutil.h"
#include "Vls/Actions/classes.h"
#include "Vls/ImageView.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/selection.h"
#include "host/windows/vkeys.h"
#include "host/windows/windows.h"
#include "support/wait_until.h"

// The paint mode's class (modes/PaintMode.cpp) has no header of its own.
ULONG Qv_InitPaintModeClass(Qv_GlobalData *gd);
void Qv_CleanupPaintModeClass();

namespace {

constexpr LONG kW = 40, kH = 30;

class CanvasTools : public tooltest::ToolFixture {
 protected:
  void SetUp() override {
    ToolFixture::SetUp();
    Qv_GlobalData *gd = Qv_GetGlobalData();
    ASSERT_EQ(Qv_InitCropActionClass(gd), 1u);
    ASSERT_EQ(Qv_InitTransformActionClass(gd), 1u);
    ASSERT_EQ(Qv_InitCropToolClass(gd), 1u);
    ASSERT_EQ(Qv_InitTransformToolClass(gd), 1u);
    ASSERT_EQ(Qv_InitRootModeClass(gd), 1u);
    ASSERT_EQ(Qv_InitPaintModeClass(gd), 1u);
    ASSERT_EQ(Qv_InitImageViewClass(gd), 1u);
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    Qv_DoMethod(screen, Qv_OpenObject);
    image = NewImageWithLayer(kW, kH, 24);
    ASSERT_NE(image, nullptr);
    view = reinterpret_cast<Qv_ImageView *>(Qv_DoImageMethod(image, Qv_NewImageView));
    ASSERT_TRUE(view && view->head.window);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Qv_WindowHostWindow(view->head.window) != nullptr; },
                                       std::chrono::seconds(10)));
    ASSERT_TRUE(Qv_SyncWindowObject(view->head.window, 3000));
  }
  void TearDown() override {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) Qv_DisposeObject(*it);
    kept.clear();
    // The viewed image first: it tells the root image it is no longer active.
    for (auto it = images.rbegin(); it != images.rend(); ++it) Qv_DisposeImageObject(*it);
    images.clear();
    WaitForPendingWork();
    Qv_DisposeObject(screen);
    cleanup_graphics();
    Qv_CleanupImageViewClass();
    Qv_CleanupTransformToolClass();
    Qv_CleanupCropToolClass();
    Qv_CleanupTransformActionClass();
    Qv_CleanupCropActionClass();
    Qv_CleanupPaintModeClass();
    Qv_CleanupRootModeClass();
    ToolFixture::TearDown();
  }

  // One event at image pixel (x, y), handed to the tool as the view does.
  IPTR Send(ULONG tool, ULONG cls, ULONG code, LONG x, LONG y) {
    Qv_InputEvent e{};
    e.Class = cls;
    e.Code = code;
    e.MouseX = WORD(ImageToImageViewX(view, x));
    e.MouseY = WORD(ImageToImageViewY(view, y));
    return Qv_DoMethod(tool, Qv_HandleToolInput, Qv_GetImageHandle(image), &e);
  }
  void Drag(ULONG tool, LONG x1, LONG y1, LONG x2, LONG y2) {
    EXPECT_EQ(Send(tool, QvIDCMP_MouseButtons, QvCODE_LeftButtonDown, x1, y1), 1u);
    EXPECT_EQ(Send(tool, QvIDCMP_MouseMove, 0, x2, y2), 1u);
    EXPECT_EQ(Send(tool, QvIDCMP_MouseButtons, QvCODE_LeftButtonUp, x2, y2), 1u);
  }
  std::vector<LONG> Points(ULONG action) {
    std::vector<LONG> xy;
    const ULONG group = ULONG(Qv_DoMethod(action, Qv_GetActionPoints));
    for (ULONG p = group ? ULONG(Qv_DoMethod(group, Qv_GetFirstItem)) : 0; p; p = ULONG(Qv_DoMethod(group, Qv_GetNextItem, p)))
      xy.insert(xy.end(), {Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionX)), Qv_WordToLONG(Qv_DoMethod(p, Qv_GetActionY))});
    return xy;
  }
  ULONG HistoryCount() { return ULONG(Qv_DoMethod(image->history, Qv_GetItemCount)); }
  // The picture's pixel as 0xRRGGBB.
  ULONG Rgb(LONG x, LONG y) {
    return ULONG(image->data_r[y][x]) << 16 | ULONG(image->data_g[y][x]) << 8 | image->data_b[y][x];
  }
  // The committed picture one colour, the current layer wholly painted in
  // another, composited.
  void FillLayerOver(ULONG below, ULONG fill) {
    Qv_Image *layer = image->current_layer;
    for (LONG y = 0; y < kH; ++y)
      for (LONG x = 0; x < kW; ++x)
        image->undo_r[y][x] = below >> 16, image->undo_g[y][x] = below >> 8 & 0xFF, image->undo_b[y][x] = below & 0xFF;
    const UBYTE paint[3] = {UBYTE(fill >> 16), UBYTE(fill >> 8 & 0xFF), UBYTE(fill & 0xFF)};
    std::copy(paint, paint + 3, layer->colour);
    std::copy(paint, paint + 3, layer->pending_colour);
    if (!layer->mode) layer->mode = Qv_CreateObject("PaintMode", QvTAG_Done);  // the layer's own
    ASSERT_NE(layer->mode, 0u);
    std::strcpy(layer->mode_name, "Paint");
    Qv__SetLayerSpans(layer, true);
    Qv_RenderRectangle(layer, 0, 0, kW - 1, kH - 1, 255, 0xFFFFFFFF);
    Qv_FullProcessImage(image);
    ASSERT_EQ(Rgb(kW - 1, kH - 1), fill);
  }
  // The options panel's fields: the last member of each of its first rows.
  std::vector<ULONG> Fields(ULONG tool, int rows) {
    std::vector<ULONG> fields;
    const ULONG panel = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
    for (ULONG m = panel ? ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)) : 0; m && int(fields.size()) < rows;
         m = ULONG(Qv_DoMethod(panel, Qv_GetNextItem, m)))
      fields.push_back(ULONG(Qv_DoMethod(m, Qv_GetLastItem)));
    return fields;
  }

  ULONG screen = 0;
  Qv_Image *image = nullptr;
  Qv_ImageView *view = nullptr;
};

TEST_F(CanvasTools, ACropRectangleStaysInTheImageAndAppliesAsOneStep) {
  const ULONG tool = Keep(Qv_CreateObject("CropTool", QvTAG_Done));
  ASSERT_NE(tool, 0u);
  Qv_DoMethod(tool, Qv_SelectObject, 0);

  // Up and left from the press gives the same rectangle as down and right,
  // the size of the drag: 15 x 11 pixels.
  Drag(tool, 20, 15, 5, 4);
  const ULONG pending = Qv_NewestAction(image);
  ASSERT_EQ(Qv_GetObjectClassID(pending), QvClassID_CropAction);
  EXPECT_EQ(Points(pending), (std::vector<LONG>{5, 4, 20, 4, 20, 15, 5, 15}));
  EXPECT_EQ(image->current_layer->edited_action, pending) << "its outline is the view's overlay";
  EXPECT_EQ(image->width, ULONG(kW)) << "pending, not applied";

  // The bottom-right handle dragged past the image's corner stops at it.
  Drag(tool, 20, 15, kW + 20, kH + 20);
  EXPECT_EQ(Qv_NewestAction(image), pending);
  EXPECT_EQ(Points(pending), (std::vector<LONG>{5, 4, kW, 4, kW, kH, 5, kH}));
  // Dragged inside, the whole box moves, up to the image's edge.
  Drag(tool, 20, 15, 10, 15);
  EXPECT_EQ(Points(pending), (std::vector<LONG>{0, 4, kW - 5, 4, kW - 5, kH, 0, kH}));

  EXPECT_EQ(Send(tool, QvIDCMP_KeyDown, QvVK_Return, 0, 0), 1u);
  EXPECT_EQ(image->width, ULONG(kW - 5));
  EXPECT_EQ(image->height, ULONG(kH - 4));
  ASSERT_EQ(Qv__UndoHistoryAction(image, pending, QvHistory_Replay), 1u);
  EXPECT_EQ(image->width, ULONG(kW));
  EXPECT_EQ(image->height, ULONG(kH));

  // A click is a one-pixel rectangle; Escape drops it from the history.
  const ULONG before = HistoryCount();
  Drag(tool, 7, 8, 7, 8);
  EXPECT_EQ(Points(Qv_NewestAction(image)), (std::vector<LONG>{7, 8, 8, 8, 8, 9, 7, 9}));
  EXPECT_EQ(Send(tool, QvIDCMP_KeyDown, QvVK_Escape, 0, 0), 1u);
  EXPECT_EQ(HistoryCount(), before);
  EXPECT_EQ(image->current_layer->edited_action, 0u);
}

TEST_F(CanvasTools, TheTransformToolMovesOrPlacesTheLayerAndAClickLeavesNoStep) {
  const ULONG tool = Keep(Qv_CreateObject("TransformTool", QvTAG_Done));
  ASSERT_NE(tool, 0u);
  Qv_DoMethod(tool, Qv_SelectObject, 0);
  Qv_Image *layer = image->current_layer;

  const ULONG before = HistoryCount();
  Drag(tool, 20, 15, 20, 15);
  EXPECT_EQ(HistoryCount(), before) << "nothing moved, no step";

  // Inside the frame, away from the corners' handles: the layer moves
  // whole, by whole pixels, no resampling.
  Drag(tool, 20, 15, 23, 17);
  const ULONG move = Qv_NewestAction(image);
  ASSERT_EQ(Qv_GetObjectClassID(move), QvClassID_TransformAction);
  EXPECT_EQ(layer->pos.x, 3);
  EXPECT_EQ(layer->pos.y, 2);
  EXPECT_FALSE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);

  // A corner handle: that corner alone, a new step from where the layer is.
  Drag(tool, 3, 2, 0, 0);
  const ULONG corner = Qv_NewestAction(image);
  ASSERT_NE(corner, move);
  EXPECT_EQ(layer->edited_action, corner) << "its frame is shown";
  // A click moves nothing: no step, and the last one's frame stays shown.
  Drag(tool, 20, 15, 20, 15);
  EXPECT_EQ(Qv_NewestAction(image), corner);
  EXPECT_EQ(layer->edited_action, corner);
  EXPECT_EQ(Points(corner), (std::vector<LONG>{0, 0, kW + 2, 2, kW + 2, kH + 1, 3, kH + 1}));
  EXPECT_TRUE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);

  ASSERT_EQ(Qv__UndoHistoryAction(image, corner, QvHistory_Replay), 1u);
  EXPECT_FALSE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);
  EXPECT_EQ(layer->pos.x, 3);

  // The drag ends where the button comes up, also when the last move
  // there never came (merged away by a later one while the view was busy).
  Send(tool, QvIDCMP_MouseButtons, QvCODE_LeftButtonDown, 3, 2);
  Send(tool, QvIDCMP_MouseMove, 0, 6, 6);
  Send(tool, QvIDCMP_MouseButtons, QvCODE_LeftButtonUp, 12, 9);
  EXPECT_EQ(Points(Qv_NewestAction(image)), (std::vector<LONG>{12, 9, kW + 2, 2, kW + 2, kH + 1, 3, kH + 1}));
}

// The mode chosen in the panel: a drag anywhere moves the frame whole; a
// corner drag keeps the frame a rectangle. The target row makes the steps
// place the selection, leaving the layer where it was.
TEST_F(CanvasTools, TheTransformToolsModeAndTargetRowsChooseHowAndWhatMoves) {
  const ULONG tool = Keep(Qv_CreateObject("TransformTool", QvTAG_Done));
  ASSERT_NE(tool, 0u);
  Qv_DoMethod(tool, Qv_SelectObject, 0);
  const ULONG options = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
  const ULONG mode = ULONG(Qv_DoMethod(options, Qv_FindObjectByName, IPTR("TransformMode")));
  const ULONG target = ULONG(Qv_DoMethod(options, Qv_FindObjectByName, IPTR("TransformTarget")));
  ASSERT_NE(mode, 0u);
  ASSERT_NE(target, 0u);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetMutualExcludeActive), 2u) << "free corners at first";
  Qv_Image *layer = image->current_layer;

  Qv_DoMethod(mode, Qv_SetMutualExcludeActive, 0);
  Drag(tool, 0, 0, 4, 3);  // on the top-left corner, yet the whole frame moves
  EXPECT_EQ(Points(Qv_NewestAction(image)), (std::vector<LONG>{4, 3, kW + 3, 3, kW + 3, kH + 2, 4, kH + 2}));
  EXPECT_FALSE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);

  // The bottom-right corner (off the view) caught by its handle's reach
  // and pulled up and left: its neighbours follow, the top-left corner stays.
  Qv_DoMethod(mode, Qv_SetMutualExcludeActive, 1);
  Drag(tool, kW - 1, kH - 1, kW - 11, kH - 7);
  EXPECT_EQ(Points(Qv_NewestAction(image)), (std::vector<LONG>{4, 3, kW - 7, 3, kW - 7, kH - 4, 4, kH - 4}));
  // The top-right corner: the bottom-left stays.
  Drag(tool, kW - 7, 3, kW - 2, 0);
  EXPECT_EQ(Points(Qv_NewestAction(image)), (std::vector<LONG>{4, 0, kW - 2, 0, kW - 2, kH - 4, 4, kH - 4}));
  // Between drags the step's handles give the pointer its shape.
  const struct {
    LONG x, y;
    ULONG shape;
  } over[] = {{kW - 2, kH - 4, QvActionPointer_BottomRight}, {21, 0, QvActionPointer_Top},
              {21, 13, QvActionPointer_Move}};
  for (const auto &o : over) {
    Send(tool, QvIDCMP_MouseMove, 0, o.x, o.y);
    EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolPointer), o.shape) << "over " << o.x << "," << o.y;
  }

  // Reset: the layer back on its own rectangle, as a new step.
  const ULONG resized = Qv_NewestAction(image);
  Qv__SetActiveImage(image);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_ResetTransformTool), 1u);
  EXPECT_NE(Qv_NewestAction(image), resized);
  EXPECT_FALSE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);
  EXPECT_EQ(layer->pos.x, 0);
  EXPECT_EQ(layer->pos.y, 0);

  // No selection: the selection row makes no step.
  const Qv_ImagePos placed = layer->pos;
  Qv_DoMethod(target, Qv_SetMutualExcludeActive, 1);
  const ULONG before = HistoryCount();
  Send(tool, QvIDCMP_MouseButtons, QvCODE_LeftButtonDown, 10, 10);
  Send(tool, QvIDCMP_MouseButtons, QvCODE_LeftButtonUp, 10, 10);
  EXPECT_EQ(HistoryCount(), before);
  // With one, free corners place the selection on its quadrilateral.
  Qv_HandleSelectionCommand(image, Qv_SelectAll, nullptr);
  ASSERT_NE(image->selection, nullptr);
  Qv_DoMethod(mode, Qv_SetMutualExcludeActive, 2);
  Drag(tool, kW - 1, kH - 1, kW - 6, kH - 3);
  const ULONG moved = Qv_NewestAction(image);
  EXPECT_EQ(Qv_DoMethod(moved, Qv_GetTransformActionTarget), QvTransformTarget_Selection);
  EXPECT_EQ(Points(moved), (std::vector<LONG>{0, 0, kW - 1, 0, kW - 6, kH - 3, 0, kH - 1}));
  EXPECT_TRUE(image->selection_pos.flags & QV_IMAGEPOS_PROJECTIVE);
  EXPECT_EQ(layer->pos.x, placed.x) << "the layer stays";
  EXPECT_EQ(layer->pos.y, placed.y);

  // Left with the frame shown, the step stays and its outline goes.
  EXPECT_EQ(layer->edited_action, moved);
  Qv_DoMethod(tool, Qv_DeselectObject, 0);
  EXPECT_EQ(layer->edited_action, 0u);
  EXPECT_EQ(Qv_NewestAction(image), moved);
}

// The secondary and alpha images a layer's paint layer carries, each of
// its own size: dragged with the transform tool, then put back by Reset on
// their own extent, measured on the image the drag placed (an image
// layer's paint layer is not the layer itself).
TEST_F(CanvasTools, ResetPutsASecondaryOrAlphaImageBackOnItsOwnExtent) {
  Qv_Image *layer =
      reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_ImageLayer, kW, kH, 24));
  ASSERT_NE(layer, nullptr);
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
  Qv_Image *paint = layer->paint_layer;
  ASSERT_TRUE(paint && paint != layer);
  auto picture = [](ULONG width, ULONG height) {
    auto *made = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    EXPECT_TRUE(made && Qv_AllocImage(made, width, height, 24, 0));
    return made;
  };
  struct Placed {  // detached before the images go
    Qv_Image *paint, *secondary, *alpha;
    ~Placed() {
      paint->secondary_image = paint->alpha_image = nullptr;
      Qv_DisposeImageObject(secondary);
      Qv_DisposeImageObject(alpha);
    }
  } placed{paint, picture(12, 9), picture(16, 7)};
  paint->secondary_image = placed.secondary, paint->alpha_image = placed.alpha;
  Qv_ResetImagePos(placed.secondary, &paint->secondary_pos);
  Qv_ResetImagePos(placed.alpha, &paint->alpha_pos);

  const ULONG tool = Keep(Qv_CreateObject("TransformTool", QvTAG_Done));
  ASSERT_NE(tool, 0u);
  Qv_DoMethod(tool, Qv_SelectObject, 0);
  Qv_DoMethod(tool, Qv_SetTransformToolMode, QvPositionActionMode_Move);
  Qv__SetActiveImage(image);
  const struct {
    ULONG target;
    LONG width, height;
    const Qv_ImagePos &pos;
  } cases[] = {{QvTransformTarget_Secondary, 12, 9, paint->secondary_pos},
               {QvTransformTarget_Alpha, 16, 7, paint->alpha_pos},
               {QvTransformTarget_SecondaryAndAlpha, 12, 9, paint->alpha_pos}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target);
    Qv_DoMethod(tool, Qv_SetTransformToolTarget, c.target);
    Drag(tool, 5, 3, 9, 6);
    EXPECT_EQ((std::pair{c.pos.x, c.pos.y}), (std::pair{4, 3})) << "dragged";
    ASSERT_EQ(Qv_DoMethod(tool, Qv_ResetTransformTool), 1u);
    const ULONG reset = Qv_NewestAction(image);
    EXPECT_EQ(Points(reset), (std::vector<LONG>{0, 0, c.width - 1, 0, c.width - 1, c.height - 1, 0, c.height - 1}));
    EXPECT_EQ((std::vector<LONG>{c.pos.x, c.pos.y, LONG(c.pos.width), LONG(c.pos.height)}),
              (std::vector<LONG>{0, 0, c.width, c.height}));
    EXPECT_FALSE(c.pos.flags & QV_IMAGEPOS_PROJECTIVE);
  }
  Qv__SetActiveImage(nullptr);
}

TEST_F(CanvasTools, TheCropAndTransformFieldsShowAndSetTheFrame) {
  Qv__SetActiveImage(image);
  const ULONG transform = Keep(Qv_CreateObject("TransformTool", QvTAG_Done));
  ASSERT_NE(transform, 0u);
  Qv_DoMethod(transform, Qv_SelectObject, 0);
  const std::vector<ULONG> xy = Fields(transform, 2);
  ASSERT_EQ(xy.size(), 2u);
  Qv_Image *layer = image->current_layer;
  Drag(transform, 20, 15, 22, 18);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(xy[0], Qv_GetNumericValue)), layer->pos.x);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(xy[1], Qv_GetNumericValue)), layer->pos.y);
  ULONG before = HistoryCount();
  Qv_DoMethod(xy[0], Qv_SetNumericValue, qv::ToWord(-4));
  EXPECT_EQ(HistoryCount(), before + 1) << "one step";
  EXPECT_EQ(layer->pos.x, -4);
  EXPECT_EQ(layer->pos.y, 3);

  const ULONG crop = Keep(Qv_CreateObject("CropTool", QvTAG_Done));
  ASSERT_NE(crop, 0u);
  Qv_DoMethod(crop, Qv_SelectObject, 0);
  const std::vector<ULONG> fields = Fields(crop, 4);
  ASSERT_EQ(fields.size(), 4u);
  auto shown = [&] {
    std::vector<LONG> v;
    for (ULONG f : fields) v.push_back(LONG(Qv_ULONGToFloat(ULONG(Qv_DoMethod(f, Qv_GetMeasurementValue)))));
    return v;
  };
  Drag(crop, 5, 4, 20, 15);
  const ULONG pending = Qv_NewestAction(image);
  EXPECT_EQ(shown(), (std::vector<LONG>{5, 4, 15, 11})) << "the size of the drag";
  // Typed: the width sizes it from its left; a left past the image's edge
  // stops where the rectangle still fits; the height is kept within the image.
  Qv_DoMethod(fields[2], Qv_SetMeasurementValue, Qv_FloatToULONG(10.0f));
  EXPECT_EQ(Points(pending), (std::vector<LONG>{5, 4, 15, 4, 15, 15, 5, 15}));
  Qv_DoMethod(fields[0], Qv_SetMeasurementValue, Qv_FloatToULONG(35.0f));
  EXPECT_EQ(Points(pending), (std::vector<LONG>{kW - 10, 4, kW, 4, kW, 15, kW - 10, 15}));
  Qv_DoMethod(fields[3], Qv_SetMeasurementValue, Qv_FloatToULONG(100.0f));
  EXPECT_EQ(Points(pending), (std::vector<LONG>{kW - 10, 4, kW, 4, kW, kH, kW - 10, kH}));
  EXPECT_EQ(shown(), (std::vector<LONG>{kW - 10, 4, 10, kH - 4}));
  EXPECT_EQ(Send(crop, QvIDCMP_KeyDown, QvVK_Return, 0, 0), 1u);
  EXPECT_EQ(image->width, ULONG(10));
}

}  // namespace

namespace {

// A layer filled with a colour over a picture, its bottom-right corner
// dragged by the transform tool: the picture's data holds the colour inside
// the layer's new frame and the committed pixels outside it. A free corner
// dragged to where the frame would fold stays where it was: the layer is
// never shown outside its frame.
TEST_F(CanvasTools, ALayerPlacedOnItsCornersIsCompositedInsideItsFrame) {
  constexpr ULONG kBelow = 0x204060, kFill = 0xF0A010;
  constexpr ULONG kResize = 1, kFree = 2;
  struct Pixel {
    LONG x, y;
    ULONG want;
  };
  const struct {
    const char *what;
    ULONG mode;
    LONG to_x, to_y;
    std::vector<Pixel> pixels;
  } cases[] = {
      // The frame kept a rectangle: the layer on the top-left quarter.
      {"resized to a quarter", kResize, kW / 2 - 1, kH / 2 - 1,
       {{3, 3, kFill}, {kW / 2 - 3, kH / 2 - 3, kFill}, {kW / 2 + 3, 3, kBelow}, {3, kH / 2 + 3, kBelow},
        {kW - 2, kH - 2, kBelow}}},
      // A free corner pulled in: the frame (0, 0), (39, 0), (29, 21), (0, 29).
      {"a free corner pulled in", kFree, 29, 21,
       {{3, 3, kFill}, {20, 12, kFill}, {35, 15, kBelow}, {kW - 2, kH - 2, kBelow}, {20, 27, kBelow}}},
      // Past the diagonal from the top-right to the bottom-left corner the
      // frame would fold: the corner stays, the layer stays whole.
      {"a free corner past the diagonal", kFree, kW / 4, kH / 4,
       {{3, 3, kFill}, {kW - 2, kH - 2, kFill}, {kW - 2, 2, kFill}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    image->current_layer->pos = Qv_ImagePos{};
    ASSERT_NO_FATAL_FAILURE(FillLayerOver(kBelow, kFill));

    const ULONG tool = Keep(Qv_CreateObject("TransformTool", QvTAG_Done));
    ASSERT_NE(tool, 0u);
    Qv_DoMethod(tool, Qv_SelectObject, 0);
    const ULONG options = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
    Qv_DoMethod(ULONG(Qv_DoMethod(options, Qv_FindObjectByName, IPTR("TransformMode"))), Qv_SetMutualExcludeActive,
                c.mode);
    Drag(tool, kW - 1, kH - 1, c.to_x, c.to_y);
    for (const Pixel &p : c.pixels)
      EXPECT_EQ(Rgb(p.x, p.y), p.want) << std::hex << Rgb(p.x, p.y) << " at " << std::dec << p.x << "," << p.y;
    Qv_DoMethod(tool, Qv_DeselectObject, 0);
  }
}

}  // namespace

namespace {

// The crop requester's panel: the tool's four fields in two rows (left and
// top, width and height) above the magnifier and the unit chooser. Typed
// values give the rectangle, which Apply crops to without a drag.
TEST_F(CanvasTools, TheCropRequestersPanelHoldsTheFieldsAndAppliesTheirRectangle) {
  Qv__SetActiveImage(image);
  const ULONG crop = Keep(Qv_CreateObject("CropTool", QvTAG_Done));
  ASSERT_NE(crop, 0u);
  const ULONG own = ULONG(Qv_DoMethod(crop, Qv_GetToolOptions));
  const std::vector<ULONG> fields = Fields(crop, 4);
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(Qv_DoMethod(crop, Qv_CropToolBuildEdits), 0u);
  const ULONG panel = ULONG(Qv_DoMethod(crop, Qv_GetToolOptions));
  ASSERT_NE(panel, 0u);
  EXPECT_NE(panel, own);
  // Each of the first two rows: two label-and-field pairs; the fields are
  // the tool's own, in their order.
  std::vector<ULONG> rows;
  for (ULONG m = ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(panel, Qv_GetNextItem, m)))
    rows.push_back(m);
  ASSERT_EQ(rows.size(), 3u);
  std::vector<ULONG> placed;
  for (int r = 0; r < 2; ++r)
    for (ULONG pair = ULONG(Qv_DoMethod(rows[r], Qv_GetFirstItem)); pair;
         pair = ULONG(Qv_DoMethod(rows[r], Qv_GetNextItem, pair)))
      placed.push_back(ULONG(Qv_DoMethod(pair, Qv_GetLastItem)));
  EXPECT_EQ(placed, fields);
  ULONG members = 0;
  for (ULONG m = ULONG(Qv_DoMethod(rows[2], Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(rows[2], Qv_GetNextItem, m)))
    ++members;
  EXPECT_GE(members, 1u) << "the magnifier's row";

  // A drag still shows in the moved fields; Clear drops it, then the
  // typed rectangle is cropped to.
  Qv_DoMethod(crop, Qv_SelectObject, 0);
  Drag(crop, 5, 4, 20, 15);
  EXPECT_EQ(Qv_ULONGToFloat(ULONG(Qv_DoMethod(fields[2], Qv_GetMeasurementValue))), 15.0f);
  Qv_DoMethod(crop, Qv_CropToolClear);
  const float typed[4] = {3, 2, 12, 9};
  for (int i = 0; i < 4; ++i) Qv_DoMethod(fields[i], Qv_SetMeasurementValue, Qv_FloatToULONG(typed[i]));
  EXPECT_EQ(image->width, ULONG(kW)) << "typing alone crops nothing";
  // The typed rectangle is pending, so its outline shows in the view.
  const ULONG pending = Qv_NewestAction(image);
  ASSERT_EQ(Qv_GetObjectClassID(pending), QvClassID_CropAction) << "no outline of the typed rectangle";
  EXPECT_EQ(Points(pending), (std::vector<LONG>{3, 2, 15, 2, 15, 11, 3, 11}));
  EXPECT_EQ(Qv_DoMethod(crop, Qv_CropToolApply), 1u);
  EXPECT_EQ(image->width, 12u);
  EXPECT_EQ(image->height, 9u);
  // A rectangle less than a pixel wide is not applied.
  Qv_DoMethod(fields[2], Qv_SetMeasurementValue, Qv_FloatToULONG(0.0f));
  EXPECT_EQ(Qv_DoMethod(crop, Qv_CropToolApply), 0u);
  EXPECT_EQ(image->width, 12u);
}

// Leaving a crop tool drops the pending rectangles of every image, also
// one another crop tool drew; that tool forgets it.
TEST_F(CanvasTools, LeavingTheCropToolDropsEveryPendingRectangle) {
  Qv__SetActiveImage(image);
  ASSERT_TRUE(Qv_AddImageToList(image));
  const ULONG first = Keep(Qv_CreateObject("CropTool", QvTAG_Done));
  const ULONG second = Keep(Qv_CreateObject("CropTool", QvTAG_Done));
  ASSERT_TRUE(first && second);
  const ULONG before = HistoryCount();
  Drag(first, 5, 4, 20, 15);
  const ULONG mine = Qv_NewestAction(image);
  ASSERT_EQ(Qv_GetObjectClassID(mine), QvClassID_CropAction);
  // The other tool's rectangle, selected in the history.
  Drag(second, 2, 2, 9, 9);
  const ULONG other = Qv_NewestAction(image);
  ASSERT_NE(other, mine);
  Qv_DoMethod(other, Qv_SelectObject);
  ASSERT_EQ(ULONG(Qv_DoMethod(image->history, Qv_GetListTreeActiveItem)), other);
  Qv_DoMethod(first, Qv_DeselectObject, 0);
  EXPECT_EQ(HistoryCount(), before) << "both rectangles dropped";
  EXPECT_EQ(image->current_layer->edited_action, 0u);
  // The second tool drew nothing since: Return and Clear find nothing.
  EXPECT_EQ(Send(second, QvIDCMP_KeyDown, QvVK_Return, 0, 0), 2u);
  Qv_DoMethod(second, Qv_CropToolClear);
  EXPECT_EQ(image->width, ULONG(kW));
  Qv_RemoveImageFromList(image);
}

}  // namespace

namespace {

// A free corner dragged to just short of the diagonal from the top-right
// to the bottom-left corner, the frame all but folded: the layer shows
// inside its frame only, wherever on the way the corner stops.
TEST_F(CanvasTools, ALayerOnAnAlmostFoldedFrameShowsOnlyInsideIt) {
  constexpr ULONG kBelow = 0x204060, kFill = 0xF0A010;
  ASSERT_NO_FATAL_FAILURE(FillLayerOver(kBelow, kFill));
  Qv_Image *layer = image->current_layer;
  const ULONG tool = Keep(Qv_CreateObject("TransformTool", QvTAG_Done));
  ASSERT_NE(tool, 0u);
  Qv_DoMethod(tool, Qv_SelectObject, 0);
  // Every corner within about three pixels of the line from (39, 0) to
  // (0, 29), on the frame's side of it.
  for (LONG cx = 8; cx < kW - 4; ++cx) {
    for (LONG cy = 4; cy < kH - 2; ++cy) {
      const LONG side = -(kW - 1) * cy - (kH - 1) * (cx - (kW - 1));
      if (side >= 0 || side < -3 * kW) continue;
      SCOPED_TRACE(testing::Message() << "corner at " << cx << "," << cy);
      layer->pos = Qv_ImagePos{};
      Qv_FullProcessImage(image);
      Drag(tool, kW - 1, kH - 1, cx, cy);
      const LONG xy[8] = {0, 0, kW - 1, 0, cx, cy, 0, kH - 1};
      ASSERT_EQ(Points(Qv_NewestAction(image)), std::vector<LONG>(xy, xy + 8));
      int shown_outside = 0;
      for (LONG y = 0; y < kH; ++y)
        for (LONG x = 0; x < kW; ++x) {
          // More than a pixel outside a side (the frame runs clockwise on
          // the screen, so its inside is right of every side).
          bool outside = false;
          for (int i = 0; i < 4; ++i) {
            const double ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[(2 * i + 2) % 8], by = xy[(2 * i + 3) % 8];
            const double d = ((bx - ax) * (y + 0.5 - ay) - (by - ay) * (x + 0.5 - ax)) / std::hypot(bx - ax, by - ay);
            outside = outside || d < -1.5;
          }
          if (outside && Rgb(x, y) != kBelow) ++shown_outside;
        }
      EXPECT_EQ(shown_outside, 0);
      Qv_DoMethod(tool, Qv_DeselectObject, 0);
    }
  }
}

}  // namespace
