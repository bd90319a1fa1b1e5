// Buttons and choosers driven by input events: the press, leave and
// release rules of Button, toggles and shortcut keys, ToolButton states,
// CheckBox, MutualExclude and Cycle, and what each one notifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Qv/BitMap.h"
#include "Qv/Button.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Cycle.h"
#include "Qv/MutualExclude.h"
#include "Qv/PopUp.h"
#include "Qv/ToolButton.h"
#include "control_fixture.h"

namespace {

using controlfixture::Heard;

class ControlTest : public controlfixture::ControlWindow {
 protected:
  IPTR Send(ULONG object, ULONG cls, ULONG code, LONG x, LONG y) { return Input(object, cls, code, x, y); }

  // A button with a label, placed at (10, 10) 80 x 24.
  ULONG LabelButton() {
    const ULONG button = Qv_CreateObjects(0, Qv_TokenChild, "Button", Qv_TokenLabel, "Press", Qv_TokenEnd);
    objects.push_back(button);
    Qv_DoMethod(button, Qv_SetDrawInfo, &di);
    Qv_DoMethod(button, Qv_AskObjectSize);
    Qv_DoMethod(button, Qv_SetObjectBox, 10, 10, 80, 24);
    return button;
  }
};

TEST_F(ControlTest, ButtonFiresOnceOnReleaseOverIt) {
  const ULONG button = LabelButton();
  Heard pressed;
  pressed.Listen(button, Qv_ButtonPressed);
  Press(button, 20, 20);
  EXPECT_EQ(Qv_DoMethod(button, Qv_GetButtonSelected), 1u);
  EXPECT_TRUE(pressed.values.empty());
  Move(button, 30, 20);
  Release(button, 30, 20);
  EXPECT_EQ(pressed.values.size(), 1u);
  EXPECT_EQ(Qv_DoMethod(button, Qv_GetButtonSelected), 0u);

  // Pressed, moved off, released outside: cancelled, nothing fired.
  Press(button, 20, 20);
  Move(button, 200, 120);
  EXPECT_EQ(Qv_DoMethod(button, Qv_GetButtonSelected), 0u);
  Release(button, 200, 120);
  // Pressed, moved off and back, released over it: fires.
  Press(button, 20, 20);
  Move(button, 200, 120);
  Move(button, 25, 15);
  EXPECT_EQ(Qv_DoMethod(button, Qv_GetButtonSelected), 1u);
  Release(button, 25, 15);
  EXPECT_EQ(pressed.values.size(), 2u);
  // A press elsewhere is not the button's.
  Press(button, 150, 100);
  Release(button, 150, 100);
  EXPECT_EQ(pressed.values.size(), 2u);
}

TEST_F(ControlTest, ToggleFiresOnEveryPressAlternating) {
  const ULONG button = LabelButton();
  Qv_DoMethod(button, Qv_SetButtonToggle, 1);
  Heard pressed;
  pressed.Listen(button, Qv_ButtonPressed);
  std::vector<LONG> states;
  for (int i = 0; i < 4; ++i) {
    Press(button, 20, 20);
    states.push_back(Value(button, Qv_GetButtonSelected));
    Release(button, 20, 20);
  }
  EXPECT_EQ(states, (std::vector<LONG>{1, 0, 1, 0}));
  EXPECT_EQ(pressed.values.size(), 4u);
}

TEST_F(ControlTest, ShortcutKeyMatchesTheTypedCharacterAndIsConsumed) {
  const ULONG button = LabelButton();
  Qv_DoMethod(button, Qv_SetShortcutKey, 13);
  Heard pressed;
  pressed.Listen(button, Qv_ButtonPressed);
  EXPECT_EQ(Send(button, QvIDCMP_VanillaKey, 27, 0, 0), 2u);
  EXPECT_TRUE(pressed.values.empty());
  EXPECT_EQ(Send(button, QvIDCMP_VanillaKey, 13, 0, 0), 1u);
  EXPECT_EQ(pressed.values.size(), 1u);
  // It comes up again: a second Return presses it again.
  EXPECT_EQ(Send(button, QvIDCMP_VanillaKey, 13, 0, 0), 1u);
  EXPECT_EQ(pressed.values.size(), 2u);
  // A disabled button ignores its key.
  Qv_DoMethod(button, Qv_DisableObject);
  EXPECT_EQ(Send(button, QvIDCMP_VanillaKey, 13, 0, 0), 2u);
  EXPECT_EQ(pressed.values.size(), 2u);
}

TEST_F(ControlTest, PressedFrameStylesHaveTheirReleasedStyles) {
  const struct { ULONG pressed, released; } cases[] = {{9, 10}, {14, 15}, {16, 17}};
  for (const auto &c : cases) {
    const ULONG button = Make("Button");
    Qv_DoMethod(button, Qv_SetButtonFrame, c.pressed);
    EXPECT_EQ(Qv_DoMethod(button, Qv_GetGroupFrame), c.released) << c.pressed;
    Qv_DoMethod(button, Qv_SelectObject);
    EXPECT_EQ(Qv_DoMethod(button, Qv_GetGroupFrame), c.pressed);
    Qv_DoMethod(button, Qv_DeselectObject);
    EXPECT_EQ(Qv_DoMethod(button, Qv_GetGroupFrame), c.released);
  }
}

// Three pictures: 0 -> 1 -> 2 -> 1 -> 2 on clicks, the picture shown
// always the state's, back to 0 on deselection; two pictures: every click
// after the first is state 1 again, shown and notified; one picture (most
// tools' buttons): down in state 1 showing its picture. Whatever the
// count, the button looks pressed while down and exactly as before the
// first click once deselected.
TEST_F(ControlTest, ToolButtonStepsThroughItsPictures) {
  for (ULONG pictures : {3u, 2u, 1u}) {
    SCOPED_TRACE(testing::Message() << pictures << " pictures");
    const ULONG tool = Make("ToolButton");
    std::vector<ULONG> shown;
    for (ULONG i = 0; i < pictures; ++i) {
      const ULONG p = Qv_CreateObject("BitMap", Qv_SetObjectWidth, 16, Qv_SetObjectHeight, 16);
      shown.push_back(p);
      ASSERT_TRUE(Qv_DoMethod(tool, Qv_AddTail, p));
    }
    Qv_DoMethod(tool, Qv_SetDrawInfo, &di);
    Qv_DoMethod(tool, Qv_AskObjectSize);
    Qv_DoMethod(tool, Qv_SetObjectBox, 10, 10, 24, 24);
    Qv_DoMethod(tool, Qv_DrawObject);
    const std::vector<ULONG> released = Pixels();
    Heard states;
    states.Listen(tool, Qv_SetToolButtonState);
    std::vector<LONG> seen;
    for (int click = 0; click < 4; ++click) {
      Press(tool, 20, 20);
      const LONG state = Value(tool, Qv_GetToolButtonState);
      seen.push_back(state);
      const LONG picture = std::min(state, static_cast<LONG>(pictures) - 1);
      for (ULONG i = 0; i < pictures; ++i) {
        EXPECT_EQ(Qv_DoMethod(shown[i], Qv_GetHideCount) == 0, static_cast<LONG>(i) == picture) << "picture " << i << " state " << state;
      }
      EXPECT_NE(Pixels(), released) << "not drawn pressed after click " << click;
    }
    const std::vector<LONG> expected = pictures == 3 ? std::vector<LONG>{1, 2, 1, 2} : std::vector<LONG>{1, 1, 1, 1};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(states.values, expected);
    Qv_DoMethod(tool, Qv_DeselectObject);
    EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolButtonState), 0u);
    EXPECT_EQ(Qv_DoMethod(shown[0], Qv_GetHideCount), 0u);
    EXPECT_EQ(states.values.back(), 0);
    EXPECT_TRUE(Pixels() == released) << "still drawn pressed after deselection";
  }
}

TEST_F(ControlTest, CheckBoxNotifiesEachChangeOnce) {
  const ULONG box = Make("CheckBox", Qv_SetLabel, "Sharpen");
  Qv_DoMethod(box, Qv_AskObjectSize);
  Qv_DoMethod(box, Qv_SetObjectBox, 10, 10, 120, 20);
  Heard state;
  state.Listen(box, Qv_SetCheckBoxState);
  Qv_DoMethod(box, Qv_SetCheckBoxState, 1);
  EXPECT_EQ(state.values, (std::vector<LONG>{1}));
  EXPECT_EQ(Qv_DoMethod(box, Qv_GetCheckBoxState), 1u);
  Qv_DoMethod(box, Qv_SetCheckBoxState, 1);
  EXPECT_EQ(state.values.size(), 1u);
  // A click anywhere on it toggles it: on the label, then on the box.
  const LONG right = Box(box)->X + Box(box)->Width - 2;
  Press(box, right, 18);
  Release(box, right, 18);
  EXPECT_EQ(state.values, (std::vector<LONG>{1, 0}));
  EXPECT_EQ(Qv_DoMethod(box, Qv_GetCheckBoxState), 0u);
  Press(box, 12, 18);
  Release(box, 12, 18);
  EXPECT_EQ(state.values, (std::vector<LONG>{1, 0, 1}));
  // The box is drawn with its check mark.
  Qv_DoMethod(box, Qv_DrawObject);
  EXPECT_GT(DarkIn(11, 10, 16, 20), 0u);
}

TEST_F(ControlTest, MutualExcludeKeepsOneRowActive) {
  const ULONG group = Make("MutualExclude");
  for (const char *label : {"Nearest", "Bilinear", "Bicubic"}) {
    ASSERT_TRUE(Qv_DoMethod(group, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, label)));
  }
  Qv_DoMethod(group, Qv_AskObjectSize);
  Qv_DoMethod(group, Qv_SetObjectBox, 10, 10, 150, 60);
  Heard active;
  active.Listen(group, Qv_SetMutualExcludeActive);
  EXPECT_EQ(Qv_DoMethod(group, Qv_SetMutualExcludeActive, 5), 2u);
  EXPECT_EQ(active.values, (std::vector<LONG>{2}));
  EXPECT_EQ(Qv_DoMethod(group, Qv_SetMutualExcludeActive, 2), 2u);
  EXPECT_EQ(active.values.size(), 1u);
  // A click on the first row.
  const ULONG first = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem));
  const Qv_ObjectBox *row = Box(first);
  EXPECT_EQ(Send(group, QvIDCMP_MouseButtons, QvCODE_LeftButtonDown, row->X + 2, row->Y + 2), 1u);
  EXPECT_EQ(Qv_DoMethod(group, Qv_GetMutualExcludeActive), 0u);
  EXPECT_EQ(active.values, (std::vector<LONG>{2, 0}));
}

TEST_F(ControlTest, CycleShowsAndNotifiesTheEntryItShows) {
  static const char *const kLabels[] = {"A", "B", "C", nullptr};
  const ULONG cycle = Make("Cycle", Qv_SetCycleLabels, kLabels);
  Heard active;
  active.Listen(cycle, Qv_SetCycleActive);
  const ULONG face = Qv_FindMemberOfClass(cycle, 0x40000);
  ASSERT_NE(face, 0u);
  Qv_DoMethod(cycle, Qv_SetCycleActive, 2);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(face, Qv_GetLabel)), "C");
  // The entry of B, as a menu choice hands it over.
  const ULONG content = static_cast<ULONG>(Qv_DoMethod(cycle, Qv_GetPopUpContent));
  const ULONG entries = static_cast<ULONG>(Qv_DoMethod(content, Qv_GetFirstItem));
  const ULONG entryB = static_cast<ULONG>(Qv_DoMethod(entries, Qv_GetItemAtIndex, 1));
  Qv_DoMethod(cycle, Qv_SetCycleActive, entryB);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(face, Qv_GetLabel)), "B");
  // An index past the end shows the last entry and says so.
  Qv_DoMethod(cycle, Qv_SetCycleActive, 9);
  EXPECT_EQ(Qv_DoMethod(cycle, Qv_GetCycleActive), 2u);
  EXPECT_EQ(active.values, (std::vector<LONG>{2, 1, 2}));

  static const char *const kNone[] = {nullptr};
  const ULONG empty = Make("Cycle", Qv_SetCycleLabels, kNone);
  Qv_DoMethod(empty, Qv_SetCycleActive, 1);
  Qv_DoMethod(empty, Qv_AskObjectSize);
  Qv_DoMethod(empty, Qv_SetObjectBox, 10, 50, 100, 22);
  Qv_DoMethod(empty, Qv_DrawObject);
  EXPECT_EQ(Qv_DoMethod(empty, Qv_GetCycleActive), 0u);
}

}  // namespace
