// The histogram requester (see histogramrequester.h).
#include "Vls/Qv/histogramrequester.h"

#include <memory>
#include <mutex>

#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Requester.h"
#include "Qv/Thread.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"
#include "modes/LevelsMode.h"
#include "modes/RootMode.h"

namespace {

constexpr char kTitle[] = "Histogram";
constexpr char kGeometryId[] = "Histogram";
constexpr LONG kDefaultWidth = 320;
constexpr ULONG kOkOnly = 1;

// The requester shown on a thread of its own: the Thread object (made
// once), whether it shows one now, and what it shows; under gShownLock.
std::mutex gShownLock;
ULONG gShowThread = 0;
bool gShowing = false;

// Shows the parts until the user answers (or the task is asked to stop),
// then drops them.
void ShowAndDrop(Qv_HistogramRequesterParts &parts) {
  Qv_ShowRequester(kTitle, parts.Group, kOkOnly, Qv_ImageBase ? Qv_ImageBase->Screen : 0, 0, Qv_SetWindowDefaultW,
                   kDefaultWidth, Qv_SetWindowID, kGeometryId, QvTAG_Done);
  Qv__DropHistogramRequester(parts);
}

void ShowOnItsThread(IPTR word) {
  std::unique_ptr<Qv_HistogramRequesterParts> parts(reinterpret_cast<Qv_HistogramRequesterParts *>(word));
  ShowAndDrop(*parts);
  std::lock_guard hold(gShownLock);
  gShowing = false;
}

}  // namespace

Qv_HistogramRequesterParts Qv__BuildHistogramRequester(Qv_Image *image) {
  Qv_HistogramRequesterParts parts;
  if (!image || !image->current_layer) return parts;
  parts.Mode = Qv_CreateObject("LevelsMode");
  if (!parts.Mode) return parts;
  Qv_DoMethod(parts.Mode, Qv_SetModeRequester, 1);
  Qv_DoMethod(parts.Mode, Qv_SetLevelsViewOnly, 1);
  Qv_DoMethod(parts.Mode, Qv_SetModeImage, image->current_layer);
  parts.Panel = ULONG(Qv_DoMethod(parts.Mode, Qv_GetModePanel));
  parts.Group = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal);
  if (!parts.Panel || !parts.Group) {
    Qv__DropHistogramRequester(parts);
    return {};
  }
  Qv_DoMethod(parts.Group, Qv_AddTail, parts.Panel);
  return parts;
}

void Qv__DropHistogramRequester(Qv_HistogramRequesterParts &parts) {
  // The panel belongs to the mode: it leaves the group before either goes.
  if (parts.Group && parts.Panel && Qv_GetParentObject(parts.Panel) == parts.Group)
    Qv_DoMethod(parts.Group, Qv_Remove, parts.Panel);
  Qv_DisposeObject(parts.Group);
  Qv_DisposeObject(parts.Mode);
  parts = {};
}

void Qv_ShowHistogramRequester(Qv_Image *image) {
  Qv_HistogramRequesterParts parts = Qv__BuildHistogramRequester(image);
  if (parts.Group) ShowAndDrop(parts);
}

void Qv_OpenHistogramRequester(Qv_Image *image) {
  std::lock_guard hold(gShownLock);
  if (gShowing) return;
  if (!gShowThread)
    gShowThread = Qv_CreateObject("Thread", Qv_SetThreadEntry, reinterpret_cast<IPTR>(&ShowOnItsThread),
                                  Qv_SetThreadName, "Histogram", QvTAG_Done);
  if (!gShowThread) return;
  // The histogram is counted here, where the image is pinned; the requester
  // needs the image no more.
  auto parts = std::make_unique<Qv_HistogramRequesterParts>(Qv__BuildHistogramRequester(image));
  if (!parts->Group) return;
  Qv_DoMethod(gShowThread, Qv_CloseObject);  // the last showing's task has ended: joined
  Qv_DoMethod(gShowThread, Qv_SetUserData, reinterpret_cast<IPTR>(parts.get()));
  gShowing = true;
  Qv_DoMethod(gShowThread, Qv_OpenObject);
  parts.release();  // the task's now
}

void Qv_CloseHistogramRequester() {
  ULONG thread = 0;
  {
    std::lock_guard hold(gShownLock);
    thread = gShowThread;
    gShowThread = 0;
  }
  // The stop signal ends the requester's wait; disposing waits for the task.
  Qv_DisposeObject(thread);
}
