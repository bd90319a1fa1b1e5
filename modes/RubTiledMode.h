// RubTiledMode (class id 0x803, superclass RootMode): rubs the source
// through as a repeating pattern. The source (the layer's secondary image,
// or the image itself with the from-image flag) is scaled to a tile of
// `scale` percent of its size (25 at creation), laid at the secondary
// image's offset and repeated over the whole layer, then replaces the
// pixel below as RubThruMode with operator 0 does. Its part is a
// RubThruMode made tiled, reading through this object's tile placement.
//
// | id   | name                  | argument   | effect; result                        |
// |------|-----------------------|------------|---------------------------------------|
// | 2061 | Qv_SetRubTiledWidth   | 1..65535   | tile width; recomposites; the width   |
// | 2071 | Qv_GetRubTiledWidth   | -          |                                       |
// | 2081 | Qv_SetRubTiledHeight  | 1..65535   | the same for the height               |
// | 2091 | Qv_GetRubTiledHeight  | -          |                                       |
// | 2101 | Qv_ResetRubTiledScale | -          | scale back to 25%; 0                  |
// | 2141 | Qv_SetRubTiledScale   | float bits | percent, 0.1..100 (stored): the tile  |
// |      |                       |            | size follows the source; the scale    |
// | 2151 | Qv_GetRubTiledScale   | -          | float bits                            |
// Ids 2111, 2121 and 2131 are spare words of this class. Binding the mode
// to a layer sizes the tile from the stored scale. The tile placement is
// rebuilt before the first band after any change, and whenever the layer
// or its secondary image moved.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_RUBTILEDMODE_METHODS(M, A)                                                              \
  A(Qv_SetRubTiledWidth, 2061, Qv_MethodSetter, Qv_GetRubTiledWidth, Qv_FormatLong, 1, 65535)      \
  A(Qv_GetRubTiledWidth, 2071, Qv_MethodGetter, Qv_SetRubTiledWidth, Qv_FormatLong, QV_ANY)        \
  A(Qv_SetRubTiledHeight, 2081, Qv_MethodSetter, Qv_GetRubTiledHeight, Qv_FormatLong, 1, 65535)    \
  A(Qv_GetRubTiledHeight, 2091, Qv_MethodGetter, Qv_SetRubTiledHeight, Qv_FormatLong, QV_ANY)      \
  M(Qv_ResetRubTiledScale, 2101)                                                                   \
  M(Qv__SetRubTiledSpare, 2111)                                                                    \
  M(Qv__SetRubTiledSpareFlag, 2121)                                                                \
  M(Qv__GetRubTiledSpareFlag, 2131)                                                                \
  QV_MODE_SETTING(A, Qv_SetRubTiledScale, 2141, Qv_GetRubTiledScale, 2151, Qv_FormatFloat, 0.1,   \
                  100.0, 25.0, QvSettingField, kTextAmount, "%g%%")
QV_DECLARE_METHODS(QV_RUBTILEDMODE_METHODS);
QV_MODE_SETTINGS(Qv_RubTiledModeSettings, QV_RUBTILEDMODE_METHODS);
QV_METHOD_TABLE(Qv_RubTiledModeMethods, 0, QV_RUBTILEDMODE_METHODS);

ULONG Qv_InitRubTiledModeClass(Qv_GlobalData *gd);
void Qv_CleanupRubTiledModeClass();
