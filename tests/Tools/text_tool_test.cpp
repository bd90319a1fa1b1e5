// The text tool in a headless view: the boxes a drag makes (at least the
// font size, whichever way it went), typing through the window's keys
// drawn on the view's timer ticks, the caret placed by a click, and the
// editing ended by Escape or a press outside the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Tools/tool_testutil.h"
#include "Qv/LinkedList.h"
#include "Qv/MutualExclude.h"
#include "Qv/PopUpList.h"
#include "Qv/Root.h"
#include "Qv/StringEdit.h"
#include "Vls/Actions/TextAction.h"
#include "Vls/Actions/classes.h"
#include "Vls/Tools/PositionActionTool.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/TextTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/windows_inject.h"
#include "support/wait_until.h"

namespace {

using Points = std::vector<std::pair<LONG, LONG>>;
constexpr LONG kSize = 12;

class TextToolTest : public tooltest::ViewToolFixture {
 protected:
  void SetUp() override {
    ViewToolFixture::SetUp();
    ASSERT_EQ(Qv_InitTextActionClass(Qv_GetGlobalData()), 1u);
    ASSERT_EQ(Qv_InitTextToolClass(Qv_GetGlobalData()), 1u);
    ASSERT_NO_FATAL_FAILURE(Show());
    Zoom(100);
    tool = Keep(Qv_CreateObject("TextTool", QvTAG_Done));
    ASSERT_NE(tool, 0u);
    Qv_DoMethod(tool, Qv_SelectObject, 0);
    Qv_DoMethod(tool, Qv_SetTextToolFontSize, kSize);
  }
  void TearDown() override {
    CloseImage();
    for (ULONG t : kept) Qv_DoMethod(t, Qv_DeselectObject, 0);
    for (ULONG t : kept) Qv_DisposeObject(t);
    kept.clear();
    WaitForPendingWork();
    Qv_CleanupTextToolClass();
    Qv_CleanupTextActionClass();
    ViewToolFixture::TearDown();
  }
  void Type(ULONG keysym, ULONG character, ULONG state = 0) {
    ASSERT_TRUE(Qv_InjectKey(Host(), keysym, character, TRUE, state));
    ASSERT_TRUE(Qv_InjectKey(Host(), keysym, character, FALSE, state));
    Settle();
  }
  // Whether the step's text becomes `text` (keys are handled on the window's thread).
  bool TextBecomes(ULONG action, const std::string &text) const {
    return testsupport::WaitUntil([&] { return TextOf(action) == text; }, std::chrono::seconds(10));
  }
  ULONG Edited() const { return ULONG(Qv_DoMethod(tool, Qv_GetTextToolEdited)); }
  std::string TextOf(ULONG action) const {
    return reinterpret_cast<const char *>(Qv_DoMethod(action, Qv_GetTextActionString));
  }
  // Read under the image's exclusive lock: the window's thread replays the
  // step into the layer holding it shared.
  ULONG Ink() const {
    Qv_ImageLockGuard hold(image, QvImageLock_Exclusive);
    EXPECT_TRUE(hold);
    ULONG sum = 0;
    for (ULONG y = 0; y < layer->height; ++y)
      for (ULONG x = 0; x < layer->width; ++x) sum += layer->data_single[y][x];
    return sum;
  }
  ULONG tool = 0;
};

TEST_F(TextToolTest, ADragMakesABoxAtLeastTheFontSize) {
  struct Case {
    std::pair<LONG, LONG> from, to;
    Points points;
  } cases[] = {
      {{2, 3}, {30, 25}, {{2, 3}, {30, 3}, {30, 25}, {2, 25}}},
      // Up and to the left: the same box as from the other corner.
      {{30, 25}, {2, 3}, {{2, 3}, {30, 3}, {30, 25}, {2, 25}}},
      // A click without moving: the font size each way.
      {{5, 6}, {5, 6}, {{5, 6}, {5 + kSize, 6}, {5 + kSize, 6 + kSize}, {5, 6 + kSize}}},
      // Too small a drag up: the font size, keeping the direction.
      {{20, 20}, {34, 16}, {{20, 20 - kSize}, {34, 20 - kSize}, {34, 20}, {20, 20}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.from) + " to " + testing::PrintToString(c.to));
    Type(0xFF1B, 27);  // Escape ends the editing of the box before
    EXPECT_EQ(Qv_DoMethod(tool, Qv_GetTextToolMode), 0u);
    Press(c.from.first, c.from.second);
    MoveTo(c.to.first, c.to.second);
    Release(c.to.first, c.to.second);
    const ULONG action = Edited();
    ASSERT_NE(action, 0u);
    EXPECT_EQ(Qv_NewestAction(image), action);
    EXPECT_EQ(PointsOf(action), c.points);
    EXPECT_EQ(Qv_DoMethod(tool, Qv_GetTextToolMode), 1u);
    EXPECT_EQ(layer->edited_action, action);
    EXPECT_EQ(Qv_DoMethod(action, Qv_GetTextActionFontSize), ULONG(kSize));
  }
}

TEST_F(TextToolTest, TypedKeysAreDrawnOnTheViewsTicks) {
  Press(1, 1);
  MoveTo(20, 14);
  Release(20, 14);
  const ULONG action = Edited();
  ASSERT_NE(action, 0u);
  EXPECT_EQ(Ink(), 0u);
  Type('h', 'H', qv::platform::kStateShift);
  Type('i', 'i');
  Type(0xFF0D, 13);  // Return
  Type('x', 'x');
  Type(0xFF51, 0);  // cursor left: before the x
  Type(0xFF08, 8);  // backspace: the line end goes
  EXPECT_TRUE(TextBecomes(action, "Hix")) << TextOf(action);
  // '<' is typed, not the view's zoom.
  Type('<', '<');
  EXPECT_TRUE(TextBecomes(action, "Hi<x")) << TextOf(action);
  // The edits reach the layer on a tick of the view window.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return Ink() > 0; }, std::chrono::seconds(10)));
  // A click inside the box puts the caret at the start.
  Press(1, 5);
  Release(1, 5);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetTextActionCursor), 0u);
  EXPECT_EQ(Edited(), action);
  // A press outside the box and its frame's margin ends the editing and
  // starts a new box there.
  Type('q', 'q');
  Press(39, 28);
  EXPECT_TRUE(TextBecomes(action, "qHi<x")) << TextOf(action);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetTextActionDirty), 0u);
  Release(39, 28);
  EXPECT_NE(Edited(), action);
  EXPECT_NE(Edited(), 0u);
  // A box picked in the history is edited again.
  Type(0xFF1B, 27);
  EXPECT_EQ(Edited(), 0u);
  Qv_DoMethod(action, Qv_SelectObject, 0);
  Qv_DoMethod(action, Qv_SetTextActionCursor, 5);
  Type('!', '!');
  EXPECT_TRUE(TextBecomes(action, "qHi<x!")) << TextOf(action);
  EXPECT_EQ(Edited(), action);
  // Undo takes the text away.
  Type(0xFF1B, 27);
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);  // the empty box
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);  // the text
  EXPECT_EQ(Ink(), 0u);
}

TEST_F(TextToolTest, ItsSettingsReachTheEditedBox) {
  Press(2, 2);
  MoveTo(38, 26);
  Release(38, 26);
  const ULONG action = Edited();
  ASSERT_NE(action, 0u);
  Type('l', 'l');
  ASSERT_TRUE(TextBecomes(action, "l"));
  // The rightmost inked column, once the edits are drawn.
  auto right_ink = [&] {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Ink() > 0; }, std::chrono::seconds(10)));
    LONG right = -1;
    for (ULONG y = 0; y < layer->height; ++y)
      for (LONG x = 0; x < LONG(layer->width); ++x)
        if (layer->data_single[y][x]) right = std::max(right, x);
    return right;
  };
  const LONG left_aligned = right_ink();
  ASSERT_GE(left_aligned, 2);
  EXPECT_LT(left_aligned, 12);
  Qv_DoMethod(tool, Qv_SetTextToolAlign, QvTextAlign_Right);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetTextActionAlign), ULONG(QvTextAlign_Right));
  EXPECT_GT(right_ink(), 30);
  Qv_DoMethod(tool, Qv_SetTextToolFontSize, 20);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetTextActionFontSize), 20u);
  Qv_DoMethod(tool, Qv_SetTextToolStyle, QvTextStyle_Bold | QvTextStyle_Italic);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetTextActionStyle), ULONG(QvTextStyle_Bold | QvTextStyle_Italic));
  // The font list holds the installed families.
  const std::vector<std::string> families = Qv__TextFontFamilies();
  ASSERT_FALSE(families.empty());
  const size_t last = families.size() - 1;
  Qv_DoMethod(tool, Qv_SetTextToolFontIndex, last);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(Qv_DoMethod(action, Qv_GetTextActionFontName))),
            families[last]);
  Qv_DoMethod(tool, Qv_SetTextToolFontIndex, families.size());  // no such entry
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(Qv_DoMethod(tool, Qv_GetTextToolFontName))), families[last]);
}

}  // namespace

namespace {

// A typed box dragged by its frame at 200 % (a grab margin of 8 layer
// pixels, 15 window pixels): above its top edge's middle the top moves
// alone, the text with it; beyond a corner that corner moves; elsewhere in
// the band round it the box moves whole. The pointer shows which, and the
// position page's fields follow the box from the moment it is made. A
// press on the box's own corner places the caret there.
TEST_F(TextToolTest, ABoxsFrameMovesASideACornerOrTheWholeBox) {
  Zoom(200);
  const ULONG options = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
  const ULONG position = ULONG(Qv_DoMethod(options, Qv_FindObjectByName, IPTR("TextToolPosition")));
  ASSERT_NE(position, 0u);
  // The action-point tool's fields: a label, then the left and the top
  // rows, each ending in its field.
  const ULONG fields = ULONG(Qv_DoMethod(position, Qv_GetFirstItem));
  ASSERT_NE(fields, 0u);
  const ULONG left_row = ULONG(Qv_DoMethod(fields, Qv_GetNextItem, ULONG(Qv_DoMethod(fields, Qv_GetFirstItem))));
  const ULONG top_row = left_row ? ULONG(Qv_DoMethod(fields, Qv_GetNextItem, left_row)) : 0;
  ASSERT_TRUE(left_row && top_row);
  auto shown = [&] {
    return std::pair{Qv_WordToLONG(Qv_DoMethod(ULONG(Qv_DoMethod(left_row, Qv_GetLastItem)), Qv_GetNumericValue)),
                     Qv_WordToLONG(Qv_DoMethod(ULONG(Qv_DoMethod(top_row, Qv_GetLastItem)), Qv_GetNumericValue))};
  };

  Press(4, 7);
  MoveTo(20, 12);
  Release(36, 19);
  const ULONG action = Edited();
  ASSERT_NE(action, 0u);
  EXPECT_EQ(shown(), (std::pair<LONG, LONG>{4, 7})) << "a new box's place";
  Type('w', 'W', qv::platform::kStateShift);
  Type('w', 'W', qv::platform::kStateShift);
  EXPECT_TRUE(TextBecomes(action, "WW")) << TextOf(action);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Ink() > 0; }, std::chrono::seconds(10)));
  // The ink's left and top.
  auto ink_at = [&] {
    Qv_ImageLockGuard hold(image, QvImageLock_Exclusive);
    std::pair<LONG, LONG> at{-1, -1};
    for (ULONG y = 0; y < layer->height && at.second < 0; ++y)
      for (ULONG x = 0; x < layer->width; ++x)
        if (layer->data_single[y][x]) at.second = LONG(y);
    for (ULONG x = 0; x < layer->width && at.first < 0; ++x)
      for (ULONG y = 0; y < layer->height; ++y)
        if (layer->data_single[y][x]) at.first = LONG(x);
    return at;
  };
  const auto ink = ink_at();
  const ULONG ink_before = Ink();
  const ULONG steps = ULONG(Qv_DoMethod(image->history, Qv_GetItemCount));
  auto hover = [&](LONG x, LONG y) {  // no button held
    ASSERT_TRUE(Qv_InjectMotion(Host(), WX(x), WY(y), 0));
    Settle();
  };

  hover(20, 5);  // above the top edge's middle
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolPointer), QvActionPointer_Top);
  Press(20, 5);
  MoveTo(20, 4);
  Release(20, 3);
  EXPECT_EQ(PointsOf(action), (Points{{4, 5}, {36, 5}, {36, 19}, {4, 19}})) << "the top alone";
  EXPECT_EQ(Edited(), action) << "still edited";
  EXPECT_EQ(ULONG(Qv_DoMethod(image->history, Qv_GetItemCount)), steps) << "the same step";
  EXPECT_EQ(ink_at(), (std::pair{ink.first, ink.second - 2})) << "the text went up with its top";
  EXPECT_EQ(Ink(), ink_before);
  EXPECT_EQ(shown(), (std::pair<LONG, LONG>{4, 5}));

  const struct {
    LONG x, y;
    ULONG shape;
  } over[] = {{2, 3, QvActionPointer_TopLeft}, {38, 19, QvActionPointer_BottomRight}, {14, 3, QvActionPointer_Move},
              {20, 12, 4 /* the text beam */}};
  for (const auto &o : over) {
    hover(o.x, o.y);
    EXPECT_EQ(Qv_DoMethod(tool, Qv_GetToolPointer), o.shape) << "over " << o.x << "," << o.y;
  }

  Press(38, 19);  // beyond the bottom-right corner
  MoveTo(36, 19);
  Release(34, 19);
  EXPECT_EQ(PointsOf(action), (Points{{4, 5}, {32, 5}, {32, 19}, {4, 19}}));
  Press(23, 3);  // above the top edge, away from its middle: the whole box
  MoveTo(24, 4);
  Release(24, 5);
  EXPECT_EQ(PointsOf(action), (Points{{5, 7}, {33, 7}, {33, 21}, {5, 21}}));
  EXPECT_EQ(ink_at(), (std::pair{ink.first + 1, ink.second}));
  EXPECT_EQ(shown(), (std::pair<LONG, LONG>{5, 7}));

  Press(5, 7);  // the box's own corner: a click there
  Release(5, 7);
  EXPECT_EQ(PointsOf(action), (Points{{5, 7}, {33, 7}, {33, 21}, {5, 21}}));
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetTextActionCursor), 0u) << "the caret at the start";
  Type('x', 'x');
  EXPECT_TRUE(TextBecomes(action, "xWW")) << TextOf(action);
}

}  // namespace

namespace {

// The font pop-up lists the installed families once the tool is chosen
// (they are asked for then, not when the tool is made), the tool's face
// the active one.
TEST_F(TextToolTest, TheFontListHoldsTheInstalledFamiliesOnceTheToolIsChosen) {
  const ULONG options = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
  const ULONG row = ULONG(Qv_DoMethod(options, Qv_FindObjectByName, IPTR("TextToolFont")));
  ASSERT_NE(row, 0u);
  const ULONG list = ULONG(Qv_DoMethod(row, Qv_GetLastItem));
  const std::vector<std::string> families = Qv__TextFontFamilies();
  ASSERT_FALSE(families.empty());
  ASSERT_EQ(Qv_DoMethod(list, Qv_GetItemCount), families.size());
  const std::string face = reinterpret_cast<const char *>(Qv_DoMethod(tool, Qv_GetTextToolFontName));
  const auto listed = std::find(families.begin(), families.end(), face);
  const ULONG active = ULONG(Qv_DoMethod(list, Qv_GetPopUpListActive));
  ASSERT_NE(active, 0u);
  const std::string shown = reinterpret_cast<const char *>(Qv_DoMethod(active, Qv_GetLabel));
  EXPECT_EQ(shown, listed != families.end() ? face : families.front());
}

// The options' "Tool Mode" selector follows the tool: New Text Box until
// a box is made, Edit Text Box while it is edited. Edit Text Box chosen
// with no box edited lets a press pick a box, which is then edited; the
// position page's fields move the picked box; the size pop-up's "72"
// sizes it.
TEST_F(TextToolTest, EditTextBoxPicksABoxWhichThePositionFieldsAndFixedSizesChange) {
  Qv__SetActiveImage(image);
  const ULONG options = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
  auto named = [&](const char *name) { return ULONG(Qv_DoMethod(options, Qv_FindObjectByName, IPTR(name))); };
  const ULONG mode = named("TextToolMode"), size_row = named("TextToolSize"), position = named("TextToolPosition");
  ASSERT_TRUE(mode && size_row && position);
  const ULONG sizes = ULONG(Qv_DoMethod(size_row, Qv_GetLastItem));  // the pop-up beside the slider
  auto row = [&] { return ULONG(Qv_DoMethod(mode, Qv_GetMutualExcludeActive)); };
  EXPECT_EQ(row(), QvTextToolMode_New);

  Press(4, 4);
  MoveTo(30, 20);
  Release(30, 20);
  const ULONG box = Edited();
  ASSERT_NE(box, 0u);
  EXPECT_EQ(row(), QvTextToolMode_Edit);
  Type('h', 'h');
  ASSERT_TRUE(TextBecomes(box, "h"));
  Type(0xFF1B, 27);  // Escape: the editing ends
  EXPECT_EQ(Edited(), 0u);
  EXPECT_EQ(row(), QvTextToolMode_New);

  // Edit Text Box, then a press on the box: it is edited again, the caret
  // after its text. A press away from every box picks nothing.
  Qv_DoMethod(mode, Qv_SetMutualExcludeActive, QvTextToolMode_Edit);
  const ULONG steps = ULONG(Qv_DoMethod(image->history, Qv_GetItemCount));
  Press(38, 29);
  Release(38, 29);
  EXPECT_EQ(Edited(), 0u);
  EXPECT_EQ(ULONG(Qv_DoMethod(image->history, Qv_GetItemCount)), steps) << "no new box";
  Press(15, 12);
  Release(15, 12);
  EXPECT_EQ(Edited(), box);
  EXPECT_EQ(row(), QvTextToolMode_Edit);
  Type('i', 'i');
  EXPECT_TRUE(TextBecomes(box, "hi")) << TextOf(box);

  // The position page: the action-point tool's fields (a label, then the
  // left and the top rows, each ending in its field).
  const ULONG fields = ULONG(Qv_DoMethod(position, Qv_GetFirstItem));
  ASSERT_NE(fields, 0u);
  const ULONG left_row = ULONG(Qv_DoMethod(fields, Qv_GetNextItem, ULONG(Qv_DoMethod(fields, Qv_GetFirstItem))));
  ASSERT_NE(left_row, 0u);
  Qv_DoMethod(ULONG(Qv_DoMethod(left_row, Qv_GetLastItem)), Qv_SetNumericValue, 10);
  EXPECT_EQ(PointsOf(box), (Points{{10, 4}, {36, 4}, {36, 20}, {10, 20}}));

  // "72" from the pop-up of fixed sizes (nine of them, 12 to 144).
  EXPECT_EQ(Qv_DoMethod(sizes, Qv_GetItemCount), 9u);
  Qv_DoMethod(sizes, Qv_SetActivePage, 7);
  EXPECT_EQ(Qv_DoMethod(tool, Qv_GetTextToolFontSize), 72u);
  EXPECT_EQ(Qv_DoMethod(box, Qv_GetTextActionFontSize), 72u);

  // Choosing the tool again: New Text Box.
  Qv_DoMethod(tool, Qv_SelectObject, 0);
  EXPECT_EQ(row(), QvTextToolMode_New);
  Qv__SetActiveImage(nullptr);
}

}  // namespace
