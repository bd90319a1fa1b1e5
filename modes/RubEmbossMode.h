// RubEmbossMode (class id 0x808, superclass RootMode): the rub-through
// source shaded by the relief of the composite below, lit from an angle.
//
// With amount = trunc(depth x 256 / 100), the light's direction
// theta = (angle + 90) degrees as (dx, dy) = (ceil(cos theta x 1025),
// ceil(sin theta x 1025)) (a component between 512 and 1024 snapped to
// 1024), each channel inside the source becomes
//   source + offset + ((sum as 16 bits) x amount) >> 8,   held to 0..255,
// sum = the sum over k = radius .. 1 of below(y - (dy k >> 10), x - (dx k >> 10))
//       - below(y + (dy k >> 10), x + (dx k >> 10)),
// columns and rows held to the image; offset is the paint colour with
// use-colour set, else 0. Float pictures take the same sum in float,
// source + offset + sum x amount / 256, unclamped. Outside the source the
// pixels below pass through.
//
// | id   | name                       | range       | getter id |
// |------|----------------------------|-------------|-----------|
// | 2066 | Qv_SetRubEmbossDepth       | -200..200   | 2076      |
// | 2086 | Qv_SetRubEmbossRadius      | 1..128      | 2096      |
// | 2106 | Qv_SetRubEmbossAngle       | -360..360   | 2116      |
// | 2126 | Qv_SetRubEmbossUseColour   | 0..1        | 2136      |
// All stored; defaults depth 100, radius 1, angle 135, use-colour 0.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"
#include "modes/settings.h"

#define QV_RUBEMBOSSMODE_METHODS(M, A)                                                           \
  QV_MODE_SETTING(A, Qv_SetRubEmbossAngle, 2106, Qv_GetRubEmbossAngle, 2116, Qv_FormatLong, -360, \
                  360, 135, QvSettingSlider, kTextAngle)                                       \
  QV_MODE_SETTING(A, Qv_SetRubEmbossRadius, 2086, Qv_GetRubEmbossRadius, 2096, Qv_FormatLong, 1,  \
                  128, 1, QvSettingSlider, kTextRadius)                                        \
  QV_MODE_SETTING(A, Qv_SetRubEmbossDepth, 2066, Qv_GetRubEmbossDepth, 2076, Qv_FormatLong, -200, \
                  200, 100, QvSettingSlider, kTextAmount)                                       \
  QV_MODE_SETTING(A, Qv_SetRubEmbossUseColour, 2126, Qv_GetRubEmbossUseColour, 2136,             \
                  Qv_FormatLong, 0, 1, 0, QvSettingCheck, kTextColour)
QV_DECLARE_METHODS(QV_RUBEMBOSSMODE_METHODS);
QV_METHOD_TABLE(Qv_RubEmbossModeMethods, 0, QV_RUBEMBOSSMODE_METHODS);
QV_MODE_SETTINGS(Qv_RubEmbossModeSettings, QV_RUBEMBOSSMODE_METHODS);

namespace qv::modes {

struct EmbossLight {
  LONG amount, dx, dy, ex, ey, radius;
};
EmbossLight EmbossLightOf(LONG depth, LONG radius, LONG angle);

}  // namespace qv::modes

ULONG Qv_InitRubEmbossModeClass(Qv_GlobalData *gd);
void Qv_CleanupRubEmbossModeClass();
