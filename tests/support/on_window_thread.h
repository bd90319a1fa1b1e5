// A test's look at a window's objects, taken on the window's thread: that
// thread lays the objects out, also when a size the window takes comes
// back from the window system, so their boxes are read there while
// nothing moves them.
#pragma once

#include <functional>
#include <utility>

#include "Qv/Root.h"
#include "Qv/Window.h"
#include "Qv/main.h"

namespace testsupport {

// Runs `look` on the thread of `window`, as a notification of `object` (a
// member of the window) that the thread fires, and waits at most `wait_ms`
// for it. False when the thread did not run it in time; the notification
// is gone by then, so a late firing runs nothing.
inline bool LookOnWindowThread(ULONG window, ULONG object, std::function<void()> look, ULONG wait_ms) {
  // An attribute that nothing else fires.
  constexpr ULONG kLook = Qv_GetObjectBox;
  struct Call {
    std::function<void()> look;
    IPTR words[8] = {kLook};
  };
  auto *call = new Call{std::move(look)};
  const IPTR entry = Qv_AddCallBackNotify(
      object, kLook, Qv_EveryValue, [](IPTR c, ULONG, ULONG, IPTR *) { reinterpret_cast<Call *>(c)->look(); },
      reinterpret_cast<IPTR>(call));
  const IPTR post[] = {Qv_PostAsyncMethod, object, Qv_FireNotify, object, reinterpret_cast<IPTR>(call->words)};
  const bool ran = entry && Qv_DoAsyncMethodN(window, post, 5) && Qv_SyncWindowObject(window, wait_ms);
  Qv_RemoveNotify(object, entry);
  if (ran) delete call;  // else its words stay for the late firing
  return ran;
}

}  // namespace testsupport
