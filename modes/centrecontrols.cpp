// The centre fields and button of the burst and rotation filters
// (centrecontrols.h).
#include "modes/centrecontrols.h"

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Vls/lib/record/image.h"
#include "modes/modekit.h"
#include "modes/settings.h"

namespace qv::modes {

// Builds the centre controls of a mode and keeps its centre in the middle of the picture it is
// bound to. The button only sends the mode its centre method, while binding goes through
// BindCentred, which lets the superclass bind and then moves the centre unless it was chosen. Both
// coordinates are set by messages to the mode, not written directly.
ULONG CentreRows(Qv_Object *obj, const Setting *settings, ULONG set_x, ULONG set_y, ULONG centre,
                 ULONG *x_field, ULONG *y_field) {
  const ULONG mode = obj->Handle;
  ULONG button = 0;
  const ULONG button_row = Qv_CreateObjects(
      0, Qv_TokenHGroup, Qv_TokenChild, "Button", Qv_TokenStoreHandle, &button, Qv_TokenLabel,
      Qv_GetCatalogString(kTextCentre), Qv_TokenEnd, Qv_TokenEnd, 0);
  if (button && mode) Qv_AddNotify(button, Qv_ButtonPressed, Qv_EveryValue, mode, 1, centre);
  return PanelGroup(nullptr, {SettingRow(obj, settings, set_x, x_field),
                              SettingRow(obj, settings, set_y, y_field), button_row});
}

bool MiddleOf(const Qv_Image *image, LONG *x, LONG *y) {
  if (!image) return false;
  // A layer's filter works in its picture's coordinates.
  const Qv_Image *picture = image->owner ? image->owner : image;
  // An empty picture fails before x and y are written; 641 by 480 gives (320, 240).
  if (picture->width == 0 || picture->height == 0) return false;
  *x = LONG(picture->width / 2), *y = LONG(picture->height / 2);
  return true;
}

void CentreOnBoundImage(Qv_Object *obj, ULONG set_x, ULONG set_y) {
  LONG x = 0, y = 0;
  if (!MiddleOf(BoundImage(obj), &x, &y)) return;
  Qv_DoMethod(obj->Handle, set_x, x);
  Qv_DoMethod(obj->Handle, set_y, y);
}

IPTR BindCentred(Qv_Object *obj, IPTR *args, ULONG set_x, ULONG set_y, bool *centre_set) {
  // Must come first, since CentreOnBoundImage reads the image bound here.
  const IPTR result = Qv_DoMethodA(obj->SuperHandle, Qv_SetModeImage, args);
  // The setters raise the flag, so it is lowered again afterwards; otherwise a second picture
  // would keep the middle of the first.
  if (!*centre_set) {
    CentreOnBoundImage(obj, set_x, set_y);
    *centre_set = false;  // the picture's middle, not a choice
  }
  return result;
}

}  // namespace qv::modes
