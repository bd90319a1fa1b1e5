// Lists and trees on a headless window: single and multiple selection with
// Shift and Ctrl (by method and by real presses), confirming by a second
// select, deselection notices outside the selection lock, expanding a
// tree node, and a scroll bar wired to a list stepping as the list does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qv/ListTree.h"
#include "Qv/ListTreeItem.h"
#include "Qv/ListTreeNode.h"
#include "Qv/Scroller.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "host/windows/idcmp.h"
#include "host/windows/vkeys.h"
#include "platform/backend.h"
#include "text_fixture.h"

namespace {

struct Heard {
  std::vector<std::string> events;
  ULONG list = 0;
  std::vector<ULONG> firstSelectedSeen;
};

class Lists : public textfixture::TextWindow {
 protected:
  // A list of rows "r0".."rN-1", each a ListTreeItem holding a label.
  ULONG MakeList(int rows, ULONG mode) {
    list = Make("ListTree", Qv_SetListTreeMultiSelect, mode);
    names.reserve(rows);  // labels are kept by pointer
    for (int i = 0; i < rows; ++i) {
      ULONG row = Qv_CreateObject("ListTreeItem");
      names.push_back("r" + std::to_string(i));
      Qv_AddObject(row, "Text", Qv_SetLabel, names.back().c_str());
      Qv_DoMethod(list, Qv_AddTail, row);
      items.push_back(row);
      Listen(row, i);
    }
    Qv_DoMethod(list, Qv_AskObjectSize);
    Qv_DoMethod(list, Qv_SetObjectBox, 20, 40, 200, 140);  // clear of the window's caption
    Qv_DoMethod(list, Qv_DrawObject);
    return list;
  }
  void Listen(ULONG row, int index) {
    static auto note = [](IPTR user, ULONG, ULONG attribute, IPTR *values) {
      auto *self = reinterpret_cast<Lists *>(user);
      int i = 0;
      while (i < static_cast<int>(self->items.size()) && self->items[i] != values[0]) ++i;
      const char *what = attribute == Qv_SelectObject ? "sel" : attribute == Qv_DeselectObject ? "desel" : "act";
      self->heard.events.push_back(std::string(what) + std::to_string(i));
      if (attribute == Qv_DeselectObject) {
        // Runs after the selection lock is released, or this would never return.
        self->heard.firstSelectedSeen.push_back(static_cast<ULONG>(Qv_DoMethod(self->list, Qv_GetFirstSelected)));
      }
    };
    for (ULONG id : {Qv_SelectObject, Qv_DeselectObject, Qv_ActivateObject}) {
      Qv_AddCallBackNotify(row, id, Qv_EveryValue, +note, reinterpret_cast<IPTR>(this));
    }
    (void)index;
  }
  std::vector<ULONG> Selected() {
    std::vector<ULONG> rows;
    for (ULONG r = static_cast<ULONG>(Qv_DoMethod(list, Qv_GetFirstSelected)); r;
         r = static_cast<ULONG>(Qv_DoMethod(list, Qv_GetNextSelected, r)))
      rows.push_back(r);
    return rows;
  }
  void SelectWith(int index, ULONG qualifier) {
    Qv_NoteInputQualifier(qualifier);
    Qv_DoMethod(items[index], Qv_SelectObject);
    Qv_NoteInputQualifier(0);
  }
  const Qv_ObjectBox *RowBox(int i) { return Box(items[i]); }

  ULONG list = 0;
  std::vector<ULONG> items;
  std::vector<std::string> names;
  Heard heard;
};

TEST_F(Lists, SingleSelectionAndConfirm) {
  MakeList(3, Qv_ListTreeSingle);
  SelectWith(0, 0);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetListTreeActiveItem), items[0]);
  SelectWith(2, 0);
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetListTreeActiveItem), items[2]);
  SelectWith(2, 0);  // again: confirmed, still selected
  EXPECT_EQ(heard.events, (std::vector<std::string>{"sel0", "desel0", "sel2", "act2"}));
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetListTreeActiveItem), items[2]);
}

TEST_F(Lists, MultiSelectionWithShiftAndCtrl) {
  MakeList(5, Qv_ListTreeMulti);
  SelectWith(3, 0);
  SelectWith(1, QvQUAL_Shift);  // a run upward: from the clicked row down to the first
  EXPECT_EQ(Selected(), (std::vector<ULONG>{items[1], items[2], items[3]}));
  SelectWith(4, QvQUAL_Control);
  SelectWith(2, QvQUAL_Control);  // Ctrl on a selected row takes it out
  EXPECT_EQ(Selected(), (std::vector<ULONG>{items[1], items[3], items[4]}));
  heard.events.clear();
  SelectWith(3, 0);  // plain on a selected row: the only one, confirmed
  EXPECT_EQ(Selected(), std::vector<ULONG>{items[3]});
  EXPECT_EQ(heard.events.back(), "act3");
  heard.events.clear();
  SelectWith(3, QvQUAL_Shift);  // with Shift: stays the one row, nothing confirmed
  EXPECT_EQ(Selected(), std::vector<ULONG>{items[3]});
  for (const auto &e : heard.events) EXPECT_NE(e, "act3");
  SelectWith(3, QvQUAL_Control);  // Ctrl on the only selected row: none left
  EXPECT_TRUE(Selected().empty());
  // Every deselection notice could read the selection: it ran unlocked.
  EXPECT_FALSE(heard.firstSelectedSeen.empty());
}

TEST_F(Lists, PressesSelectRowsWithTheirQualifiers) {
  MakeList(4, Qv_ListTreeMulti);
  auto press = [&](int i, ULONG state) {
    const Qv_ObjectBox *b = RowBox(i);
    Click(b->X + 5, b->Y + b->Height / 2, state);
    Deliver({list});
  };
  press(0, 0);
  press(2, qv::platform::kStateShift);
  EXPECT_EQ(Selected(), (std::vector<ULONG>{items[0], items[1], items[2]}));
  press(1, qv::platform::kStateControl);
  EXPECT_EQ(Selected(), (std::vector<ULONG>{items[0], items[2]}));
  // The selected rows are drawn on the highlight colour.
  const Qv_ObjectBox *b = RowBox(0);
  const ULONG shown = Qv_FrameBufferRow(window->RPort->BitMap, b->Y + 1)[b->X + b->Width - 3] & 0xFFFFFF;
  EXPECT_EQ(shown, Qv_ColorToPixel(Qv_ListSelectedColour));
}

TEST_F(Lists, DisposingRowsClearsTheSelection) {
  MakeList(3, Qv_ListTreeMulti);
  SelectWith(0, 0);
  SelectWith(1, QvQUAL_Control);
  EXPECT_EQ(Qv_DoMethod(list, Qv_DisposeListMembers), 1u);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetItemCount), 0u);
  items.clear();
}

TEST_F(Lists, NodesStartCollapsedAndExpand) {
  list = Make("ListTree");
  const ULONG node = Qv_CreateObject("ListTreeNode", Qv_SetListNodeTitle, "Pictures");
  ASSERT_NE(node, 0u);
  Qv_DoMethod(list, Qv_AddTail, node);
  ULONG children[3];
  for (ULONG &c : children) {
    c = Qv_CreateObject("ListTreeNode", Qv_SetListNodeTitle, "child");
    Qv_DoMethod(node, Qv_AddTail, c);
  }
  int expanded = 0;
  Qv_AddCallBackNotify(node, Qv_ExpandListNode, Qv_EveryValue,
                       [](IPTR user, ULONG, ULONG, IPTR *) { ++*reinterpret_cast<int *>(user); },
                       reinterpret_cast<IPTR>(&expanded));
  Qv_DoMethod(list, Qv_AskObjectSize);
  Qv_DoMethod(list, Qv_SetObjectBox, 20, 40, 200, 140);  // clear of the window's caption
  Qv_DoMethod(list, Qv_DrawObject);
  const LONG row = Box(node)->Height;
  EXPECT_EQ(Qv_DoMethod(node, Qv_GetListNodeExpanded), 0u);
  EXPECT_GE(row, Qv_ListNodeMinRow);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(node, Qv_GetListNodeTitle)), "Pictures");

  // A press on the title selects the node, which expands it and lays the
  // scroll area out again: the children sit below it, indented.
  Click(Box(node)->X + 40, Box(node)->Y + row / 2);
  Deliver({list});
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetListTreeActiveNode), node);
  EXPECT_EQ(expanded, 1);
  EXPECT_EQ(Box(node)->Height, 4 * row);
  EXPECT_EQ(Box(children[0])->X, Box(node)->X + Qv_ListNodeIndent);
  EXPECT_EQ(Box(children[2])->Y, Box(node)->Y + 3 * row);
  // A press on a child reaches the child.
  Click(Box(children[1])->X + 40, Box(children[1])->Y + 3);
  Deliver({list});
  EXPECT_EQ(Qv_DoMethod(list, Qv_GetListTreeActiveNode), children[1]);
  // The expander of the top node collapses it.
  Click(Box(node)->X + 6, Box(node)->Y + row / 2);
  Deliver({list});
  EXPECT_EQ(Qv_DoMethod(node, Qv_GetListNodeExpanded), 0u);
  EXPECT_EQ(Box(node)->Height, row);
  // Selecting the selected node toggles it.
  Qv_DoMethod(node, Qv_SelectObject);
  EXPECT_EQ(Qv_DoMethod(node, Qv_GetListNodeExpanded), 1u);
}

// A selected child of a collapsed node is drawn nowhere: its row would land
// on the row that now follows the node.
TEST_F(Lists, CollapsingHidesTheChildrenAndClearsTheirBoxes) {
  list = Make("ListTree");
  const ULONG node = Qv_CreateObject("ListTreeNode", Qv_SetListNodeTitle, "Pictures");
  const ULONG below = Qv_CreateObject("ListTreeNode", Qv_SetListNodeTitle, "Music");
  ASSERT_NE(node, 0u);
  ASSERT_NE(below, 0u);
  Qv_DoMethod(list, Qv_AddTail, node);
  Qv_DoMethod(list, Qv_AddTail, below);
  ULONG children[2];
  for (ULONG &c : children) {
    c = Qv_CreateObject("ListTreeNode", Qv_SetListNodeTitle, "child");
    Qv_DoMethod(node, Qv_AddTail, c);
  }
  const ULONG grandchild = Qv_CreateObject("ListTreeNode", Qv_SetListNodeTitle, "inner");
  Qv_DoMethod(children[0], Qv_AddTail, grandchild);
  Qv_DoMethod(list, Qv_AskObjectSize);
  Qv_DoMethod(list, Qv_SetObjectBox, 20, 40, 200, 140);
  Qv_DoMethod(list, Qv_DrawObject);
  for (ULONG c : children) EXPECT_NE(Qv_DoMethod(c, Qv_GetHideCount), 0u);  // collapsed from the start

  Qv_DoMethod(node, Qv_ExpandListNode);
  for (ULONG c : children) EXPECT_EQ(Qv_DoMethod(c, Qv_GetHideCount), 0u);
  EXPECT_NE(Qv_DoMethod(grandchild, Qv_GetHideCount), 0u);  // its own node is still collapsed
  Qv_DoMethod(children[1], Qv_SelectObject);
  ASSERT_EQ(Qv_DoMethod(list, Qv_GetListTreeActiveNode), children[1]);
  ASSERT_GT(Box(children[1])->Width, 0);

  Qv_DoMethod(node, Qv_CollapseListNode);
  const LONG row = Box(node)->Height;
  EXPECT_EQ(Box(below)->Y, Box(node)->Y + row);
  for (ULONG c : children) {
    EXPECT_NE(Qv_DoMethod(c, Qv_GetHideCount), 0u);
    EXPECT_EQ(Box(c)->Width, 0);
    EXPECT_EQ(Box(c)->Height, 0);
  }
  // Redrawing, deselecting and pressing where the child was change nothing.
  const std::vector<ULONG> before = Pixels();
  Qv_DoMethod(children[1], Qv_DrawObject);
  Qv_DoMethod(children[1], Qv_DeselectObject);
  EXPECT_EQ(Compare(before, 0, 0, 0, 0).outside, 0u);

  // Expanded again, the children have their rows back; the collapsed child
  // keeps its own child hidden.
  Qv_DoMethod(node, Qv_ExpandListNode);
  EXPECT_EQ(Box(children[1])->Y, Box(node)->Y + 2 * row);
  EXPECT_EQ(Qv_DoMethod(children[1], Qv_GetHideCount), 0u);
  EXPECT_NE(Qv_DoMethod(grandchild, Qv_GetHideCount), 0u);
}

// The list under the pointer scrolls by the wheel (three steps a notch), the
// arrow keys (a step), the page keys (its height less a step) and Home and
// End, never past its content; each scroll is told as Qv_SetVirtualY with
// the new top, so that a scroll bar follows, and a key away from the list
// is left alone.
TEST_F(Lists, WheelAndKeysScrollTheListUnderThePointerAndTellTheTop) {
  MakeList(60, Qv_ListTreeSingle);
  const LONG rowHeight = RowBox(1)->Y - RowBox(0)->Y;
  ASSERT_GT(rowHeight, 0);
  Qv_DoMethod(list, Qv_SetListTreeScrollStep, rowHeight);
  const LONG visible = Box(list)->Height;
  const LONG most = LONG(Qv_DoMethod(list, Qv_GetVirtualHeight)) - visible;
  ASSERT_GT(most, 0);
  std::vector<LONG> told;
  static auto hear = [](IPTR user, ULONG, ULONG, IPTR *values) {
    reinterpret_cast<std::vector<LONG> *>(user)->push_back(Qv_WordToLONG(values[0]));
  };
  Qv_AddCallBackNotify(list, Qv_SetVirtualY, Qv_EveryValue, +hear, reinterpret_cast<IPTR>(&told));
  const auto send = [&](ULONG eventClass, LONG code, bool overList) {
    Qv_InputEvent event{};
    event.Class = eventClass;
    event.Code = IPTR(WORD(code));
    event.MouseX = WORD(overList ? Box(list)->X + 10 : 2);
    event.MouseY = WORD(overList ? Box(list)->Y + 10 : 2);
    return Qv_DoMethod(list, Qv_HandleIDCMP, &event);
  };
  const auto top = [&] { return Qv_WordToLONG(Qv_DoMethod(list, Qv_GetVirtualY)); };
  const LONG page = visible - rowHeight;
  struct Step {
    ULONG eventClass;
    LONG code;
    LONG expected;
  } steps[] = {
      {QvIDCMP_MouseWheel, -120, 3 * rowHeight},
      {QvIDCMP_KeyDown, QvVK_Down, 4 * rowHeight},
      {QvIDCMP_KeyDown, QvVK_PageDown, 4 * rowHeight + page},
      {QvIDCMP_KeyDown, QvVK_Up, 3 * rowHeight + page},
      {QvIDCMP_KeyDown, QvVK_PageUp, 3 * rowHeight},
      {QvIDCMP_MouseWheel, 240, 0},
      {QvIDCMP_KeyDown, QvVK_End, most},
      {QvIDCMP_KeyDown, QvVK_PageDown, most},
      {QvIDCMP_KeyDown, QvVK_Home, 0},
  };
  for (const Step &step : steps) {
    told.clear();
    EXPECT_EQ(send(step.eventClass, step.code, true), 1u) << step.code;
    EXPECT_EQ(top(), step.expected) << step.code;
    if (!told.empty()) EXPECT_EQ(told.back(), step.expected) << step.code;
  }
  EXPECT_EQ(send(QvIDCMP_KeyDown, QvVK_End, false), 2u) << "a key away from the list is not its own";
  EXPECT_EQ(top(), 0);
  // A scroll asked from outside (a scroll bar) is told too.
  told.clear();
  Qv_DoMethod(list, Qv_SetVirtualY, 5 * rowHeight);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.back(), 5 * rowHeight);
}

// The step a list has when its bar is wired (its first one, or one set
// before) is the bar's from the start; a later one is told.
TEST_F(Lists, AWiredScrollBarStepsAsTheListDoesFromTheStart) {
  for (const LONG before : {0, 24}) {
    const ULONG wired = Make("ListTree");
    if (before) Qv_DoMethod(wired, Qv_SetListTreeScrollStep, before);
    const ULONG bar = Make("Scroller", Qv_SetGroupType, 2);
    Qv_WireListScrollBar(wired, bar);
    const LONG listStep = Qv_WordToLONG(Qv_DoMethod(wired, Qv_GetListTreeScrollStep));
    EXPECT_EQ(listStep, before ? before : 16);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(bar, Qv_GetScrollerStep)), listStep) << "step set before: " << before;
    Qv_DoMethod(wired, Qv_SetListTreeScrollStep, 30);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(bar, Qv_GetScrollerStep)), 30) << "step set before: " << before;
  }
}

}  // namespace
