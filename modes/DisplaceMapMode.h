// DisplaceMapMode (class id 0x803, superclass RootMode): moves each pixel
// of the picture below along a direction by an amount read from a map (the
// layer's secondary image, or the composite below for a layer without one)
// and mixes in the map's brightness (mapbands.h). 8-bit colour pictures;
// other depths pass through.
//
// | id    | name                       | argument  | effect                          |
// |-------|----------------------------|-----------|---------------------------------|
// | 0x80D | Qv_SetDisplaceMapAngle     | -360..360 | direction, degrees (135)        |
// | 0x817 | Qv_GetDisplaceMapAngle     | -         |                                 |
// | 0x821 | Qv_SetDisplaceMapStrength  | 0..255    | pixels at full map value (20)   |
// | 0x82B | Qv_GetDisplaceMapStrength  | -         |                                 |
// | 0x835 | Qv_SetDisplaceMapBrightMap | 0..255    | how much brightness mixes (128) |
// | 0x83F | Qv_GetDisplaceMapBrightMap | -         |                                 |
// | 0x849 | Qv_SetDisplaceMapColour    | 0 or 1    | each channel its own map (0:    |
// | 0x853 | Qv_GetDisplaceMapColour    | -         | the map's green for all)        |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_DISPLACEMAPMODE_METHODS(M, A)                                                         \
  QV_MODE_SETTING(A, Qv_SetDisplaceMapAngle, 0x80D, Qv_GetDisplaceMapAngle, 0x817, Qv_FormatLong,  \
                  -360, 360, 135, QvSettingAngle, kTextAngle)                                  \
  QV_MODE_SETTING(A, Qv_SetDisplaceMapStrength, 0x821, Qv_GetDisplaceMapStrength, 0x82B,         \
                  Qv_FormatLong, 0, 255, 20, QvSettingSlider, kTextStrength)                  \
  QV_MODE_SETTING(A, Qv_SetDisplaceMapBrightMap, 0x835, Qv_GetDisplaceMapBrightMap, 0x83F,       \
                  Qv_FormatLong, 0, 255, 128, QvSettingSlider, Qv_UncataloguedText("BrightMap"))                  \
  QV_MODE_SETTING(A, Qv_SetDisplaceMapColour, 0x849, Qv_GetDisplaceMapColour, 0x853,             \
                  Qv_FormatLong, 0, 1, 0, QvSettingCheck, kTextColour)
QV_DECLARE_METHODS(QV_DISPLACEMAPMODE_METHODS);
QV_METHOD_TABLE(Qv_DisplaceMapModeMethods, 0, QV_DISPLACEMAPMODE_METHODS);
QV_MODE_SETTINGS(Qv_DisplaceMapModeSettings, QV_DISPLACEMAPMODE_METHODS);
