// What the Window class's two source files share (Window.cpp: the class
// and opening and closing the host window; WindowThread.cpp: the window
// thread). Not for other classes.
#pragma once

#include "Qv/Window.h"

namespace qv::window {

Qv_WindowObject *Self(Qv_Object *obj);
// The Window part of a Window object or of an object of a Window subclass.
Qv_WindowObject *WindowPart(ULONG handle);
Qv_ObjectBox *BoxOf(ULONG object);

// Opening (counting the request down first when countDown is set), showing
// and closing the host window; on the window thread, or on the caller's
// thread for pop-ups without a thread.
void OpenHost(Qv_WindowObject *self, bool countDown);
void ShowHost(Qv_WindowObject *self);
void CloseHost(Qv_WindowObject *self);
void ShowTitle(Qv_WindowObject *self);
void ChangeBox(Qv_WindowObject *self, LONG x, LONG y, LONG w, LONG h);
// Stores X, Y, Width and Height under Forbid: other threads read them
// through the box getters while the window's thread follows the host window.
void StoreBox(Qv_WindowObject *self, LONG x, LONG y, LONG w, LONG h);
IPTR StartDrag(Qv_WindowObject *self, ULONG source);
// The host window's size limits from the measured box (frame added).
void SetLimits(struct Window *host, const Qv_ObjectBox *box);
// Qv_AskObjectSize: the tree's sizes, made wide enough for the caption of a
// framed window to show the whole title.
IPTR AskSize(Qv_WindowObject *self, IPTR *args);
// Measures the tree again and lays it out and draws it in the open window
// (Qv_RelayoutWindow), at the least size the tree needs when `toNeeded`;
// on the window thread.
void Relayout(Qv_WindowObject *self, bool toNeeded);
// Disposes the parts and frees the instance.
void FreeWindow(Qv_WindowObject *self);

// The entry of the window thread (user data: the Window instance).
void HandleWindow(IPTR userData);
BOOL Sync(ULONG window, ULONG timeoutMs);
void RequestTicks(ULONG window, BOOL on);
void DisposeMember(ULONG window, ULONG group, ULONG member);

}  // namespace qv::window
