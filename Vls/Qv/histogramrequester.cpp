// The histogram requester (see histogramrequester.h).
#include "Vls/Qv/histogramrequester.h"

#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/Requester.h"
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
  if (!parts.Group) return;
  Qv_ShowRequester(kTitle, parts.Group, kOkOnly, Qv_ImageBase ? Qv_ImageBase->Screen : 0, 0, Qv_SetWindowDefaultW,
                   kDefaultWidth, Qv_SetWindowID, kGeometryId, QvTAG_Done);
  Qv__DropHistogramRequester(parts);
}
