// The levels panel's black, grey and white point buttons: a button down
// makes the colour picker the current tool, whose pick on the image (its
// committed pixels) sets that point; the other buttons go up; a button up
// again gives the first draw tool back.
#include <gtest/gtest.h>

#include <functional>

#include "Qv/Button.h"
#include "Qv/LinkedList.h"
#include "Tools/tool_testutil.h"
#include "Vls/Tools/ColourPickerTool.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagebase.h"
#include "modes/LevelsMode.h"
#include "modes/RootMode.h"
#include "modes/classes.h"

namespace {

class LevelsPickerTest : public tooltest::ViewToolFixture {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    ASSERT_EQ(Qv_InitRootModeClass(Qv_GetGlobalData()), 1u);
    ASSERT_EQ(Qv_InitLevelsModeClass(Qv_GetGlobalData()), 1u);
    ASSERT_NO_FATAL_FAILURE(Show());
    draw_tool = Keep(Qv_CreateObject("DrawTool", QvTAG_Done));
    ASSERT_NE(draw_tool, 0u);
    Qv_ImageBase->DrawTool = draw_tool;
  }
  void TearDown() override {
    if (mode) Qv_DisposeObject(mode);
    if (panel) Qv_DisposeObject(panel);
    Qv_ImageBase->DrawTool = 0;
    ViewToolFixture::TearDown();
    Qv_CleanupLevelsModeClass();
    Qv_CleanupRootModeClass();
  }
  // The panel's last five plain buttons, in order: black, grey, white,
  // auto, reset (the sliders' own buttons come before them).
  std::vector<ULONG> Buttons(ULONG group) {
    std::vector<ULONG> found;
    std::function<void(ULONG)> walk = [&](ULONG g) {
      for (ULONG m = ULONG(Qv_DoMethod(g, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(g, Qv_GetNextItem, m))) {
        if (Qv_GetObjectClassID(m) == Qv_ButtonClassID) found.push_back(m);
        else walk(m);
      }
    };
    walk(group);
    if (found.size() > 5) found.erase(found.begin(), found.end() - 5);
    return found;
  }
  void Toggle(ULONG button, bool down) {
    Qv_DoMethod(button, Qv_SetButtonSelected, down ? 1 : 0);
    Qv_DoNotify(button, Qv_ButtonPressed, 0);
  }
  float Setting(int channel, int field) {
    return Qv_ULONGToFloat(ULONG(Qv_DoMethod(mode, Qv_LevelsChannelSetter(channel, field) + 10)));
  }
  // Committed and pending pixels differ: the picker reads the committed.
  void Paint(LONG x, LONG y, UBYTE r, UBYTE g, UBYTE b) {
    image->undo_r[y][x] = r, image->undo_g[y][x] = g, image->undo_b[y][x] = b;
    image->data_r[y][x] = image->data_g[y][x] = image->data_b[y][x] = 128;
  }

  ULONG draw_tool = 0, mode = 0, panel = 0;
};

TEST_F(LevelsPickerTest, APickerButtonPicksItsPointWithTheColourPicker) {
  mode = Qv_CreateObject("LevelsMode", QvTAG_Done);
  ASSERT_NE(mode, 0u);
  Qv_DoMethod(mode, Qv_SetModeImage, image);
  panel = ULONG(Qv_DoMethod(mode, Qv_CreateModePanel));
  ASSERT_NE(panel, 0u);
  const std::vector<ULONG> buttons = Buttons(panel);
  ASSERT_EQ(buttons.size(), 5u);
  Paint(10, 10, 40, 50, 60);
  Paint(12, 8, 220, 210, 200);

  // Black point.
  Toggle(buttons[0], true);
  const ULONG picker = Qv_CurrentTool();
  ASSERT_NE(picker, 0u);
  EXPECT_EQ(Qv_GetObjectClassID(picker), QvClassID_ColourPickerTool);
  EXPECT_EQ(Qv_DoMethod(picker, Qv_GetColourPickerMode), ULONG(QvPicker_BasePlanes | QvPicker_Report));
  Press(10, 10);
  Release(10, 10);
  EXPECT_FLOAT_EQ(Setting(1, 0), 40.0f);
  EXPECT_FLOAT_EQ(Setting(2, 0), 50.0f);
  EXPECT_FLOAT_EQ(Setting(3, 0), 60.0f);

  // White point: the black button goes up; the same picker picks.
  Toggle(buttons[2], true);
  EXPECT_EQ(Qv_DoMethod(buttons[0], Qv_GetButtonSelected), 0u);
  EXPECT_EQ(Qv_CurrentTool(), picker);
  Press(12, 8);
  Release(12, 8);
  EXPECT_FLOAT_EQ(Setting(1, 2), 220.0f);
  EXPECT_FLOAT_EQ(Setting(2, 2), 210.0f);
  EXPECT_FLOAT_EQ(Setting(3, 2), 200.0f);

  // Grey point: each channel's gamma from the pick's luminance.
  Paint(5, 5, 100, 128, 160);
  Toggle(buttons[1], true);
  Press(5, 5);
  Release(5, 5);
  const double lum = 0.212671 * 100 + 0.715160 * 128 + 0.072169 * 160;
  EXPECT_NEAR(Setting(1, 1), std::log(100 / 255.0) / std::log(lum / 255.0), 1e-4);
  EXPECT_NEAR(Setting(3, 1), std::log(160 / 255.0) / std::log(lum / 255.0), 1e-4);

  // Up again: the draw tool is back.
  Toggle(buttons[1], false);
  EXPECT_EQ(Qv_CurrentTool(), draw_tool);

  // The picker goes with the mode, current or not.
  Toggle(buttons[0], true);
  EXPECT_EQ(Qv_CurrentTool(), picker);
  Qv_DisposeObject(mode);
  mode = 0;
  EXPECT_EQ(Qv_CurrentTool(), 0u);
}

}  // namespace
