// Window objects on the headless window system: the window thread opens and
// closes the host window, draws (and only it draws), routes input to the
// member under the pointer, merges queued draws and runs global shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "Qv/CreateObjects.h"
#include "Qv/Screen.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/Window.h"
#include "group_probe.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"

namespace {

constexpr ULONG kWait = 3000;  // ms, every wait is bounded

class WindowThread : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    probe::Register();
    probe::Reset();
    screen = Qv_CreateObjects(0,
        Qv_TokenChild, "Screen",
          Qv_TokenChild, "Window", Qv_SetWindowTitle, "Probe", Qv_TokenStoreHandle, &window,
            Qv_TokenHGroup, Qv_SetGroupSpacing, 4, Qv_TokenStoreHandle, &row,
              Qv_TokenChild, "LayoutProbe", probe::kSetMin, probe::Pack(40, 30), probe::kSetColour, 0x0000FF,
                Qv_TokenStoreHandle, &left, Qv_TokenEnd,
              Qv_TokenChild, "LayoutProbe", probe::kSetMin, probe::Pack(60, 30), probe::kSetColour, 0x00FF00,
                Qv_TokenStoreHandle, &right, Qv_TokenEnd,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    ASSERT_NE(window, 0u);
    ASSERT_NE(right, 0u);
  }
  void TearDown() override {
    Qv_DisposeObject(screen);
    cleanup_graphics();
    Qv_CleanUp();
  }
  // Opens the screen (the window thread starts and opens the window) and
  // waits for the first paint to be drawn.
  Window *Open() {
    Qv_DoMethod(screen, Qv_OpenObject);
    EXPECT_TRUE(Qv_SyncWindowObject(window, kWait));
    Window *host = Qv_WindowHostWindow(window);
    if (!host) return nullptr;
    Qv_SyncWindow(host);
    EXPECT_TRUE(Qv_SyncWindowObject(window, kWait));
    Qv_SyncWindow(host);  // what was drawn is on the surface
    return host;
  }
  std::vector<ULONG> Draws() {
    std::lock_guard<std::mutex> g(probe::Log().lock);
    return probe::Log().draws;
  }
  void ClearDraws() {
    std::lock_guard<std::mutex> g(probe::Log().lock);
    probe::Log().draws.clear();
    probe::Log().drawTasks.clear();
  }

  ULONG screen = 0, window = 0, row = 0, left = 0, right = 0;
};

TEST_F(WindowThread, OpensOnItsOwnThreadAndOnlyThatThreadDraws) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  auto *self = reinterpret_cast<Qv_WindowObject *>(Qv_GetObjectInstance(window));
  ASSERT_NE(self->WindowTask, nullptr);
  EXPECT_NE(self->WindowTask, FindTask(nullptr));
  EXPECT_EQ(host->UserPort->mp_SigTask, self->WindowTask);  // opened by the window thread

  // Inner box 40 + 4 + 60 wide; the members sit inside the frame.
  const Qv_ObjectBox *l = probe::BoxOf(left), *r = probe::BoxOf(right);
  EXPECT_EQ(l->X, host->BorderLeft);
  EXPECT_EQ(l->Y, host->BorderTop);
  EXPECT_EQ(r->X, host->BorderLeft + 40 + 4);
  EXPECT_EQ(host->Width, host->BorderLeft + 104 + host->BorderRight);

  {
    std::lock_guard<std::mutex> g(probe::Log().lock);
    ASSERT_FALSE(probe::Log().draws.empty());
    for (Task *t : probe::Log().drawTasks) EXPECT_EQ(t, self->WindowTask);
  }
  // The colours reached the window (0x00BBGGRR in, 0x00RRGGBB shown).
  EXPECT_EQ(Qv_ShownPixel(host, l->X + 5, l->Y + 5), 0xFF0000u);
  EXPECT_EQ(Qv_ShownPixel(host, r->X + r->Width - 2, r->Y + 5), 0x00FF00u);

  // A draw asked for on this thread is drawn by the window thread.
  ClearDraws();
  Qv_DoMethod(right, Qv_DrawObject);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  std::lock_guard<std::mutex> g(probe::Log().lock);
  EXPECT_NE(std::find(probe::Log().draws.begin(), probe::Log().draws.end(), right), probe::Log().draws.end());
  for (Task *t : probe::Log().drawTasks) EXPECT_EQ(t, self->WindowTask);
}

TEST_F(WindowThread, OpenRequestsAreCountedAndCloseOnTheThread) {
  ASSERT_NE(Open(), nullptr);
  // Opened once by the screen (count 0); another open brings it to the
  // front (-1); one close counts to 0 and closes it.
  Qv_DoMethod(window, Qv_OpenWindow);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  EXPECT_NE(Qv_WindowHostWindow(window), nullptr);
  Qv_DoMethod(window, Qv_CloseWindow);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  EXPECT_EQ(Qv_WindowHostWindow(window), nullptr);
  // Closed windows keep their inner size for the next open.
  EXPECT_EQ(Qv_DoMethod(window, Qv_GetWindowW), 104u);
  Qv_DoMethod(window, Qv_OpenWindow);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  Window *host = Qv_WindowHostWindow(window);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->Width - host->BorderLeft - host->BorderRight, 104);
}

TEST_F(WindowThread, ABoxChangeMovesAndSizesTheWindowAndLaysItOutAgain) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  Qv_DoMethod(window, Qv_ChangeWindowBox, 0, 30, 150, 60);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));  // posted to the thread, which asks the host
  ASSERT_TRUE(Qv_SyncWindow(host));                  // the host moved and reported the new size
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));  // the thread handled it
  EXPECT_EQ(host->LeftEdge, 0);
  EXPECT_EQ(host->TopEdge, 30);
  EXPECT_EQ(host->Width - host->BorderLeft - host->BorderRight, 150);
  // The extra 46 pixels are shared by the two members: 23 each.
  EXPECT_EQ(probe::BoxOf(left)->Width, 40 + 23);
  EXPECT_EQ(probe::BoxOf(right)->Width, 60 + 23);
  EXPECT_EQ(probe::BoxOf(right)->Height, 60);
}

TEST_F(WindowThread, AWindowWithAnIdReopensWhereItClosed) {
  Qv_DoMethod(window, Qv_SetWindowID, 0x57494E31);
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  Qv_DoMethod(window, Qv_ChangeWindowBox, 70, 80, 130, 50);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  ASSERT_TRUE(Qv_SyncWindow(host));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  Qv_DoMethod(window, Qv_CloseWindow);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  ASSERT_EQ(Qv_WindowHostWindow(window), nullptr);
  // Forget the size the window kept itself: the remembered one wins.
  Qv_DoMethod(window, Qv_SetWindowW, 0);
  Qv_DoMethod(window, Qv_SetWindowH, 0);
  Qv_DoMethod(window, Qv_OpenWindow);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  host = Qv_WindowHostWindow(window);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->LeftEdge, 70);
  EXPECT_EQ(host->TopEdge, 80);
  EXPECT_EQ(host->Width - host->BorderLeft - host->BorderRight, 130);
  EXPECT_EQ(host->Height - host->BorderTop - host->BorderBottom, 50);
}

TEST_F(WindowThread, RemovingAMemberOnTheThreadLaysTheRowOutAgain) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  ClearDraws();
  // Member changes of an open window are made on its thread.
  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, row, Qv_Remove, left, 0);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  EXPECT_EQ(Qv_GetParentObject(left), 0u);
  const Qv_ObjectBox *r = probe::BoxOf(right);
  EXPECT_EQ(r->X, host->BorderLeft);
  EXPECT_EQ(r->Width, 104);  // the whole inner width
  ASSERT_TRUE(Qv_SyncWindow(host));
  EXPECT_EQ(Qv_ShownPixel(host, host->BorderLeft + 2, r->Y + 5), 0x00FF00u);  // drawn again
  Qv_DisposeObject(left);
}

// A shown window lays itself out again when asked after members were
// hidden or shown: the rest take the room at the same window size, and a
// member shown again comes back where it was.
TEST_F(WindowThread, ARelayoutShowsHiddenAndShownMembersAtTheSameSize) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  const LONG innerWidth = host->Width - host->BorderLeft - host->BorderRight;
  const LONG x = host->BorderLeft + 2, y = probe::BoxOf(right)->Y + 5;
  const struct {
    ULONG method;
    LONG rightX, rightWidth;  // from the inner left edge
    ULONG shownAtLeft;        // 0x00RRGGBB at the inner left edge
  } steps[] = {
      {Qv_HideObjectNested, 0, 104, 0x00FF00},
      {Qv_UnhideObjectNested, 44, 60, 0xFF0000},
  };
  for (const auto &step : steps) {
    Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, left, step.method, 0);
    Qv_DoMethod(window, Qv_RelayoutWindow);  // posted behind the change
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
    ASSERT_TRUE(Qv_SyncWindow(host));
    EXPECT_EQ(host->Width - host->BorderLeft - host->BorderRight, innerWidth);
    EXPECT_EQ(probe::BoxOf(right)->X - host->BorderLeft, step.rightX);
    EXPECT_EQ(probe::BoxOf(right)->Width, step.rightWidth);
    EXPECT_EQ(Qv_ShownPixel(host, x, y), step.shownAtLeft);
  }
}

// A member that needs more room than the window has grows the window
// (kept on the screen); hidden again, it leaves the window at that size.
TEST_F(WindowThread, ARelayoutGrowsTheWindowToANewMinimumAndKeepsASizeThatFits) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  const LONG screenWidth = host->WScreen->Width;
  Qv_DoMethod(window, Qv_ChangeWindowBox, screenWidth - 150, 10, 104, 30);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  ASSERT_TRUE(Qv_SyncWindow(host));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  const ULONG wide = Qv_CreateObject("LayoutProbe", probe::kSetMin, probe::Pack(200, 50), probe::kSetColour, 0xFF0000);
  ASSERT_NE(wide, 0u);
  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, row, Qv_AddTail, wide, 0);
  Qv_DoMethod(window, Qv_RelayoutWindow);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));  // the thread asks the host for the new size
  ASSERT_TRUE(Qv_SyncWindow(host));                  // the host took it
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));  // laid out and drawn at it
  ASSERT_TRUE(Qv_SyncWindow(host));
  const LONG frameWidth = host->BorderLeft + host->BorderRight;
  const LONG grownWidth = 40 + 60 + 200 + 2 * 4;
  EXPECT_EQ(host->Width - frameWidth, grownWidth);
  EXPECT_EQ(host->Height - host->BorderTop - host->BorderBottom, 50);
  EXPECT_EQ(host->LeftEdge, screenWidth - grownWidth - frameWidth);  // moved back wholly onto the screen
  EXPECT_EQ(host->TopEdge, 10);
  const Qv_ObjectBox *w = probe::BoxOf(wide);
  EXPECT_EQ(w->X + w->Width, host->BorderLeft + grownWidth);
  EXPECT_EQ(Qv_ShownPixel(host, w->X + w->Width - 3, w->Y + 3), 0x0000FFu);

  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, wide, Qv_HideObjectNested, 0);
  Qv_DoMethod(window, Qv_RelayoutWindow);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  ASSERT_TRUE(Qv_SyncWindow(host));
  EXPECT_EQ(host->Width - frameWidth, grownWidth);
  EXPECT_EQ(probe::BoxOf(left)->Width + probe::BoxOf(right)->Width + 4, grownWidth);
}

// Asked for the needed size, a relayout gives the window the least size
// its content needs, smaller or larger than it was, whatever size it had,
// and moves a window that grows past the screen's bottom back onto it.
TEST_F(WindowThread, ARelayoutToTheNeededSizeFitsTheWindowToItsContentOnTheScreen) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  const LONG screenWidth = host->WScreen->Width, screenHeight = host->WScreen->Height;
  const LONG frameWidth = host->BorderLeft + host->BorderRight;
  const LONG frameHeight = host->BorderTop + host->BorderBottom;
  const auto relayout = [&] {
    Qv_DoMethod(window, Qv_RelayoutWindow, 1);
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));  // the thread asks the host for the new size
    ASSERT_TRUE(Qv_SyncWindow(host));                  // the host took it
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));  // laid out and drawn at it
    ASSERT_TRUE(Qv_SyncWindow(host));
  };
  const LONG left = screenWidth - 400, top = screenHeight - 300;
  Qv_DoMethod(window, Qv_ChangeWindowBox, left, top, 300, 200);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  ASSERT_TRUE(Qv_SyncWindow(host));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  ASSERT_EQ(host->Width - frameWidth, 300);

  ASSERT_NO_FATAL_FAILURE(relayout());
  EXPECT_EQ(host->Width - frameWidth, 40 + 60 + 4);
  EXPECT_EQ(host->Height - frameHeight, 30);
  EXPECT_EQ(host->LeftEdge, left);
  EXPECT_EQ(host->TopEdge, top);

  const ULONG tall = Qv_CreateObject("LayoutProbe", probe::kSetMin, probe::Pack(200, 320), probe::kSetColour, 0xFF0000);
  ASSERT_NE(tall, 0u);
  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, row, Qv_AddTail, tall, 0);
  ASSERT_NO_FATAL_FAILURE(relayout());
  EXPECT_EQ(host->Width - frameWidth, 40 + 60 + 200 + 2 * 4);
  EXPECT_EQ(host->Height - frameHeight, 320);
  EXPECT_EQ(host->LeftEdge, left);
  EXPECT_EQ(host->TopEdge, screenHeight - 320 - frameHeight);  // its bottom on the screen's
  const Qv_ObjectBox *t = probe::BoxOf(tall);
  EXPECT_EQ(t->Y + t->Height, host->BorderTop + 320);
}

// A framed window is at least as wide as its caption needs to show the
// whole title beside the close box (16 pixels square), however little it
// holds. (The short title of the other cases leaves it at its content's
// width.)
TEST_F(WindowThread, TheWindowIsWideEnoughForItsTitle) {
  constexpr LONG kCloseBoxSide = 16, kContentWidth = 40 + 60 + 4;
  const char *longTitle = "Convert to/from High Dynamic Range...";
  const LONG titleWidth = Qv_FontTextLength(Qv_DefaultFont(), longTitle, ULONG(strlen(longTitle)));
  ASSERT_GT(titleWidth, kContentWidth + kCloseBoxSide);  // the case needs a title wider than the content
  Qv_DoMethod(window, Qv_SetWindowTitle, longTitle);
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  const LONG frameWidth = host->BorderLeft + host->BorderRight;
  EXPECT_GE(host->Width - frameWidth, titleWidth + kCloseBoxSide);
  EXPECT_GE(host->MinWidth - frameWidth, titleWidth + kCloseBoxSide);  // sizing cannot cut it either
  // The content takes the width.
  EXPECT_EQ(probe::BoxOf(right)->X + probe::BoxOf(right)->Width, host->Width - host->BorderRight);
}

TEST_F(WindowThread, AClickReachesTheMemberUnderThePointer) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  const Qv_ObjectBox *r = probe::BoxOf(right);
  const WORD x = static_cast<WORD>(r->X + r->Width / 2), y = static_cast<WORD>(r->Y + r->Height / 2);
  ASSERT_TRUE(Qv_InjectMotion(host, x, y, 0));
  ASSERT_TRUE(Qv_InjectButton(host, x, y, 1, TRUE, 0));
  ASSERT_TRUE(Qv_SyncWindow(host));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  std::lock_guard<std::mutex> g(probe::Log().lock);
  ASSERT_EQ(probe::Log().events.size(), 1u);
  const auto &[target, event] = probe::Log().events[0];
  EXPECT_EQ(target, right);
  EXPECT_EQ(event.Class, QvIDCMP_MouseButtons);
  EXPECT_EQ(event.Code, QvCODE_LeftButtonDown);
  EXPECT_EQ(event.MouseX, x);
  EXPECT_EQ(event.MouseY, y);
  EXPECT_EQ(event.HostWindow, host);
  EXPECT_EQ(event.Tablet, nullptr);
}

TEST_F(WindowThread, QueuedDrawsOfOneObjectAreMerged) {
  ASSERT_NE(Open(), nullptr);
  struct Case {
    std::vector<ULONG *> posted;
    std::vector<ULONG *> drawn;
  };
  const Case cases[] = {
      // The first draw at once; the ones merged into it once more at the end.
      {{&left, &left, &left}, {&left, &left}},
      // A draw of another object ends the merging.
      {{&left, &right, &left}, {&left, &right, &left}},
      {{&right}, {&right}},
  };
  for (const Case &c : cases) {
    probe::Reset();
    // Hold the thread inside one posted call so that the draws queue up
    // behind it and arrive in one batch.
    Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, left, probe::kBlock, 0);
    ASSERT_TRUE(probe::WaitBlocked(2000));
    for (ULONG *o : c.posted) Qv_DoMethod(*o, Qv_DrawObject);
    probe::Release();
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
    std::vector<ULONG> expected;
    for (ULONG *o : c.drawn) expected.push_back(*o);
    EXPECT_EQ(Draws(), expected);
  }
}

TEST_F(WindowThread, UnusedCtrlKeysRunTheirGlobalShortcut) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  Qv_FreeGlobalShortcutKeys();
  ASSERT_NE(Qv_AddGlobalShortcutKey('K', 0, 0, left, 1, probe::kShortcut), nullptr);
  ASSERT_TRUE(Qv_InjectKey(host, 'k', 'k', TRUE, 0));  // no Ctrl: nothing
  ASSERT_TRUE(Qv_InjectKey(host, 'k', 0, FALSE, 0));
  ASSERT_TRUE(Qv_SyncWindow(host));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  {
    std::lock_guard<std::mutex> g(probe::Log().lock);
    EXPECT_TRUE(probe::Log().shortcuts.empty());
  }
  ASSERT_TRUE(Qv_InjectKey(host, 'k', 0, TRUE, qv::platform::kStateControl));
  ASSERT_TRUE(Qv_SyncWindow(host));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  {
    std::lock_guard<std::mutex> g(probe::Log().lock);
    EXPECT_EQ(probe::Log().shortcuts, std::vector<ULONG>({left}));
  }
  Qv_FreeGlobalShortcutKeys();
}

TEST_F(WindowThread, TheCloseBoxOnlyNotifies) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  std::atomic<int> asked{0};
  Qv_AddCallBackNotify(window, Qv_CloseWindow, Qv_EveryValue,
                       [](IPTR data, ULONG, ULONG, IPTR *) { reinterpret_cast<std::atomic<int> *>(data)->fetch_add(1); },
                       reinterpret_cast<IPTR>(&asked));
  ASSERT_TRUE(Qv_InjectCloseRequest(host));
  ASSERT_TRUE(Qv_SyncWindow(host));
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(Qv_WindowHostWindow(window), host);  // the application decides
}

TEST_F(WindowThread, DisposingAnOpenWindowStopsItsThread) {
  ASSERT_NE(Open(), nullptr);
  const LONG pending = Qv_GetGlobalData()->PendingWork;
  EXPECT_GE(pending, 1);
  Qv_DoMethod(screen, Qv_Remove, window);
  Qv_DisposeObject(window);
  EXPECT_EQ(Qv_GetGlobalData()->PendingWork, pending - 1);
  EXPECT_EQ(Qv_GetObjectInstance(left), nullptr);
}

// An idle window wakes for nothing: with the pointer resting over it and no
// tooltip or widget waiting for ticks, neither its GUI thread nor the
// screen's wakes up. Ticks flow while a widget asks for them, and stop when
// it no longer does.
TEST_F(WindowThread, AnIdleWindowDoesNotWakeUp) {
  Window *host = Open();
  ASSERT_NE(host, nullptr);
  Screen *hostScreen = LockPubScreen(nullptr);
  Qv_InjectMotion(host, 30, 40, 0);  // hovered from now on
  Qv_SyncWindow(host);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  Qv_SyncWindow(host);
  auto wakeUpsOver = [&](int milliseconds) {
    const ULONG windowBefore = Qv_WindowWakeUps(host), screenBefore = Qv_ScreenWakeUps(hostScreen);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return std::make_pair(Qv_WindowWakeUps(host) - windowBefore, Qv_ScreenWakeUps(hostScreen) - screenBefore);
  };
  auto [idleWindow, idleScreen] = wakeUpsOver(2500);
  EXPECT_LE(idleWindow, 1u) << "a 100 ms tick would wake it about 25 times";
  EXPECT_LE(idleScreen, 1u);

  Qv_RequestWindowTicks(right, TRUE);
  auto [ticking, unused] = wakeUpsOver(1000);
  (void)unused;
  EXPECT_GE(ticking, 5u);
  Qv_RequestWindowTicks(right, FALSE);
  // A tick sent before the request went is handled before the syncs return.
  Qv_SyncWindow(host);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  auto [quietAgain, quietScreen] = wakeUpsOver(1500);
  EXPECT_LE(quietAgain, 1u);
  EXPECT_LE(quietScreen, 1u);
}

}  // namespace
