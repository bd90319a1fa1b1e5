// A screen with one window on the headless window system whose thread
// tracks pop-ups modally, for the menu and chooser tests: the tree is built
// by the test, then opened with Start; input is injected into the host
// windows as the window system would deliver it.
#pragma once

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <thread>

#include "Qv/PopUp.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/Window.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "platform/headless.h"
#include "support/wait_until.h"

namespace popupfixture {

constexpr ULONG kWait = 3000;

template <class F>
bool WaitFor(F condition) {
  return testsupport::WaitUntil(condition, std::chrono::milliseconds(kWait));
}

class PopUpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
  }
  void TearDown() override {
    if (Qv_GetOpenPopUpCount() && host) Key(XK_Escape), Key(XK_Escape);
    WaitFor([] { return Qv_GetOpenPopUpCount() == 0; });
    Qv_DisposeObject(screen);
    cleanup_graphics();
    Qv_FreeGlobalShortcutKeys();  // menu items' Ctrl keys stay for the run
    Qv_CleanUp();
  }

  // Opens the screen (with `window` in it) and waits until the window is
  // shown and idle.
  void Start() {
    ASSERT_NE(screen, 0u);
    Qv_DoMethod(screen, Qv_OpenObject);
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
    host = Qv_WindowHostWindow(window);
    ASSERT_NE(host, nullptr);
    Qv_SyncWindow(host);
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  }

  // Runs a method of an object of the open window on the window's thread,
  // as every other thread must, and waits until it ran.
  void OnWindow(ULONG target, ULONG id, IPTR value) {
    ASSERT_NE(Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, target, id, value, 0), 0u);
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  }

  const Qv_ObjectBox *Box(ULONG o) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(o, Qv_GetObjectBox)); }

  // A click may close the pop-up it lands in, and its thread then frees the
  // host window: the surface is taken before, and the wait goes by it (a
  // surface that is gone answers at once).
  void Click(Window *w, LONG x, LONG y) {
    const qv::platform::SurfaceId surface = Qv_WindowSurface(w);
    Qv_InjectMotion(w, static_cast<WORD>(x), static_cast<WORD>(y), 0);
    Qv_InjectButton(w, static_cast<WORD>(x), static_cast<WORD>(y), 1, TRUE, 0);
    Qv_InjectButton(w, static_cast<WORD>(x), static_cast<WORD>(y), 1, FALSE, qv::platform::kStateButton1);
    qv::headless::Sync(surface);
    qv::headless::Sync(surface);
  }
  void Key(ULONG keysym, ULONG state = 0) {
    Qv_InjectKey(host, keysym, 0, TRUE, state);
    Qv_InjectKey(host, keysym, 0, FALSE, state);
    Qv_SyncWindow(host);
  }
  // Clicks the middle of an opener; its pop-up is open (modally) when this
  // returns.
  Window *Open(ULONG opener) {
    const Qv_ObjectBox *b = Box(opener);
    Click(host, b->X + b->Width / 2, b->Y + b->Height / 2);
    EXPECT_TRUE(WaitFor([] { return Qv_GetOpenPopUpCount() == 1; }));
    return Qv_GetOpenPopUpWindow(0);
  }
  bool Closed() {
    const bool closed = WaitFor([] { return Qv_GetOpenPopUpCount() == 0; });
    Qv_SyncWindowObject(window, kWait);
    return closed;
  }
  // The middle of row `index` of an open menu: rows of the font's height
  // plus 6, below a 2-pixel edge.
  static LONG RowY(int index) {
    Qv_FontMetrics m{};
    Qv_GetFontMetrics(Qv_DefaultFont(), &m);
    return 2 + index * (m.Height + 6) + (m.Height + 6) / 2;
  }

  ULONG screen = 0, window = 0;
  Window *host = nullptr;
};

}  // namespace popupfixture
