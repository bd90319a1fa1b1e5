// A dialog's object tree shown on a real X server, for tests that drive a
// dialog with the pointer and keys and read its pixels back: starts the
// program on the X11 backend with an open Screen (the image side's), puts
// the tree in a Window of its own, waits until the server shows it, and
// tells where an object of the tree lies on the root window.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Qv/CreateObjects.h"
#include "Qv/Requester.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "shell/imagebase.h"
#include "shell/startup.h"
#include "tests/shell/shell_testutil.h"
#include "image_screen.h"
#include "x11_probe.h"

namespace x11dialog {

// The program and its screen, for one test.
class Program {
 public:
  bool Start() {
    shelltest::ConfigHome();
    if (!Qv_StartProgram() || Qv_InitGraphicsBackend("x11") != 1 || !probe::Open()) return false;
    screen_ = x11screen::OpenImageScreen();
    return screen_ != 0;
  }
  ~Program() {
    Qv_DisposeImageBaseObjects();
    if (Qv_ImageBase) Qv_ImageBase->Screen = 0;
    Qv_DisposeObject(screen_);
    Qv_StopProgram();
    probe::Close();
    cleanup_graphics();
  }
  ULONG screen() const { return screen_; }

 private:
  ULONG screen_ = 0;
};

// A window holding `tree` (lent: it is taken back before the window goes).
class Shown {
 public:
  Shown(ULONG screen, ULONG tree, const char *title, LONG width, LONG height) : screen_(screen), tree_(tree) {
    window_ = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowTitle, title, Qv_SetWindowDefaultW, width,
                               Qv_SetWindowDefaultH, height, Qv_TokenEnd, 0);
    if (!window_) return;
    Qv_DoMethod(window_, Qv_AddTail, tree);
    Open();
  }
  // A dialog that is a Window itself (the caller keeps and disposes it).
  Shown(ULONG screen, ULONG window) : screen_(screen), tree_(0), window_(window), owned_(false) { Open(); }
  ~Shown() {
    if (!window_) return;
    Qv_DoMethod(window_, Qv_CloseWindow);
    Qv_SyncWindowObject(window_, 5000);
    if (tree_) Qv_TakeBackFromWindow(window_, tree_);
    Qv_DoMethod(screen_, Qv_Remove, window_);
    if (owned_) Qv_DisposeObject(window_);
  }
  bool Ready() const { return window_ && Qv_WindowHostWindow(window_); }
  ULONG window() const { return window_; }
  void Sync() const { Qv_SyncWindowObject(window_, 5000); }
  // Where the object's box starts on the root window, once the window has
  // done what was asked of it so far.
  void RootPlace(ULONG object, int *x, int *y) const {
    Sync();
    const Window *host = Qv_WindowHostWindow(window_);
    const auto *screen = Qv_WordToPtr<Screen>(Qv_DoMethod(screen_, Qv_GetHostScreen));
    const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
    *x = screen->LeftEdge + host->LeftEdge + box->X;
    *y = screen->TopEdge + host->TopEdge + box->Y;
  }
  // Types text of unshifted keys after clearing the field the pointer put
  // the cursor in (End, then BackSpace enough times).
  static void Retype(const std::string &text, int clear = 12) {
    probe::TypeKey(0xFF57);  // End
    for (int i = 0; i < clear; ++i) probe::TypeKey(0xFF08);  // BackSpace
    Type(text);
  }
  // A left click in the middle of the object.
  void Click(ULONG object) const {
    int x, y;
    RootPlace(object, &x, &y);
    const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
    probe::Click(x + box->Width / 2, y + box->Height / 2, 1);
  }
  // How many pixels of the object's box (less a 3-pixel border) the
  // server shows in that colour.
  int CountInside(ULONG object, uint32_t colour) const {
    int x, y;
    RootPlace(object, &x, &y);
    const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
    return probe::CountPixels(x + 3, y + 3, box->Width - 6, box->Height - 6, colour);
  }
  // The colour the server shows just inside the object's top-left corner.
  uint32_t InsideColour(ULONG object) const {
    int x, y;
    RootPlace(object, &x, &y);
    return probe::RootPixel(x + 3, y + 3);
  }
  // Types text of unshifted keys (lower-case letters, digits, '.', '/', '-').
  static void Type(const std::string &text) {
    for (char c : text) probe::TypeKey(static_cast<unsigned char>(c));
  }
  // Saves the screen as "<$VC_SCREENSHOT>-<name>" when that is set.
  void Screenshot(const std::string &name) const {
    if (const char *shot = std::getenv("VC_SCREENSHOT")) {
      Sync();
      EXPECT_TRUE(probe::SaveScreenshot(std::string(shot) + "-" + name));
    }
  }

 private:
  void Open() {
    Qv_DoMethod(screen_, Qv_AddTail, window_);
    Qv_DoMethod(window_, Qv_OpenObject);
    Qv_DoMethod(window_, Qv_OpenWindow);
    shelltest::WaitUntil([&] { return Qv_WindowHostWindow(window_) != nullptr; });
    Qv_SyncWindowObject(window_, 5000);
  }
  ULONG screen_, tree_, window_ = 0;
  bool owned_ = true;
};

}  // namespace x11dialog
