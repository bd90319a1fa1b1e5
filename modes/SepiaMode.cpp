// SepiaMode (class id 0x814, superclass ColouriseMode): a ColouriseMode
// with the fixed colour 138, 107, 75, whose settings it shares.
#include "modes/ColouriseMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeColourisePart(struct TagItem *) {
  return Qv_CreateObject("ColouriseMode", Qv_SetColouriseRed, 138, Qv_SetColouriseGreen, 107,
                         Qv_SetColouriseBlue, 75);
}
}  // namespace

QV_PRESET_MODE_CLASS(Sepia, 0x814, "ColouriseMode", MakeColourisePart)
