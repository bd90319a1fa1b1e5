// Dragging panels: the 5-pixel dead zone, drops on a group, on the panel's
// own place and on nothing (a window of its own), a real drag with the
// pointer, and the header menu's choices.
#include <string>

#include "tests/PlugIns/panel_fixture.h"

#include "Qv/PopUp.h"
#include "Qv/StoredText.h"

namespace {

using namespace panelfixture;

enum class Target { kNothing, kOwnGroup, kOtherGroup };
enum class Outcome { kStays, kFloats, kMoves };

TEST_F(PanelTest, DropsMoveOrFloatThePanelOnlyBeyondFivePixels) {
  const struct {
    const char *what;
    LONG dx, dy;
    Target target;
    Outcome outcome;
  } cases[] = {
      {"5 right and 5 down, on nothing", 5, 5, Target::kNothing, Outcome::kStays},
      {"5 left and 5 up, on another group", -5, -5, Target::kOtherGroup, Outcome::kStays},
      {"6 right, on nothing", 6, 0, Target::kNothing, Outcome::kFloats},
      {"6 up, on nothing", 0, -6, Target::kNothing, Outcome::kFloats},
      {"6 down, on another group", 0, 6, Target::kOtherGroup, Outcome::kMoves},
      {"6 right, on itself in its own group", 6, 0, Target::kOwnGroup, Outcome::kStays},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const ULONG a = MakePanel("Alpha"), b = MakePanel("Beta"), other = MakePanel("Gamma");
    ULONG group = 0, otherGroup = 0;
    const ULONG window = OpenPanelWindow({a, b}, &group);
    const ULONG otherWindow = OpenPanelWindow({other}, &otherGroup, 400, 60);
    ASSERT_TRUE(window && otherWindow);

    // A press on the title starts the drag; let go where it began, the
    // panel stays.
    const ULONG title = ULONG(Qv_DoMethod(Qv_DoMethod(a, Qv_GetFirstItem), Qv_GetFirstItem));
    const Qv_ObjectBox *t = Box(title);
    ASSERT_GT(t->Width, 0);
    const LONG x = t->X + t->Width / 2, y = t->Y + t->Height / 2;
    Drag(window, x, y, 0, 0);
    EXPECT_EQ(Members(group), (std::vector<ULONG>{a, b}));

    const ULONG target = c.target == Target::kNothing ? 0 : c.target == Target::kOwnGroup ? group : otherGroup;
    FireOnWindow(window, a, {Qv_DragDrop, target, qv::ToWord(x + c.dx), qv::ToWord(y + c.dy)});
    if (target == otherGroup) {
      ASSERT_TRUE(Qv_SyncWindowObject(otherWindow, kWait));  // docked on its thread
    }
    switch (c.outcome) {
      case Outcome::kStays:
        EXPECT_EQ(Members(group), (std::vector<ULONG>{a, b}));
        EXPECT_EQ(PanelWindows().size(), 2u);
        break;
      case Outcome::kFloats: {
        EXPECT_EQ(Members(group), (std::vector<ULONG>{b}));
        ASSERT_EQ(PanelWindows().size(), 3u);
        const ULONG floated = PanelWindows().back();
        EXPECT_EQ(Qv_SearchHierachyForClassId(a, Qv_PluginContainerWindowClassID), floated);
        break;
      }
      case Outcome::kMoves:
        EXPECT_EQ(Members(group), (std::vector<ULONG>{b}));
        EXPECT_EQ(Qv_GetParentObject(a), otherGroup);
        EXPECT_EQ(Members(otherGroup).size(), 2u);
        EXPECT_EQ(PanelWindows().size(), 2u);
        break;
    }
    Qv_DisposePanelLayout();
  }
}

TEST_F(PanelTest, APointerDragOntoTheNextPanelPutsThePanelAfterIt) {
  const ULONG a = MakePanel("Alpha"), b = MakePanel("Beta");
  ULONG group = 0;
  const ULONG window = OpenPanelWindow({a, b}, &group);
  ASSERT_NE(window, 0u);
  const ULONG title = ULONG(Qv_DoMethod(Qv_DoMethod(a, Qv_GetFirstItem), Qv_GetFirstItem));
  const Qv_ObjectBox *t = Box(title), *target = Box(b);
  const LONG x = t->X + t->Width / 2, y = t->Y + t->Height / 2;
  Drag(window, x, y, 0, target->Y + target->Height - 2 - y);
  ASSERT_TRUE(WaitFor([&] { return Members(group) == std::vector<ULONG>{b, a}; }));
  EXPECT_EQ(PanelWindows().size(), 1u);
}

TEST_F(PanelTest, TheOnlyPanelOfAOnePageWindowIsNotFloatedAgain) {
  const ULONG a = MakePanel("Alone");
  ULONG group = 0;
  const ULONG window = OpenPanelWindow({a}, &group);
  ASSERT_NE(window, 0u);
  FireOnWindow(window, a, {Qv_DragDrop, 0, 300, 300});
  EXPECT_EQ(Members(group), (std::vector<ULONG>{a}));
  EXPECT_EQ(PanelWindows().size(), 1u);
}

// The header menu's choices, as a chosen item hands them over, on the
// thread of the window that holds the panel.
TEST_F(PanelTest, HeaderChoicesCollapseDuplicateFloatAndClose) {
  const ULONG a = MakePanel("Alpha"), b = MakePanel("Beta");
  ULONG group = 0;
  ASSERT_NE(OpenPanelWindow({a, b}, &group), 0u);
  const ULONG header = ULONG(Qv_DoMethod(a, Qv_GetFirstItem));
  const ULONG menuButton = ULONG(Qv_DoMethod(header, Qv_GetLastItem));
  const ULONG content = ULONG(Qv_DoMethod(a, Qv_GetLastItem));
  ASSERT_EQ(Qv_DoMethod(content, Qv_GetItemCount), 1u);
  const auto choose = [&](IPTR choice) {
    const ULONG item = Qv_CreateObject("MenuItem", Qv_SetUserData, choice);
    const ULONG window = Qv_SearchHierachyForClassId(a, Qv_PluginContainerWindowClassID);
    FireOnWindow(window, menuButton, {Qv_ClosePopUp, item});
    Qv_DisposeObject(item);
  };

  choose(Qv_PluginChoiceCollapse);
  EXPECT_EQ(Qv_DoMethod(content, Qv_GetItemCount), 0u);
  choose(Qv_PluginChoiceCollapse);
  EXPECT_EQ(Qv_DoMethod(content, Qv_GetItemCount), 1u);

  choose(Qv_PluginChoiceDuplicate);
  ASSERT_EQ(PanelWindows().size(), 2u);
  EXPECT_EQ(Members(group), (std::vector<ULONG>{a, b}));

  choose(Qv_PluginChoiceFloat);
  ASSERT_EQ(PanelWindows().size(), 3u);
  EXPECT_EQ(Members(group), (std::vector<ULONG>{b}));
  EXPECT_EQ(Qv_SearchHierachyForClassId(a, Qv_PluginContainerWindowClassID), PanelWindows().back());

  // Closing takes the panel out at once; it goes once the event has ended.
  choose(Qv_PluginChoiceClose);
  EXPECT_TRUE(WaitFor([&] { return Qv_GetObjectInstance(a) == nullptr; }));
}

TEST_F(PanelTest, CollapsingACollapsedPanelOrExpandingAnExpandedOneChangesNothing) {
  const ULONG panel = MakePanel("Alpha");
  const ULONG content = ULONG(Qv_DoMethod(panel, Qv_GetLastItem));
  EXPECT_EQ(Qv_DoMethod(panel, Qv_ExpandPlugin), 0u);
  EXPECT_EQ(Qv_DoMethod(content, Qv_GetItemCount), 1u);
  Qv_DoMethod(panel, Qv_CollapsePlugin);
  EXPECT_EQ(Qv_DoMethod(panel, Qv_CollapsePlugin), 0u);
  EXPECT_EQ(Qv_DoMethod(content, Qv_GetItemCount), 0u);
  Qv_DoMethod(panel, Qv_ExpandPlugin);
  EXPECT_EQ(Qv_DoMethod(content, Qv_GetItemCount), 1u);
  Qv_DisposeObject(panel);
}

TEST_F(PanelTest, StoredTextOfAPanelIsItsClassNameWithoutItsContent) {
  const ULONG panel = MakePanel("Alpha");
  ULONG size = 0;
  STRPTR text = Qv_StoreObjectToBuffer(panel, &size, 0);
  ASSERT_NE(text, nullptr);
  const std::string stored = text;
  Qv_FreeStoredObjectBuffer(text);
  EXPECT_EQ(stored.rfind("RootPlugin\n", 0), 0u) << stored;
  EXPECT_EQ(stored.find("Text"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("MenuItem"), std::string::npos) << stored;
  Qv_DisposeObject(panel);
}

}  // namespace

namespace {

using namespace panelfixture;

// Moves the pointer to the middle of the header row of the panel.
void PointAtHeader(ULONG window, ULONG panel) {
  const Qv_ObjectBox *header = Box(ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)));
  Window *host = Qv_WindowHostWindow(window);
  ASSERT_NE(host, nullptr);
  Qv_InjectMotion(host, WORD(header->X + header->Width / 3), WORD(header->Y + header->Height / 2), 0);
  Qv_SyncWindow(host);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
}

// Two collapsed panels that expand on hover.
TEST_F(PanelTest, HoveringOverAHeaderExpandsThatPanelAndCollapsesTheOneBefore) {
  const ULONG top = MakePanel("Top"), bottom = MakePanel("Bottom"), plain = MakePanel("Plain");
  ULONG group = 0;
  const ULONG window = OpenPanelWindow({top, bottom, plain}, &group);
  ASSERT_NE(window, 0u);
  const ULONG topContent = ULONG(Qv_DoMethod(top, Qv_GetLastItem));
  const ULONG bottomContent = ULONG(Qv_DoMethod(bottom, Qv_GetLastItem));
  const ULONG plainContent = ULONG(Qv_DoMethod(plain, Qv_GetLastItem));
  const auto post = [&](ULONG target, ULONG id, IPTR value) {
    const IPTR words[] = {Qv_PostAsyncMethod, target, id, value};
    ASSERT_TRUE(Qv_DoAsyncMethodN(window, words, 4));
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  };
  for (ULONG panel : {top, bottom, plain}) {
    const ULONG item = Qv_CreateObject("MenuItem", Qv_SetUserData, Qv_PluginChoiceHover);
    if (panel != plain) {
      FireOnWindow(window, ULONG(Qv_DoMethod(ULONG(Qv_DoMethod(panel, Qv_GetFirstItem)), Qv_GetLastItem)),
                   {Qv_ClosePopUp, item});
    }
    Qv_DisposeObject(item);
    post(panel, Qv_CollapsePlugin, 0);
  }

  PointAtHeader(window, top);
  EXPECT_EQ(Qv_DoMethod(topContent, Qv_GetItemCount), 1u) << "expanded under the pointer";
  EXPECT_EQ(Qv_GetHoverPanel(), top);

  // The pointer goes to the lower header; the panels move as the upper one
  // collapses, and the pointer's next move finds the lower header again.
  PointAtHeader(window, bottom);
  PointAtHeader(window, bottom);
  EXPECT_EQ(Qv_DoMethod(bottomContent, Qv_GetItemCount), 1u);
  EXPECT_EQ(Qv_DoMethod(topContent, Qv_GetItemCount), 0u) << "the panel expanded before collapses";
  EXPECT_EQ(Qv_GetHoverPanel(), bottom);

  // A panel that does not expand on hover stays collapsed under the
  // pointer, and the one that did collapses when the pointer leaves it.
  PointAtHeader(window, plain);
  EXPECT_EQ(Qv_DoMethod(plainContent, Qv_GetItemCount), 0u);
  EXPECT_EQ(Qv_DoMethod(bottomContent, Qv_GetItemCount), 0u);
  EXPECT_EQ(Qv_GetHoverPanel(), 0u);
}

// Each panel window is titled by its first panel, and follows when that
// panel floats away into a window of its own.
TEST_F(PanelTest, APanelWindowIsTitledByItsFirstPanel) {
  const ULONG a = MakePanel("Alpha"), b = MakePanel("Beta");
  ULONG group = 0;
  const ULONG window = OpenPanelWindow({a, b}, &group);
  ASSERT_NE(window, 0u);
  const auto title = [](ULONG w) {
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(w, Qv_GetWindowTitle));
    return std::string(text ? text : "");
  };
  EXPECT_EQ(title(window), "Alpha");
  const ULONG header = ULONG(Qv_DoMethod(a, Qv_GetFirstItem));
  const ULONG menuButton = ULONG(Qv_DoMethod(header, Qv_GetLastItem));
  const ULONG item = Qv_CreateObject("MenuItem", Qv_SetUserData, Qv_PluginChoiceFloat);
  FireOnWindow(window, menuButton, {Qv_ClosePopUp, item});
  Qv_DisposeObject(item);
  ASSERT_EQ(PanelWindows().size(), 2u);
  EXPECT_EQ(title(window), "Beta");
  EXPECT_EQ(title(PanelWindows().back()), "Alpha");
}

}  // namespace
