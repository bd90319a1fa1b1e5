// A view of an image in a headless window of the view's size, for the
// benchmarks that time a change up to the view redrawn. The caller starts
// the object system, the image and view classes and the headless graphics
// backend first.
#pragma once

#include "Qv/DrawInfo.h"
#include "Qv/main.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"

namespace benchscene {

struct HeadlessView {
  Window *window = nullptr;
  Qv_DrawInfo di{};
  Qv_ImageView *view = nullptr;

  // width x height at zoom % (the image's top left shown); drawer is the
  // window's drawing thread, null where the view is drawn on whichever
  // thread tells it of a change.
  HeadlessView(Qv_Image *image, LONG width, LONG height, LONG zoom, Task *drawer) {
    window = OpenWindowTags(nullptr, QvWA_Left, 0, QvWA_Top, 0, QvWA_InnerWidth, width, QvWA_InnerHeight, height,
                            QvWA_Title, "View", QvTAG_Done);
    Qv_SyncWindow(window);
    Qv_InitDrawInfo(&di);
    di.window = window;
    di.rp = window->RPort;
    di.lock = Qv_AllocSemaphore();
    di.windowTask = drawer;
    view = Qv_ImageViewFromHandle(Qv_CreateObject("ImageView", Qv_ImageViewImage, image));
    Qv_DoMethod(view->head.handle, Qv_SetDrawInfo, &di);
    Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, zoom, 1);
    Qv_DoImageViewMethod(view, Qv_AskObjectSize);
    Qv_DoImageViewMethod(view, Qv_SetObjectBox, 0, 0, width, height);
  }
  ~HeadlessView() {
    Qv_DisposeObject(view->head.handle);
    Qv_FreeSemaphore(di.lock);
    Qv_CleanupDrawInfo(&di);
    CloseWindow(window);
  }
  HeadlessView(const HeadlessView &) = delete;
  HeadlessView &operator=(const HeadlessView &) = delete;
};

}  // namespace benchscene
