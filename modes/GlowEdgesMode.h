// GlowEdgesMode (class id 0x864, superclass RootMode): each channel the sum
// of its absolute differences to its (2W + 1)^2 window plus itself, scaled
// by 255 / ((2W + 1) B) (reliefbands.h). The window repeats the edge
// pixels beyond the image, so the frame of W pixels along the edges is
// filled too. Every depth, grey and colour, 8-bit and float (float values
// are not held to 1).
//
// | id    | name                      | argument | effect              |
// |-------|---------------------------|----------|---------------------|
// | 0x86E | Qv_SetGlowEdgesWidth      | 1..7     | W (2)               |
// | 0x878 | Qv_SetGlowEdgesBrightness | 40..500  | B (255)             |
// | 0x882 | Qv_GetGlowEdgesWidth      | -        |                     |
// | 0x88C | Qv_GetGlowEdgesBrightness | -        |                     |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_GLOWEDGESMODE_METHODS(M, A)                                                         \
  QV_MODE_SETTING(A, Qv_SetGlowEdgesWidth, 0x86E, Qv_GetGlowEdgesWidth, 0x882, Qv_FormatLong, 1, \
                  7, 2, QvSettingSlider, Qv_UncataloguedText("Width"))                                           \
  QV_MODE_SETTING(A, Qv_SetGlowEdgesBrightness, 0x878, Qv_GetGlowEdgesBrightness, 0x88C,       \
                  Qv_FormatLong, 40, 500, 255, QvSettingSlider, Qv_UncataloguedText("Brightness"))
QV_DECLARE_METHODS(QV_GLOWEDGESMODE_METHODS);
QV_METHOD_TABLE(Qv_GlowEdgesModeMethods, 0, QV_GLOWEDGESMODE_METHODS);
QV_MODE_SETTINGS(Qv_GlowEdgesModeSettings, QV_GLOWEDGESMODE_METHODS);

ULONG Qv_InitGlowEdgesModeClass(Qv_GlobalData *gd);
void Qv_CleanupGlowEdgesModeClass();
