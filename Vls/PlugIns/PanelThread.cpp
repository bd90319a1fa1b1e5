// Posting calls to a panel's window thread (see PanelThread.h).
#include "Vls/PlugIns/PanelThread.h"

#include "Qv/Window.h"
#include "Qv/main.h"

void Qv_CallOnPanelThread(ULONG panel, ULONG id, IPTR a, IPTR b) {
  const ULONG window = Qv_SearchHierachyForClassId(panel, Qv_WindowClassID);
  const IPTR post[] = {Qv_PostAsyncMethod, panel, id, a, b};
  if (!window || !Qv_DoAsyncMethodN(window, post, 5)) Qv_DoMethod(panel, id, a, b);
}
