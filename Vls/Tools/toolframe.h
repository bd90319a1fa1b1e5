// What the crop and transform tools share: the image an input event is
// about, the pointer in image pixels, and the drag of a frame of four
// points (the pending step's outline, which the view's redraw paints in
// its overlay with the step's handles).
#pragma once

#include <cstdint>
#include <cstdlib>

#include "Qv/Window.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"

// The record behind the image handle of Qv_HandleToolInput. The view holds
// the image's lock while the tool runs, so the record stays for the call.
inline Qv_Image *Qv__ToolInputImage(IPTR handle) {
  Qv_ImageRef ref = Qv_ImageFromHandle(ULONG(handle));
  return ref.get();
}

// Handles are caught within this many window pixels (the handles' half
// size).
constexpr LONG kQvToolHandleReach = 4;

// The index (0..count-1) of the point whose handle is nearest to the window
// position and within reach of it, or -1.
inline int Qv__ToolHandleAt(const Qv_Image *image, const LONG *xy, int count, LONG wx, LONG wy) {
  int best = -1;
  int64_t best_distance = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t dx = std::abs(int64_t(ImageToWindowX(image, xy[2 * i])) - wx);
    const int64_t dy = std::abs(int64_t(ImageToWindowY(image, xy[2 * i + 1])) - wy);
    if (dx > kQvToolHandleReach || dy > kQvToolHandleReach) continue;
    if (best < 0 || dx + dy < best_distance) best = i, best_distance = dx + dy;
  }
  return best;
}

// Gives the step its four points and shows its outline again (the view
// repaints what the old one covered and paints the new one over it).
inline void Qv__ShowToolFrame(ULONG action, const LONG *xy) {
  Qv__WriteActionPoints(action, xy, 4);
  Qv_DoMethod(action, Qv_BeginActionEdit);
}

// Takes a step the tool recorded but never made out of its image's history
// again and disposes it (a dropped crop rectangle, a press that moved
// nothing).
inline void Qv__DiscardToolStep(ULONG action, Qv_Image *image) {
  if (!action) return;
  Qv_DoMethod(action, Qv_EndActionEdit);
  Qv_Image *root = image ? Qv_RootImageOf(image) : nullptr;
  if (root && root->history) Qv_DoMethod(root->history, Qv_Remove, action);
  Qv_DisposeObject(action);
}

inline bool Qv__IsLeftDown(const Qv_InputEvent *e) {
  return e->Class == QvIDCMP_MouseButtons && e->Code == QvCODE_LeftButtonDown;
}
inline bool Qv__IsMove(const Qv_InputEvent *e) { return e->Class == QvIDCMP_MouseMove; }
