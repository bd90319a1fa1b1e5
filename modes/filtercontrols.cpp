// Angle and choice rows of the filter panels (filtercontrols.h).
#include "modes/filtercontrols.h"

#include "Qv/Angle.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/PopUpList.h"
#include "Qv/Root.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main.h"
#include "Qv/main_class.h"

namespace qv::modes {

namespace {

// The control's value fires the setter; the setter's notification moves
// the control.
void WireBothWays(ULONG control, ULONG control_attr, ULONG mode, ULONG setter) {
  Qv_AddNotify(control, control_attr, Qv_EveryValue, mode, 2, setter, Qv_TriggerValue);
  Qv_AddNotify(mode, setter, Qv_EveryValue, control, 2, control_attr, Qv_TriggerValue);
}

}  // namespace

ULONG AngleRow(ULONG mode, const char *label, LONG value, ULONG setter) {
  ULONG angle = 0;
  const ULONG row =
      Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenLabel, label, Qv_TokenChild, "Angle",
                       Qv_TokenStoreHandle, &angle, Qv_TokenEnd, Qv_TokenEnd, 0);
  if (!angle || !mode) return row;
  {
    Qv_QuietSets quiet;
    Qv_DoMethod(angle, Qv_SetAngle, value);
  }
  WireBothWays(angle, Qv_SetAngle, mode, setter);
  return row;
}

ULONG ChoiceRow(ULONG mode, const char *label, const std::vector<const char *> &entries,
                LONG value, ULONG setter) {
  ULONG list = 0;
  const ULONG row =
      Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenLabel, label, Qv_TokenChild, "PopUpList",
                       Qv_TokenStoreHandle, &list, Qv_TokenEnd, Qv_TokenEnd, 0);
  if (!list || !mode) return row;
  // Each entry a Text labelled with it (a lone label token makes no tree).
  for (const char *entry : entries) Qv_AddObject(list, "Text", Qv_SetLabel, entry);
  {
    Qv_QuietSets quiet;
    Qv_DoMethod(list, Qv_SetActivePage, value);
  }
  WireBothWays(list, Qv_SetActivePage, mode, setter);
  return row;
}

}  // namespace qv::modes
