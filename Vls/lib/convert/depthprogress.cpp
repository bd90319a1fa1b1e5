// The progress window as the long conversions of the image core use it
// (depth conversion, scaling, HDR assembly). The window is reached through
// the image hooks, so that the conversions also run where there is none
// (tools, tests): then there is no window and no cancel.
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/imagehooks.h"

BOOL Qv__PollProgress(Qv_ProgressDisplay *display, ULONG done, ULONG total) {
  auto setProgress = Qv_GetImageHooks().SetProgressDisplay;
  if (!setProgress) return 1;
  return setProgress(display, LONG(done), LONG(total), nullptr) != 0;
}

Qv_ProgressDisplay *Qv__BeginProgress(CONST_STRPTR title, CONST_STRPTR label) {
  auto beginProgress = Qv_GetImageHooks().BeginProgressDisplay;
  if (!beginProgress) return nullptr;
  // The screen word is not read: the window always opens on the image
  // base's screen.
  return beginProgress(0, title, label);
}

void Qv__EndProgress(Qv_ProgressDisplay *display) {
  auto endProgress = Qv_GetImageHooks().EndProgressDisplay;
  if (display && endProgress) endProgress(display);
}
