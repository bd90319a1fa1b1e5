// TileMode (class id 0x803, superclass RubTiledMode): the image itself
// tiled over the layer - a RubTiledMode whose source is the image (its
// committed planes) rather than the layer's secondary image, with its panel
// and settings.
#include "modes/RubThruMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace {
ULONG MakeRubTiledPart(struct TagItem *) {
  return Qv_CreateObject("RubTiledMode", Qv_SetRubThruFromImage, 1);
}
}  // namespace

QV_PRESET_MODE_CLASS(Tile, 0x803, "RubTiledMode", MakeRubTiledPart)
