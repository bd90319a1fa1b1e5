// The canvas tools as a user meets them on a real X server: each tool is
// picked by its button in a toolbar window; an ellipse is dragged on a grey
// image's paint layer and fixed into the image, filled by a click inside
// it with the fill tool, the image is cropped round it (Return applies the
// rectangle), and the layer with the fill is dragged aside with the
// transform tool, then shrunk by its corner with the frame kept a
// rectangle, and the selection placed on a quadrilateral by one corner.
// The server's pixels are checked after each step, and the screen is saved
// ("ellipse", "filled", "cropped", "moved", "shrunk", "selection"; see
// tool_scene.h).
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Qv/MutualExclude.h"
#include "Qv/Window.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/Image.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/selection.h"
#include "media/classes.h"
#include "modes/classes.h"
#include "tests/support/class_rows.h"
#include "tests/support/wait_until.h"
#include "tool_scene.h"
#include "x11_probe.h"

namespace {

using x11tools::kGreyPixel;
using x11tools::kWaitMs;

// Red as the brush leaves it (its full cover may round to 254), or the
// untouched grey.
bool Looks(uint32_t pixel, bool red) {
  const int r = int(pixel >> 16 & 0xFF), g = int(pixel >> 8 & 0xFF), b = int(pixel & 0xFF);
  return red ? r >= 250 && g <= 4 && b <= 4 : pixel == kGreyPixel;
}

// An image pixel and the colour the view should show there.
struct Expect {
  int x, y;
  bool red;
  const char *what;
};

TEST(X11CanvasTools, EllipseFillCropAndMove) {
  x11tools::ToolScene scene({QV_MODE_CLASSES(QV_CLASS_NAME) QV_MEDIA_CLASSES(QV_CLASS_NAME) "RootAction",
                             "PointAction", "FloodFillAction", "CollapseAction", "CropAction", "TransformAction",
                             "RootTool", "EllipseTool", "FillTool", "CropTool", "PositionActionTool", "TransformTool"});
  // A 7-pixel brush.
  ASSERT_NO_FATAL_FAILURE(scene.SetUp({"EllipseTool", "FillTool", "CropTool", "TransformTool"}, 7));
  Qv_Image *image = scene.image, *layer = scene.layer;
  const Qv_ImageView *view = scene.view;
  const std::vector<ULONG> &tools = scene.tools;
  auto pick = [&](ULONG tool) { scene.Pick(tool); };

  // Each press, move and release is waited for as a user's hand would:
  // the view's window has handled it.
  auto settle = [&] { Qv_SyncWindowObject(view->head.window, kWaitMs); };
  // `started` tells that the tool has had the press, `at(x, y)` that it has
  // had the move to image pixel (x, y).
  auto drag = [&](int x0, int y0, int x1, int y1, const std::function<bool()> &started,
                  const std::function<bool(int, int)> &at) {
    const x11view::Place o = scene.Origin();
    probe::MoveTo(o.x + x0, o.y + y0);
    settle();
    probe::Button(1, true);
    ASSERT_TRUE(testsupport::WaitUntil(started, std::chrono::seconds(30))) << "the press at " << x0 << "," << y0;
    for (int i = 1; i <= 4; ++i) {
      const int x = x0 + (x1 - x0) * i / 4, y = y0 + (y1 - y0) * i / 4;
      probe::MoveTo(o.x + x, o.y + y);
      ASSERT_TRUE(testsupport::WaitUntil([&] { return at(x, y); }, std::chrono::seconds(30))) << "the move to " << x << "," << y;
    }
    probe::Button(1, false);
    settle();
  };
  auto history_grew = [&](ULONG before) { return [&image, before] { return Qv_NewestAction(image) != before; }; };
  // The far corner of the box of the step being dragged (`step` answers it).
  auto box_reaches = [&](auto step, int x, int y) {
    return x11tools::UnderImageLock(image, [&] {
      const ULONG action = step();
      const auto *box = action ? reinterpret_cast<const LONG *>(Qv_DoMethod(action, Qv_GetActionBox)) : nullptr;
      return box && box[0] + box[2] - 1 == x && box[1] + box[3] - 1 == y;
    });
  };
  auto edited = [&] { return __atomic_load_n(&layer->edited_action, __ATOMIC_ACQUIRE); };
  auto newest_changes = [&](ULONG before) {
    return testsupport::WaitUntil([&] { return Qv_NewestAction(image) != before; }, std::chrono::seconds(30));
  };
  // The view's place is asked again each time: a crop shrinks the window.
  auto shown_pixel = [&](int x, int y) {
    const x11view::Place o = scene.Origin();
    return probe::RootPixel(o.x + x, o.y + y);
  };
  auto expect = [&](std::initializer_list<Expect> checks, const char *step) {
    for (const Expect &c : checks) {
      EXPECT_TRUE(testsupport::WaitUntil([&] { return Looks(shown_pixel(c.x, c.y), c.red); },
                                         std::chrono::milliseconds(kWaitMs)))
          << step << ", " << c.what << ": 0x" << std::hex << shown_pixel(c.x, c.y);
    }
    scene.SaveStep(step);
  };
  ASSERT_TRUE(probe::WaitForPixel(scene.Origin().x + 100, scene.Origin().y + 60, kGreyPixel, kWaitMs));

  // An ellipse about (100, 60) with radii 40 and 30, outlined.
  ASSERT_NO_FATAL_FAILURE(pick(tools[0]));
  ULONG before = Qv_NewestAction(image);
  ASSERT_NO_FATAL_FAILURE(drag(
      100, 60, 140, 90, [&] { return edited() != 0; }, [&](int x, int y) { return box_reaches(edited, x, y); }));
  ASSERT_TRUE(newest_changes(before));
  expect({{60, 60, true, "the left end"}, {140, 60, true, "the right end"}, {100, 30, true, "the top"},
          {100, 90, true, "the bottom"}, {100, 60, false, "the inside"}, {20, 20, false, "outside"}},
         "ellipse");

  // The outline is fixed into the image (the fill follows the image's own
  // pixels), then filled by a click inside.
  before = Qv_NewestAction(image);
  Qv_DoImageMethod(image, Qv_FixLayer, 0);
  ASSERT_TRUE(newest_changes(before));
  ASSERT_NO_FATAL_FAILURE(pick(tools[1]));
  before = Qv_NewestAction(image);
  const x11view::Place o = scene.Origin();
  probe::Click(o.x + 100, o.y + 60, 1);
  ASSERT_TRUE(newest_changes(before));
  expect({{100, 60, true, "the centre"}, {75, 50, true, "inside, left"}, {125, 75, true, "inside, right"},
          {20, 20, false, "outside"}, {180, 100, false, "outside, bottom right"}},
         "filled");

  // Cropped to 50..159 x 20..99 by a drag of 110 x 80 pixels from (50, 20):
  // the ellipse's centre is at (50, 40).
  ASSERT_NO_FATAL_FAILURE(pick(tools[2]));
  before = Qv_NewestAction(image);
  ASSERT_NO_FATAL_FAILURE(drag(50, 20, 160, 100, history_grew(before),
                               [&](int x, int y) { return box_reaches([&] { return Qv_NewestAction(image); }, x, y); }));
  probe::MoveTo(o.x + 100, o.y + 60);
  probe::TypeKey(XK_Return);
  auto size = [&] { return x11tools::UnderImageLock(image, [&] { return std::pair{image->width, image->height}; }); };
  ASSERT_TRUE(testsupport::WaitUntil([&] { return size() == std::pair<ULONG, ULONG>{110, 80}; },
                                     std::chrono::seconds(30)))
      << size().first << " x " << size().second;
  expect({{50, 40, true, "the centre"}, {20, 40, true, "inside, near the left end"}, {3, 3, false, "a corner"},
          {95, 40, false, "beyond the right end"}},
         "cropped");

  // The layer (the fill) dragged 30 to the right, by whole pixels; the
  // outline, fixed in the image, stays.
  ASSERT_NO_FATAL_FAILURE(pick(tools[3]));
  before = Qv_NewestAction(image);
  auto place = [&] { return x11tools::UnderImageLock(image, [&] { return layer->pos; }); };
  ASSERT_NO_FATAL_FAILURE(drag(50, 40, 80, 40, history_grew(before),
                               [&](int x, int y) { return place().x == x - 50 && place().y == y - 40; }));
  ASSERT_TRUE(newest_changes(before));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return place().x == 30 && place().y == 0; }, std::chrono::seconds(30)))
      << "the layer at " << place().x << "," << place().y;
  expect({{80, 40, true, "the fill's centre"}, {20, 40, false, "where the fill's left side was"},
          {95, 40, true, "the fill past the outline"}, {10, 40, true, "the outline"}, {3, 40, false, "left of the outline"}},
         "moved");

  // The transform tool's panel rows as the user sets them: the mode that
  // keeps the frame a rectangle. The bottom-left corner (30, 79) dragged up
  // to (30, 39) halves the layer's height about its top edge.
  const ULONG options = ULONG(Qv_DoMethod(tools[3], Qv_GetToolOptions));
  auto row = [&](const char *name) { return ULONG(Qv_DoMethod(options, Qv_FindObjectByName, IPTR(name))); };
  ASSERT_NE(row("TransformMode"), 0u);
  ASSERT_NE(row("TransformTarget"), 0u);
  Qv_DoMethod(row("TransformMode"), Qv_SetMutualExcludeActive, 1);
  auto corner_at = [&](int corner) {
    return [&image, corner](int x, int y) {
      return x11tools::UnderImageLock(image, [&] {
        LONG xy[8] = {};
        const ULONG a = Qv_NewestAction(image);
        return a && Qv__ReadActionPoints(a, xy, 4) == 4 && xy[2 * corner] == x && xy[2 * corner + 1] == y;
      });
    };
  };
  before = Qv_NewestAction(image);
  ASSERT_NO_FATAL_FAILURE(drag(30, 79, 30, 39, history_grew(before), corner_at(3)));
  LONG shrunk[8] = {};
  ASSERT_EQ(Qv__ReadActionPoints(Qv_NewestAction(image), shrunk, 4), 4u);
  EXPECT_EQ(std::vector<LONG>(shrunk, shrunk + 8), (std::vector<LONG>{30, 0, 139, 0, 139, 39, 30, 39}))
      << "the neighbours followed the corner";
  EXPECT_TRUE(place().flags & QV_IMAGEPOS_PROJECTIVE);
  EXPECT_EQ(place().bbox[3], 39) << "the layer ends at the dragged row";
  scene.SaveStep("shrunk");

  // The selection: all of the image, its bottom-right corner dragged in
  // with free corners.
  Qv_HandleSelectionCommand(image, Qv_SelectAll, nullptr);
  ASSERT_NE(image->selection, nullptr);
  Qv_DoMethod(row("TransformTarget"), Qv_SetMutualExcludeActive, 1);
  Qv_DoMethod(row("TransformMode"), Qv_SetMutualExcludeActive, 2);
  before = Qv_NewestAction(image);
  ASSERT_NO_FATAL_FAILURE(drag(109, 79, 70, 60, history_grew(before), corner_at(2)));
  auto selection_place = [&] { return x11tools::UnderImageLock(image, [&] { return image->selection_pos; }); };
  EXPECT_TRUE(testsupport::WaitUntil([&] { return (selection_place().flags & QV_IMAGEPOS_PROJECTIVE) != 0; },
                                     std::chrono::seconds(30)));
  EXPECT_EQ(selection_place().corners[6], 70);
  EXPECT_EQ(selection_place().corners[7], 60);
  EXPECT_EQ(place().x, 30) << "the layer stays";
  scene.SaveStep("selection");

}

}  // namespace
