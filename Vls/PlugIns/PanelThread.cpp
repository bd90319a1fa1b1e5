// Posting calls to a panel's window thread (see PanelThread.h).
#include "Vls/PlugIns/PanelThread.h"

#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"

void Qv_CallOnPanelThread(ULONG panel, ULONG id, IPTR a, IPTR b) {
  const ULONG window = Qv_SearchHierachyForClassId(panel, Qv_WindowClassID);
  // The posting method, the target panel, the method id and its two arguments; the count of 5
  // below must match.
  const IPTR post[] = {Qv_PostAsyncMethod, panel, id, a, b};
  if (!window || !Qv_DoAsyncMethodN(window, post, 5)) Qv_DoMethod(panel, id, a, b);
}

ULONG Qv_RootImageHandle() {
  const Qv_ImageBaseData *base = Qv_ImageBase;
  return base && base->RootImage ? Qv_GetImageHandle(base->RootImage) : 0;
}

void Qv_RemoveRootNotifies(IPTR *entries, size_t count) {
  const ULONG root = Qv_RootImageHandle();
  // Without a root image nothing is removed, yet the entries are still cleared, so a second call
  // finds nothing to do.
  for (size_t i = 0; i < count; ++i) {
    if (root && entries[i]) Qv_RemoveNotify(root, entries[i]);
    entries[i] = 0;
  }
}
