// Mouse pointers of host windows and the nested busy pointer.
//
// The shapes themselves are the windowing layer's (X cursors): its
// Qv_SetWindowPointer, the default hook, applies a shape on the window's own
// thread. Here each window's current shape is remembered so that setting it
// again costs nothing.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "Qv/DrawInfo.h"

namespace {

// The windowing layer applies shapes unless a test installs its own hook.
std::atomic<Qv_PointerHook> gHook{Qv_SetWindowPointer};
std::mutex gShapesLock;  // guards gShapes; innermost, held for map edits only
std::unordered_map<Window *, ULONG> gShapes;
// Touched from the application thread only, as every caller of the busy
// pointer is; atomic all the same so that a stray call cannot tear it.
std::atomic<ULONG> gBusyCount{0};

void Apply(Window *window, ULONG shape) {
  if (Qv_PointerHook hook = gHook.load()) hook(window, shape);
}

}  // namespace

ULONG Qv_PointerShapeOf(ULONG number) {
  switch (number) {
    case 1: return QvPOINTER_Move;
    case 2: return QvPOINTER_Busy;
    case 3: return QvPOINTER_Crosshair;
    case 4: return QvPOINTER_Text;
    case 5:
    case 6: return QvPOINTER_SizeWE;
    case 7:
    case 8: return QvPOINTER_SizeNS;
    case 9:
    case 12: return QvPOINTER_SizeNWSE;
    case 10:
    case 11: return QvPOINTER_SizeNESW;
    default: return QvPOINTER_Arrow;
  }
}

// Names of the X cursor font (XC_ names without the prefix), which cursor
// themes also provide.
const char *Qv_PointerShapeName(ULONG shape) {
  switch (shape) {
    case QvPOINTER_Move: return "fleur";
    case QvPOINTER_Busy: return "watch";
    case QvPOINTER_Crosshair: return "crosshair";
    case QvPOINTER_Text: return "xterm";
    case QvPOINTER_SizeWE: return "sb_h_double_arrow";
    case QvPOINTER_SizeNS: return "sb_v_double_arrow";
    case QvPOINTER_SizeNWSE: return "bottom_right_corner";
    case QvPOINTER_SizeNESW: return "bottom_left_corner";
    default: return "left_ptr";
  }
}

void Qv_SetPointerHook(Qv_PointerHook hook) { gHook = hook; }

ULONG Qv_SetCursor(Window *window, ULONG number) {
  if (!window) return 0;
  const ULONG shape = Qv_PointerShapeOf(number);
  {
    std::lock_guard<std::mutex> lock(gShapesLock);
    auto [entry, added] = gShapes.try_emplace(window, shape);
    if (!added) {
      if (entry->second == shape) return 1;
      entry->second = shape;
    }
  }
  Apply(window, shape);
  return 1;
}

void Qv_ForgetCursor(Window *window) {
  std::lock_guard<std::mutex> lock(gShapesLock);
  gShapes.erase(window);
}

// The count never goes below 0. Back at 0 the arrow returns; at 1 after any
// change the busy pointer is shown. Both go to every window.
ULONG Qv_ShowBusyCursor(BOOL on) {
  ULONG count = gBusyCount.load();
  if (on) {
    ++count;
  } else if (count > 0) {
    --count;
  }
  gBusyCount = count;
  if (count == 0) Apply(nullptr, QvPOINTER_Arrow);
  if (count == 1) Apply(nullptr, QvPOINTER_Busy);
  return count;
}
