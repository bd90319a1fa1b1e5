// The layout containers: Space sizes and groove, Pages activation by index
// and by label (tab press), the tree builder's label/page order, and
// VirtualGroup's Scrollers following and scrolling their content.
#include <gtest/gtest.h>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Pages.h"
#include "Qv/Scroller.h"
#include "Qv/Space.h"
#include "Qv/VirtualGroup.h"
#include "control_fixture.h"

namespace {

using controlfixture::ControlWindow;

TEST_F(ControlWindow, SpaceSizesAndSeparatorGroove) {
  struct Row {
    UWORD size;
    LONG min, max;
  } rows[] = {{0, 1, 1280}, {Qv_SpaceFixedZero, 0, 0}, {7, 7, 7}};
  for (const Row &r : rows) {
    const ULONG space = Make("Space", Qv_SetSpaceSize, r.size);
    Qv_DoMethod(space, Qv_AskObjectSize);
    EXPECT_EQ(Box(space)->MinWidth, r.min) << r.size;
    EXPECT_EQ(Box(space)->MaxHeight, r.max) << r.size;
    EXPECT_EQ(Box(space)->Width, r.min) << r.size;
  }
  const ULONG groove = Make("Space", Qv_SetObjectHeight, 2, Qv_SetSpaceSeparator, 1);
  Place(groove, 10, 50, 100, 2);
  // On a dark red ground: the bevel pen (black here) above pen 2 (white).
  di.bevelPen1 = 1;
  SetAPen(window->RPort, 3);
  RectFill(window->RPort, 0, 45, 119, 55);
  Qv_DoMethod(groove, Qv_DrawObject);
  auto at = [&](LONG x, LONG y) { return Qv_FrameBufferRow(window->RPort->BitMap, y)[x] & 0xFFFFFF; };
  const ULONG ground = at(0, 45);
  EXPECT_EQ(at(11, 50), 0x000000u);
  EXPECT_EQ(at(108, 50), 0x000000u);
  EXPECT_EQ(at(60, 51), 0xFFFFFFu);
  EXPECT_EQ(at(10, 50), ground);
  EXPECT_EQ(at(109, 51), ground);
  EXPECT_EQ(at(60, 52), ground);
}

class PagesWindow : public ControlWindow {
 protected:
  // Pages of Space objects, or of drop-accepting Groups holding one as
  // panel windows have them.
  void Build(const char *className, bool dropGroups = false) {
    pages = Make(className);
    ASSERT_NE(pages, 0u);
    Qv_DoMethod(pages, Qv_AddingPageLabelsTag, 1);
    for (int i = 0; i < 3; ++i) {
      labels[i] = Qv_CreateObject("Text", Qv_SetLabel, kNames[i]);
      ASSERT_EQ(Qv_DoMethod(pages, Qv_AddTail, labels[i]), 1u);
    }
    Qv_DoMethod(pages, Qv_AddingPageLabelsTag, 0);
    for (ULONG &page : pageObjects) {
      page = Qv_CreateObject("Space", Qv_SetSpaceSize, 40);
      if (dropGroups) {
        const ULONG space = page;
        page = Qv_CreateObject("Group", Qv_SetGroupAcceptDrops, 1);
        Qv_DoMethod(page, Qv_AddTail, space);
      }
      Qv_DoMethod(pages, Qv_AddTail, page);
    }
    Qv_DoMethod(pages, Qv_SetDrawInfo, &di);
    Layout(pages, 0, 0, 300, 150);
  }
  ULONG Tab(int i) { return Qv_GetTopMostObject(Qv_GetParentObject(labels[i])); }
  ULONG Shown() { return static_cast<ULONG>(Qv_DoMethod(pages, Qv_GetActivePageObject)); }
  std::vector<LONG> Pressed() {
    std::vector<LONG> pressed;
    for (int i = 0; i < 3; ++i) pressed.push_back(Qv_WordToLONG(Qv_DoMethod(Tab(i), Qv_GetButtonSelected)));
    return pressed;
  }
  static constexpr const char *kNames[3] = {"Colour", "Brush", "Paper"};
  ULONG pages = 0, labels[3] = {}, pageObjects[3] = {};
};

TEST_F(PagesWindow, TabPressShowsItsPageAndIndexActivates) {
  for (const char *className : {"Pages", "VerticalPages"}) {
    SCOPED_TRACE(className);
    Build(className);
    const ULONG tabs = static_cast<ULONG>(Qv_DoMethod(pages, Qv_GetPagesTabGroup));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Qv_GetTopMostObject(Qv_GetParentObject(Tab(i))), tabs);
    Qv_DoMethod(pages, Qv_SetActivePage, 0);
    EXPECT_EQ(Shown(), pageObjects[0]);
    // A press on the second tab, as its Button reports it.
    Qv_DoMethod(Tab(1), Qv_SelectObject);
    EXPECT_EQ(Shown(), pageObjects[1]);
    EXPECT_EQ(Pressed(), (std::vector<LONG>{0, 1, 0}));
    // An index past the end activates the first tab; by label the third.
    Qv_DoMethod(pages, Qv_SetActivePage, 7);
    EXPECT_EQ(Shown(), pageObjects[0]);
    EXPECT_EQ(Pressed(), (std::vector<LONG>{1, 0, 0}));
    Qv_DoMethod(pages, Qv_SetActivePageObject, labels[2]);
    EXPECT_EQ(Shown(), pageObjects[2]);
    EXPECT_EQ(Pressed(), (std::vector<LONG>{0, 0, 1}));
    // Removing a tab while adding labels takes its Button away.
    Qv_DoMethod(pages, Qv_AddingPageLabels, 1);
    EXPECT_EQ(Qv_DoMethod(pages, Qv_Remove, labels[0]), 1u);
    Qv_DoMethod(pages, Qv_AddingPageLabels, 0);
    Qv_DoMethod(pages, Qv_SetActivePage, 0);
    EXPECT_EQ(Pressed()[1], 1);
  }
}

// A drop anywhere over the pages (a tab or the shown page) never reaches a
// hidden page: what lands there would vanish from view.
TEST_F(PagesWindow, DropReachesOnlyTheShownPage) {
  for (const char *className : {"Pages", "VerticalPages"}) {
    SCOPED_TRACE(className);
    Build(className, true);
    // Every page has been shown and laid out once; the last is shown, the
    // hidden ones come before it in the stack.
    for (int i : {0, 1, 2}) Qv_DoMethod(pages, Qv_SetActivePage, i);
    ASSERT_EQ(Shown(), pageObjects[2]);
    auto centre = [](const Qv_ObjectBox *b) { return std::pair<LONG, LONG>{b->X + b->Width / 2, b->Y + b->Height / 2}; };
    std::vector<std::pair<LONG, LONG>> points{centre(Box(pageObjects[2]))};
    for (int i = 0; i < 3; ++i) points.push_back(centre(Box(Tab(i))));
    for (auto [x, y] : points) {
      const ULONG taker = static_cast<ULONG>(Qv_DoMethod(pages, Qv_DragDrop, 0, x, y));
      EXPECT_TRUE(taker == 0 || taker == pageObjects[2]) << x << "," << y;
    }
    EXPECT_EQ(Qv_DoMethod(pages, Qv_DragDrop, 0, points[0].first, points[0].second), pageObjects[2]);
  }
}

TEST_F(ControlWindow, TreeBuilderMakesLabelsTabsAndTheRestPages) {
  ULONG pages = 0, second = 0;
  const ULONG top = Qv_CreateObjects(0,
      Qv_TokenChild, "Pages", Qv_TokenStoreHandle, &pages,
        Qv_AddingPageLabelsTag, 1,
        Qv_TokenLabel, "One", Qv_TokenLabel, "Two",
        Qv_AddingPageLabelsTag, 0,
        Qv_TokenVGroup, Qv_TokenEnd,
        Qv_TokenVGroup, Qv_TokenStoreHandle, &second, Qv_TokenEnd,
      Qv_TokenEnd, 0);
  ASSERT_NE(top, 0u);
  objects.push_back(top);
  EXPECT_EQ(Qv_DoMethod(Qv_DoMethod(pages, Qv_GetPagesGroup), Qv_GetItemCount), 2u);
  EXPECT_EQ(Qv_DoMethod(Qv_DoMethod(pages, Qv_GetPagesTabGroup), Qv_GetItemCount), 4u);  // gap, two tabs, end
  Qv_DoMethod(pages, Qv_SetActivePage, 1);
  EXPECT_EQ(Qv_DoMethod(pages, Qv_GetActivePageObject), second);
}

class VirtualWindow : public ControlWindow {
 protected:
  void SetUp() override {
    ControlWindow::SetUp();
    group = Make("VirtualGroup");
    ASSERT_NE(group, 0u);
    content = Qv_CreateObject("Space", Qv_SetObjectWidth, 100, Qv_SetObjectHeight, 60);
    Qv_DoMethod(group, Qv_AddTail, content);
    Qv_DoMethod(group, Qv_SetDrawInfo, &di);
    Relayout();
  }
  // The content tells its size when it is drawn.
  void Relayout() {
    Layout(group, 0, 0, 250, 180);
    Qv_DoMethod(group, Qv_DrawObject);
  }
  ULONG Scroller(bool horizontal) {
    // The Scrollers are found by class among the members' members.
    // (the VirtualGroup passes list ids to its content: its Group part is asked)
    std::vector<ULONG> todo{Qv_GetObjectInstance(group)->SuperHandle};
    ULONG found[2] = {};
    for (size_t i = 0; i < todo.size(); ++i) {
      for (ULONG m = Qv_DoMethod(todo[i], Qv_GetFirstItem); m; m = Qv_DoMethod(todo[i], Qv_GetNextItem, m)) {
        if (Qv_GetObjectClassID(m) == Qv_ScrollerClassID) {
          found[Box(m)->Width > Box(m)->Height ? 0 : 1] = m;
        } else if (Qv_GetObjectClassID(m) == Qv_GroupClassID) {
          todo.push_back(m);
        }
      }
    }
    return found[horizontal ? 0 : 1];
  }
  bool Hidden(ULONG object) { return Qv_DoMethod(object, Qv_GetHideCount) != 0; }
  void SizeContent(LONG width, LONG height) {
    Qv_DoMethod(content, Qv_SetObjectWidth, UWORD(width));
    Qv_DoMethod(content, Qv_SetObjectHeight, UWORD(height));
    Relayout();
    Qv_DoMethod(group, Qv_UpdateVirtualScrollers);
  }
  // The content group's box: what of the content shows.
  const Qv_ObjectBox &Shown() { return *Box(Qv_GetParentObject(content)); }
  ULONG group = 0, content = 0;
};

// A Scroller shows only while its direction has something to scroll, and
// a hidden one leaves its room: the column and the row that hold them keep
// their size, so the content's room stays where it was.
TEST_F(VirtualWindow, ScrollersShowOnlyWhenTheContentDoesNotFitAndKeepTheirRoom) {
  const ULONG h = Scroller(true), v = Scroller(false);
  ASSERT_NE(h, 0u);
  ASSERT_NE(v, 0u);
  SizeContent(900, 700);
  const LONG roomW = Shown().Width, roomH = Shown().Height;
  const LONG columnW = Box(Qv_GetParentObject(v))->Width, rowH = Box(Qv_GetParentObject(h))->Height;
  ASSERT_GT(columnW, 0);
  ASSERT_GT(rowH, 0);
  // The Scrollers follow the content: total = content size, visible = box.
  EXPECT_EQ(Qv_DoMethod(h, Qv_GetScrollerTotal), 900u);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(h, Qv_GetScrollerVisible)), roomW);
  const struct Case {
    const char *what;
    LONG width, height;
    bool h, v;
  } cases[] = {
      {"smaller", 100, 60, false, false},
      {"exactly the room", roomW, roomH, false, false},
      {"wider by a pixel", roomW + 1, roomH, true, false},
      {"taller by a pixel", roomW, roomH + 1, false, true},
      {"larger both ways", 900, 700, true, true},
      {"exactly the room again", roomW, roomH, false, false},
  };
  for (const Case &c : cases) {
    SizeContent(c.width, c.height);
    EXPECT_EQ(!Hidden(h), c.h) << c.what;
    EXPECT_EQ(!Hidden(v), c.v) << c.what;
    EXPECT_EQ(Box(Qv_GetParentObject(v))->Width, columnW) << c.what;
    EXPECT_EQ(Box(Qv_GetParentObject(h))->Height, rowH) << c.what;
    if (c.width >= roomW && c.height >= roomH) {
      EXPECT_EQ(Shown().Width, roomW) << c.what;
      EXPECT_EQ(Shown().Height, roomH) << c.what;
    }
  }
}

TEST_F(VirtualWindow, DraggingTheHorizontalScrollerToItsEndShowsTheRightEdge) {
  Qv_DoMethod(content, Qv_SetObjectWidth, 900);
  Relayout();
  const ULONG h = Scroller(true);
  ASSERT_NE(h, 0u);
  const LONG visible = Qv_WordToLONG(Qv_DoMethod(h, Qv_GetScrollerVisible));
  const Qv_ObjectBox *b = Box(h);
  // The knob starts just after the decrease arrow; drag it far right.
  Press(group, b->X + 30, b->Y + b->Height / 2);
  Move(group, b->X + 5000, b->Y + b->Height / 2);
  Release(group, b->X + 5000, b->Y + b->Height / 2);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(h, Qv_GetScrollerTop)), 900 - visible);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualX)), 900 - visible);
  // Scrolling by code goes through the Scroller's limits.
  Qv_DoMethod(group, Qv_SetVirtualX, 5000);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualX)), 900 - visible);
}

}  // namespace
