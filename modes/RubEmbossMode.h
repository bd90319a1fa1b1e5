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

#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/types.h"

#define QV_RUBEMBOSSMODE_METHODS(M, A)                                                              \
  A(Qv_SetRubEmbossDepth, 2066, Qv_MethodSetter, Qv_GetRubEmbossDepth, Qv_FormatLong, -200, 200)    \
  A(Qv_GetRubEmbossDepth, 2076, Qv_MethodStoredGetter, Qv_SetRubEmbossDepth, Qv_FormatLong, QV_ANY) \
  A(Qv_SetRubEmbossRadius, 2086, Qv_MethodSetter, Qv_GetRubEmbossRadius, Qv_FormatLong, 1, 128)     \
  A(Qv_GetRubEmbossRadius, 2096, Qv_MethodStoredGetter, Qv_SetRubEmbossRadius, Qv_FormatLong,       \
    QV_ANY)                                                                                         \
  A(Qv_SetRubEmbossAngle, 2106, Qv_MethodSetter, Qv_GetRubEmbossAngle, Qv_FormatLong, -360, 360)    \
  A(Qv_GetRubEmbossAngle, 2116, Qv_MethodStoredGetter, Qv_SetRubEmbossAngle, Qv_FormatLong, QV_ANY) \
  A(Qv_SetRubEmbossUseColour, 2126, Qv_MethodSetter, Qv_GetRubEmbossUseColour, Qv_FormatLong, 0,   \
    1)                                                                                              \
  A(Qv_GetRubEmbossUseColour, 2136, Qv_MethodStoredGetter, Qv_SetRubEmbossUseColour,               \
    Qv_FormatLong, QV_ANY)
QV_DECLARE_METHODS(QV_RUBEMBOSSMODE_METHODS);
QV_METHOD_TABLE(Qv_RubEmbossModeMethods, 0, QV_RUBEMBOSSMODE_METHODS);

namespace qv::modes {

struct EmbossLight {
  LONG amount, dx, dy, ex, ey, radius;
};
EmbossLight EmbossLightOf(LONG depth, LONG radius, LONG angle);

}  // namespace qv::modes

ULONG Qv_InitRubEmbossModeClass(Qv_GlobalData *gd);
void Qv_CleanupRubEmbossModeClass();
