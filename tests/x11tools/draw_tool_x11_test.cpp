// The draw tool as a user meets it on a real X server: its button in a
// toolbar window is pressed, a stroke is dragged across an image in its
// view window, then undone and redone. The stroke's pixels are checked on
// the server after each step, and the screen is saved at each step
// ("painted", "undone", "redone"; see tool_scene.h).
#include <gtest/gtest.h>

#include "Qv/LinkedList.h"
#include "Qv/ToolButton.h"
#include "Qv/Window.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "media/classes.h"
#include "modes/classes.h"
#include "tests/support/class_rows.h"
#include "tests/support/wait_until.h"
#include "tool_scene.h"
#include "x11_probe.h"

namespace {

using x11tools::kGreyPixel;
using x11tools::kWaitMs;
constexpr uint32_t kRed = 0xFF0000;

TEST(X11DrawTool, PaintUndoAndRedoAStroke) {
  x11tools::ToolScene scene({QV_MODE_CLASSES(QV_CLASS_NAME) QV_MEDIA_CLASSES(QV_CLASS_NAME) "RootAction",
                             "PointAction", "RootTool", "DrawTool"});
  // A 9-pixel brush.
  ASSERT_NO_FATAL_FAILURE(scene.SetUp({"DrawTool"}, 9));
  Qv_Image *image = scene.image;
  const ULONG tool = scene.tools[0];

  // The user presses the tool's button.
  ASSERT_NO_FATAL_FAILURE(scene.Pick(tool));
  EXPECT_EQ(Qv_DoMethod(Qv_ToolButtonOf(Qv_GetObjectInstance(tool)), Qv_GetToolButtonState), 1u);

  // A stroke from (40, 60) to (160, 60), dragged in steps.
  const x11view::Place o = scene.Origin();
  ASSERT_TRUE(probe::WaitForPixel(o.x + 100, o.y + 60, kGreyPixel, kWaitMs));
  // Each event is waited for as a user's hand would: the stroke's point
  // count tells that the tool has had it (the press gives two: the stroke's
  // start and its first dab).
  auto points = [&] {
    const ULONG action = Qv_NewestAction(image);
    const ULONG group = action ? ULONG(Qv_DoMethod(action, Qv_GetActionPoints)) : 0;
    return group ? ULONG(Qv_DoMethod(group, Qv_GetItemCount)) : 0;
  };
  auto wait_for_points = [&](ULONG count) {
    return testsupport::WaitUntil([&] { return points() == count; }, std::chrono::seconds(30));
  };
  probe::MoveTo(o.x + 40, o.y + 60);
  probe::Button(1, true);
  ASSERT_TRUE(wait_for_points(2));
  ULONG expected = 2;
  for (int x = 50; x <= 160; x += 10) {
    probe::MoveTo(o.x + x, o.y + 60);
    ASSERT_TRUE(wait_for_points(++expected)) << "at " << x;
  }
  probe::Button(1, false);
  Qv_SyncWindowObject(scene.view->head.window, kWaitMs);

  struct Check {
    int x, y;
    bool on_stroke;
    const char *what;
  };
  const Check checks[] = {{100, 60, true, "the stroke's middle"}, {40, 60, true, "where it was pressed"},
                          {160, 60, true, "where it was let go"}, {100, 80, false, "below it"},
                          {180, 60, false, "past its end"}};
  auto expect_stroke = [&](bool painted, const char *step) {
    for (const Check &c : checks) {
      const uint32_t want = c.on_stroke && painted ? kRed : kGreyPixel;
      EXPECT_TRUE(probe::WaitForPixel(o.x + c.x, o.y + c.y, want, kWaitMs))
          << step << ", " << c.what << ": 0x" << std::hex << probe::RootPixel(o.x + c.x, o.y + c.y);
    }
    scene.SaveStep(step);
  };
  expect_stroke(true, "painted");

  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(Qv_NewestAction(image), 0u);
  expect_stroke(false, "undone");

  EXPECT_EQ(Qv__RedoHistoryAction(image), 1u);
  expect_stroke(true, "redone");
}

}  // namespace
