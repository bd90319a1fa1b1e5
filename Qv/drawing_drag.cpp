// The start of drag and drop.
#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "host/windows/windows.h"

namespace {


}  // namespace

// Locks the object's window so that the drag starts on a settled picture,
// and hands the Window object the object and the mouse position.
ULONG Qv_BeginDragAndDrop(ULONG object) {
  Qv_DrawInfo *di = Qv_LockDrawInfo(object);
  if (!di) return 0;
  LONG mouseX = 0, mouseY = 0;
  Forbid();  // the GUI thread moves the mouse fields under it
  mouseX = di->window->MouseX;
  mouseY = di->window->MouseY;
  Permit();
  Qv_DoMethod(static_cast<ULONG>(di->windowObject), Qv_StartDrag, object, mouseX, mouseY);
  Qv_UnlockDrawInfo(object);
  return 1;
}
