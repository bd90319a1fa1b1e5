// Menus on the headless window system: a menu bar in a window whose thread
// tracks the open menu modally; choices by pointer, keys and Ctrl
// shortcuts, checked and disabled items, sub-menus, dismissal, and a
// pop-up placed beside or below its button near the screen's right edge,
// where it ends on the screen's last column.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Menu.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Screen.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/Window.h"
#include "host/exec/signals.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "platform/headless.h"
#include "popup_fixture.h"

namespace {

using popupfixture::kWait;
using popupfixture::WaitFor;

struct Choices {
  std::mutex lock;
  std::vector<ULONG> chosen;
  ULONG menu = 0;                   // whose title's look is noted with each choice
  std::vector<IPTR> title_pressed;  // the title's pressed look as each choice was heard
  static void Note(IPTR self, ULONG, ULONG, IPTR *values) {
    auto *c = reinterpret_cast<Choices *>(self);
    std::lock_guard<std::mutex> g(c->lock);
    c->chosen.push_back(static_cast<ULONG>(values[0]));
    c->title_pressed.push_back(Qv_DoMethod(c->menu, Qv_GetButtonSelected));
  }
  std::vector<ULONG> Get() {
    std::lock_guard<std::mutex> g(lock);
    return chosen;
  }
};

class MenuTest : public popupfixture::PopUpWindowTest {
 protected:
  void SetUp() override {
    PopUpWindowTest::SetUp();
    screen = Qv_CreateObjects(0,
        Qv_TokenChild, "Screen",
          Qv_TokenChild, "Window", Qv_SetWindowTitle, "Menus", Qv_SetWindowDefaultW, 300, Qv_SetWindowDefaultH, 120,
            Qv_TokenStoreHandle, &window,
            Qv_TokenChild, "MenuBar",
              Qv_TokenChild, "Menu", Qv_SetMenuItemText, "File", Qv_TokenStoreHandle, &file,
                Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Open", Qv_TokenStoreHandle, &open, Qv_TokenEnd,
                Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Grid", Qv_SetMenuItemCheck, Qv_MenuItemChecked,
                  Qv_SetMenuItemShortcut, 'g', Qv_TokenStoreHandle, &grid, Qv_TokenEnd,
                Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Locked", Qv_SetMenuItemShortcut, 'k',
                  Qv_TokenStoreHandle, &locked, Qv_TokenEnd,
                Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Recent", Qv_TokenStoreHandle, &recent,
                  Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "One", Qv_TokenEnd,
                  Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Two", Qv_TokenStoreHandle, &two, Qv_TokenEnd,
                Qv_TokenEnd,
              Qv_TokenEnd,
              Qv_TokenChild, "Menu", Qv_SetMenuItemText, "Edit", Qv_TokenStoreHandle, &edit,
                Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, "Undo", Qv_TokenEnd,
              Qv_TokenEnd,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    ASSERT_NE(two, 0u);
    Qv_DoMethod(locked, Qv_DisableObject);
    choices.menu = file;
    Qv_AddCallBackNotify(file, Qv_ClosePopUp, Qv_EveryValue, Choices::Note, reinterpret_cast<IPTR>(&choices));
    Start();
  }

  // Clicks a menu's title; the menu is open (modally) when this returns.
  Window *OpenMenu(ULONG menu) { return Open(menu); }

  // A window at (x, 40) of its own with a pop-up menu of one entry placed
  // at `pos`, its menu opened by a click on its button. Close() lets the
  // menu go with Escape and takes the window away.
  struct EdgeMenu {
    ULONG window = 0, popup = 0;
    Window *host = nullptr;
    Window *panel = nullptr;  // the open menu
  };
  void OpenEdgeMenu(ULONG pos, const char *entry, LONG x, EdgeMenu *m) {
    m->window = Qv_CreateObjects(0,
        Qv_TokenChild, "Window", Qv_SetWindowTitle, "Edge",
          Qv_TokenChild, "PopUp", Qv_SetPopUpPos, pos, Qv_SetPopUpNativeMenu, 1,
            Qv_TokenStoreHandle, &m->popup, Qv_TokenLabel, "More",
            Qv_SetPopUpChildMode, 1, Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, entry, Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd, 0);
    ASSERT_NE(m->popup, 0u);
    Qv_DoMethod(m->window, Qv_SetWindowX, x);
    Qv_DoMethod(m->window, Qv_SetWindowY, 40);
    Qv_DoMethod(screen, Qv_AddTail, m->window);
    Qv_DoMethod(m->window, Qv_OpenObject);
    Qv_DoMethod(m->window, Qv_OpenWindow);
    ASSERT_TRUE(Qv_SyncWindowObject(m->window, kWait));
    m->host = Qv_WindowHostWindow(m->window);
    ASSERT_NE(m->host, nullptr);
    const Qv_ObjectBox *b = Box(m->popup);
    Click(m->host, b->X + 4, b->Y + 4);
    ASSERT_TRUE(WaitFor([] { return Qv_GetOpenPopUpCount() == 1; }));
    m->panel = Qv_GetOpenPopUpWindow(0);
    ASSERT_NE(m->panel, nullptr);
  }
  void CloseEdgeMenu(const EdgeMenu &m) {
    Qv_InjectKey(m.host, XK_Escape, 0, TRUE, 0);
    Qv_SyncWindow(m.host);
    ASSERT_TRUE(WaitFor([] { return Qv_GetOpenPopUpCount() == 0; }));
    Qv_DoMethod(screen, Qv_Remove, m.window);
    Qv_DisposeObject(m.window);
  }

  Choices choices;
  ULONG file = 0, edit = 0, open = 0, grid = 0, locked = 0, recent = 0, two = 0;
};

TEST_F(MenuTest, PointerChoosesAnItemAndTheMenuCloses) {
  Window *panel = OpenMenu(file);
  ASSERT_NE(panel, nullptr);
  // The menu opens below its title.
  const Qv_ObjectBox *title = Box(file);
  EXPECT_EQ(panel->TopEdge, host->TopEdge + title->Y + title->Height);
  Click(panel, 30, RowY(0));
  ASSERT_TRUE(Closed());
  EXPECT_EQ(choices.Get(), (std::vector<ULONG>{open}));
  // The command runs with the title released: one that opens a requester
  // keeps this thread, and the bar must not show the menu as still open.
  std::lock_guard<std::mutex> g(choices.lock);
  EXPECT_EQ(choices.title_pressed, (std::vector<IPTR>{0}));
}

TEST_F(MenuTest, CheckedItemsFlipByPointerAndByShortcut) {
  Window *panel = OpenMenu(file);
  ASSERT_NE(panel, nullptr);
  Click(panel, 30, RowY(1));
  ASSERT_TRUE(Closed());
  EXPECT_EQ(Qv_DoMethod(grid, Qv_GetMenuItemCheck), Qv_MenuItemCheckable);
  Key('g', qv::platform::kStateControl);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  EXPECT_EQ(Qv_DoMethod(grid, Qv_GetMenuItemCheck), Qv_MenuItemChecked);
  EXPECT_EQ(choices.Get(), (std::vector<ULONG>{grid, grid}));
}

TEST_F(MenuTest, DisabledItemsAreNeitherChosenNorReachedByKeys) {
  Window *panel = OpenMenu(file);
  ASSERT_NE(panel, nullptr);
  Click(panel, 30, RowY(2));  // "Locked"
  Qv_SyncWindow(host);
  EXPECT_EQ(Qv_GetOpenPopUpCount(), 1u);
  // From Locked (under the pointer): Up to Grid, Down past Locked to
  // Recent, Up past Locked to Grid.
  Key(XK_Up), Key(XK_Down), Key(XK_Up);
  Key(XK_Return);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(choices.Get(), (std::vector<ULONG>{grid}));
  Key('k', qv::platform::kStateControl);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  EXPECT_EQ(choices.Get(), (std::vector<ULONG>{grid}));
}

TEST_F(MenuTest, EscapeAndClicksOutsideCloseWithoutAChoice) {
  ASSERT_NE(OpenMenu(file), nullptr);
  Key(XK_Escape);
  ASSERT_TRUE(Closed());
  ASSERT_NE(OpenMenu(file), nullptr);
  Click(host, host->Width - 8, Box(file)->Y + 2);  // the empty end of the menu bar
  ASSERT_TRUE(Closed());
  EXPECT_TRUE(choices.Get().empty());
}

TEST_F(MenuTest, SubMenusOpenBesideTheirItem) {
  Window *panel = OpenMenu(file);
  ASSERT_NE(panel, nullptr);
  Qv_InjectMotion(panel, 30, static_cast<WORD>(RowY(3)), 0);
  Qv_SyncWindow(panel);
  ASSERT_TRUE(WaitFor([] { return Qv_GetOpenPopUpCount() == 2; }));
  Window *sub = Qv_GetOpenPopUpWindow(1);
  ASSERT_NE(sub, nullptr);
  EXPECT_GE(sub->LeftEdge, panel->LeftEdge + panel->Width - 4);
  Key(XK_Down), Key(XK_Down), Key(XK_Return);
  ASSERT_TRUE(Closed());
  EXPECT_EQ(choices.Get(), (std::vector<ULONG>{two}));
}

// A window disposed while its menu is open, as at the end of the program:
// the disposal waits for the tracking's call, the end stops the window's
// thread, and the tracking closes every level it had open. Each leaves the
// window's child windows before it is freed, so the window's end touches
// none of them (the address sanitizer reports a write into a freed level).
TEST_F(MenuTest, AWindowDisposedWithItsMenuOpenFreesEveryLevelOnce) {
  Window *panel = OpenMenu(file);
  ASSERT_NE(panel, nullptr);
  Qv_InjectMotion(panel, 30, static_cast<WORD>(RowY(3)), 0);
  Qv_SyncWindow(panel);
  ASSERT_TRUE(WaitFor([] { return Qv_GetOpenPopUpCount() == 2; }));
  const auto *di = Qv_WordToPtr<const Qv_DrawInfo>(Qv_DoMethod(window, Qv_GetDrawInfo));
  ASSERT_TRUE(di && di->windowTask);
  Task *thread = di->windowTask;
  Qv_DoMethod(screen, Qv_Remove, window);
  std::atomic<bool> disposed{false};
  std::thread disposer([&] {
    Qv_DisposeObject(window);
    disposed = true;
  });
  // Begun: the window answers no other thread any more.
  EXPECT_TRUE(WaitFor([&] { return Qv_GetObjectInstance(window) == nullptr; }));
  Signal(thread, QvSIGF_Stop);
  const bool ended = WaitFor([&] { return disposed.load(); });
  if (!ended) {
    disposer.detach();
    FAIL() << "the disposal did not end";
  }
  disposer.join();
  EXPECT_EQ(Qv_GetOpenPopUpCount(), 0u);
  window = 0, host = nullptr;
}

// A pop-up placed right of its button opens to the button's left when the
// right side has no room.
TEST_F(MenuTest, PopUpNearTheScreensRightEdgeOpensToTheLeft) {
  Screen *s = host->WScreen;
  ASSERT_NE(s, nullptr);
  EdgeMenu m;
  ASSERT_NO_FATAL_FAILURE(OpenEdgeMenu(Qv_PopUpRightOfButton, "A long entry", s->Width - 120, &m));
  EXPECT_LE(m.panel->LeftEdge + m.panel->Width, m.host->LeftEdge + Box(m.popup)->X);
  CloseEdgeMenu(m);
}

// A menu that would run past the screen's right edge is pushed back onto
// it, up to the screen's last column and never one past it.
TEST_F(MenuTest, AMenuPushedBackAtTheRightEdgeEndsOnTheLastColumn) {
  Screen *s = host->WScreen;
  ASSERT_NE(s, nullptr);
  const int screenWidth = qv::headless::Describe(Qv_ScreenSurface(s)).width;
  ASSERT_GT(screenWidth, 200);
  EdgeMenu m;
  ASSERT_NO_FATAL_FAILURE(OpenEdgeMenu(Qv_PopUpBelowButton, "A long entry, longer still", screenWidth - 80, &m));
  EXPECT_EQ(m.panel->LeftEdge + m.panel->Width, screenWidth) << "the menu is not pushed back to the screen's last column";
  CloseEdgeMenu(m);
}

}  // namespace
