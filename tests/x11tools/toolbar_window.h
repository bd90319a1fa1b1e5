// A toolbar window of tools on a real X server, as the tests of this
// folder show it: opened to the right of the image's view, and a tool's
// button pressed with the pointer as a user would.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "Qv/CreateObjects.h"
#include "Qv/LinkedList.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/Tools/RootTool.h"
#include "host/windows/windows.h"
#include "tests/support/wait_until.h"
#include "x11_probe.h"

namespace x11tools {

class Toolbar {
 public:
  // Opens a "Tools" window at (600, 40) on the screen holding the tools,
  // waited for at most wait_ms; Ready() tells whether it came.
  Toolbar(ULONG screen, std::initializer_list<ULONG> tools, int wait_ms) : screen_(screen), wait_ms_(wait_ms) {
    ULONG bar = 0;
    window_ = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowTitle, "Tools", Qv_SetWindowX, 600,
                               Qv_SetWindowY, 40, Qv_TokenVGroup, Qv_TokenStoreHandle, &bar, Qv_TokenEnd, Qv_TokenEnd, 0);
    if (!window_ || !bar) return;
    for (ULONG tool : tools)
      if (!Qv_DoMethod(bar, Qv_AddTail, tool)) return;
    Qv_DoMethod(screen, Qv_AddTail, window_);
    Qv_DoMethod(window_, Qv_OpenObject);
    Qv_DoMethod(window_, Qv_OpenWindow);
    testsupport::WaitUntil(
        [&] {
          Qv_SyncWindowObject(window_, wait_ms_);
          return (host_ = Qv_WindowHostWindow(window_)) != nullptr;
        },
        std::chrono::milliseconds(wait_ms_));
    Qv_SyncWindowObject(window_, wait_ms_);
    screen_host_ = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  }
  // Takes the window off the screen and disposes it with its tools; the
  // test calls it before the screen and the object system go (a test that
  // stops early leaves the window to the process's end).
  void Close() {
    if (!window_) return;
    Qv_DoMethod(screen_, Qv_Remove, window_);
    Qv_DisposeObject(window_);
    window_ = 0, host_ = nullptr;
  }
  Toolbar(const Toolbar &) = delete;
  Toolbar &operator=(const Toolbar &) = delete;

  bool Ready() const { return host_ && screen_host_; }

  // Clicks the middle of the tool's button; false when it has none on
  // screen.
  bool Press(ULONG tool) const {
    const ULONG button = Qv_ToolButtonOf(Qv_GetObjectInstance(tool));
    const auto *box = button ? Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(button, Qv_GetObjectBox)) : nullptr;
    if (!box || box->Width <= 4 || !Ready()) return false;
    probe::Click(screen_host_->LeftEdge + host_->LeftEdge + box->X + box->Width / 2,
                 screen_host_->TopEdge + host_->TopEdge + box->Y + box->Height / 2, 1);
    return true;
  }

 private:
  ULONG screen_;
  int wait_ms_;
  ULONG window_ = 0;
  Window *host_ = nullptr;
  Screen *screen_host_ = nullptr;
};

}  // namespace x11tools
