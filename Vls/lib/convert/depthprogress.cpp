// The progress window as the long conversions of the image core use it
// (depth conversion, scaling, HDR assembly). The window itself lives with
// the toolkit side of the image core; it is reached through weak references
// so that the conversions also run where it is not linked in (tools, tests):
// then there is no window and no cancel.
#include "Vls/lib/convert/depth.h"

Qv_ProgressDisplay *Qv_BeginProgressDisplay(ULONG screen, CONST_STRPTR title, CONST_STRPTR label)
    __attribute__((weak));
LONG Qv_SetProgressDisplay(Qv_ProgressDisplay *display, LONG done, LONG total,
                           CONST_STRPTR label) __attribute__((weak));
void Qv_EndProgressDisplay(Qv_ProgressDisplay *display) __attribute__((weak));

BOOL Qv__PollProgress(Qv_ProgressDisplay *display, ULONG done, ULONG total) {
  if (!Qv_SetProgressDisplay) return 1;
  return Qv_SetProgressDisplay(display, LONG(done), LONG(total), nullptr) != 0;
}

Qv_ProgressDisplay *Qv__BeginProgress(CONST_STRPTR title, CONST_STRPTR label) {
  if (!Qv_BeginProgressDisplay) return nullptr;
  // The screen word is not read: the window always opens on the image
  // base's screen.
  return Qv_BeginProgressDisplay(0, title, label);
}

void Qv__EndProgress(Qv_ProgressDisplay *display) {
  if (display && Qv_EndProgressDisplay) Qv_EndProgressDisplay(display);
}
