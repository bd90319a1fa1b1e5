// An image view's window on a real X server, for tests that check its
// pixels: waits for the window thread to open the host window and tells
// where the view's top-left image pixel is on the root window.
#pragma once

#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/ImageView.h"
#include "host/windows/windows.h"

namespace x11view {

struct Place {
  int x, y;  // root-window position of the view's top-left image pixel
};

class ViewWindow {
 public:
  // The view's host window and the screen's, waited for (at most wait_ms);
  // Ready() tells whether both came.
  ViewWindow(Qv_ImageView *view, ULONG screen, int wait_ms) : view_(view), wait_ms_(wait_ms) {
    for (int i = 0; i < wait_ms / 10 && !host_; ++i) {
      Qv_SyncWindowObject(view->head.window, wait_ms);
      host_ = Qv_WindowHostWindow(view->head.window);
      if (!host_) Delay(1);
    }
    screen_ = Qv_WordToPtr<Screen>(Qv_DoMethod(screen, Qv_GetHostScreen));
  }
  bool Ready() const { return host_ && screen_; }
  // Where the view shows image pixel (0, 0) once the window has handled
  // everything asked of it so far.
  Place Origin() const {
    Qv_SyncWindowObject(view_->head.window, wait_ms_);
    return Place{screen_->LeftEdge + host_->LeftEdge + view_->head.box->X,
                 screen_->TopEdge + host_->TopEdge + view_->head.box->Y};
  }

 private:
  Qv_ImageView *view_;
  int wait_ms_;
  Window *host_ = nullptr;
  Screen *screen_ = nullptr;
};

}  // namespace x11view
