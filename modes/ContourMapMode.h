// ContourMapMode (class id 0x803, superclass RootMode): every pixel of an
// 8-bit colour picture takes the pixel a brightness-driven way along a
// direction, snapped to a grid: with v = R + G + trunc(B / 3) (0..595), the
// step (cx, cy) = floor(1025 (cos a, sin a)), a = Angle + 90 degrees, and
// dxm = trunc(cx S / 256), dym = trunc(cy S / 256), the source is
// nx = x + ((v dxm) >> 10), ny = y + ((v dym) >> 10), each moved toward zero
// to a multiple of the grid (gx, gy), then held to the picture. Strength 0
// gives a mosaic of the cells' top-left pixels. Other depths pass through.
//
// | id    | name                     | argument   | effect           |
// |-------|--------------------------|------------|------------------|
// | 0x80d | Qv_SetContourMapStrength | 0..255     | S (20)           |
// | 0x817 | Qv_GetContourMapStrength | -          |                  |
// | 0x821 | Qv_SetContourMapGridX    | 1..255     | gx (10)          |
// | 0x82b | Qv_GetContourMapGridX    | -          |                  |
// | 0x835 | Qv_SetContourMapGridY    | 1..255     | gy (10)          |
// | 0x83f | Qv_GetContourMapGridY    | -          |                  |
// | 0x849 | Qv_SetContourMapAngle    | -360..360  | degrees (45)     |
// | 0x853 | Qv_GetContourMapAngle    | -          |                  |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

#define QV_CONTOURMAPMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetContourMapAngle, 0x849, Qv_GetContourMapAngle, 0x853, Qv_FormatLong,   \
                  -360, 360, 45, QvSettingAngle, kTextAngle)                                   \
  QV_MODE_SETTING(A, Qv_SetContourMapStrength, 0x80d, Qv_GetContourMapStrength, 0x817,           \
                  Qv_FormatLong, 0, 255, 20, QvSettingSlider, kTextStrength)                  \
  QV_MODE_SETTING(A, Qv_SetContourMapGridX, 0x821, Qv_GetContourMapGridX, 0x82b, Qv_FormatLong, 1, \
                  255, 10, QvSettingSlider, Qv_UncataloguedText("Grid X"))                                        \
  QV_MODE_SETTING(A, Qv_SetContourMapGridY, 0x835, Qv_GetContourMapGridY, 0x83f, Qv_FormatLong, 1, \
                  255, 10, QvSettingSlider, Qv_UncataloguedText("Grid Y"))
QV_DECLARE_METHODS(QV_CONTOURMAPMODE_METHODS);
QV_METHOD_TABLE(Qv_ContourMapModeMethods, 0, QV_CONTOURMAPMODE_METHODS);
QV_MODE_SETTINGS(Qv_ContourMapModeSettings, QV_CONTOURMAPMODE_METHODS);

ULONG Qv_InitContourMapModeClass(Qv_GlobalData *gd);
void Qv_CleanupContourMapModeClass();
