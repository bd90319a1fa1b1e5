/*
 * Builds a small arrow button together with its empty menu group in one nested description, then
 * fills that group with an item or a separator for each entry, in order.
 */
#include "Vls/PlugIns/PanelMenu.h"

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Root.h"
#include "Qv/Space.h"
#include "Qv/VectorImage.h"
#include "Qv/main.h"

ULONG Qv_MakePanelMenuButton(const Qv_PanelMenuEntry *entries, size_t count, ULONG *items) {
  ULONG menu = 0;
  const ULONG button = Qv_CreateObjects(0,
      Qv_TokenChild, "PopUp", Qv_SetPopUpNativeMenu, 1, Qv_SetObjectWeight, 0,
        Qv_TokenHGroup,
          Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowDown,
              Qv_SetObjectWidth, 12, Qv_SetObjectHeight, 10,
          Qv_TokenEnd,
        Qv_TokenEnd,
        Qv_SetPopUpChildMode, 1,
        Qv_TokenVGroup, Qv_SetGroupFrame, 1, Qv_TokenStoreHandle, &menu, Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // The menu's handle is needed for filling it, so a button without one is of no use.
  if (!button || !menu) {
    Qv_DisposeObject(button);
    return 0;
  }
  for (size_t i = 0; i < count; ++i) {
    const ULONG item = entries[i].Text
        ? Qv_AddObject(menu, "MenuItem", Qv_SetMenuItemText, entries[i].Text, Qv_SetUserData, entries[i].UserData)
        : Qv_AddObject(menu, "Space", Qv_SetObjectHeight, 4, Qv_SetSpaceSeparator, 1);
    // Indices match the entries: for A, a separator and B, items receives A's handle, 0 and B's
    // handle.
    if (items) items[i] = entries[i].Text ? item : 0;
  }
  return button;
}
