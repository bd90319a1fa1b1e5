// Calls that reach a panel from other threads (an image's notifications
// fire on the image's thread) run on the thread of the panel's window; the
// root image's notifications are added and removed through its handle.
#pragma once

#include <cstddef>

#include "Qv/main.h"
#include "host/exec/types.h"

// Posts `id` (a, b) to the panel on its window's thread; called directly
// when the panel is in no window (or the post cannot be queued).
void Qv_CallOnPanelThread(ULONG panel, ULONG id, IPTR a, IPTR b);

// The root image's handle (0 before the image side runs): panels follow the
// active image through its notifications.
ULONG Qv_RootImageHandle();
// Removes the panel's notification entries from the root image and clears
// them.
void Qv_RemoveRootNotifies(IPTR *entries, size_t count);

// What `read` answers for the instance of a panel of that class, under the
// instance's lock; `none` for another object (a control's handle, or a
// panel already gone).
template <class Panel, class T, class Read>
T Qv__ReadPanel(ULONG panel, ULONG classId, T none, Read read) {
  Qv_Object *obj = Qv_LockObjectInstance(panel);
  if (!obj) return none;
  const T value = obj->Class && obj->Class->ClassID == classId ? read(reinterpret_cast<Panel *>(obj)) : none;
  Qv_UnlockObjectInstance(obj);
  return value;
}
