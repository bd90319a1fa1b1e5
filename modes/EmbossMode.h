// EmbossMode and BasReliefMode (class id 0x808, superclass RootMode): a
// relief lit from an angle (reliefbands.h). Their settings are RootMode's
// Angle, Radius (1..128), Amount (emboss -200..200, bas relief -100..100)
// and, for emboss, ColourMode (0 or 1), held to those ranges when set
// through the mode.
//
// EmbossMode lays the relief over a base: grey (127, float 0.5) or, with
// ColourMode, the layer's colour (a grey image takes its green); the light
// step rounds up. Defaults: Radius 1, Angle 135, Amount 100.
// BasReliefMode adds the relief to the picture itself; the light step
// rounds down. Defaults: Radius 2, Angle 45, Amount 100.
// Both serve every depth, 8-bit and float, grey and colour.
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "host/exec/types.h"
#include "modes/RootMode.h"
#include "modes/settings.h"

// RootMode's angle, radius, amount and colour as the two reliefs hold them.
#define QV_EMBOSSMODE_METHODS(M, A)                                                       \
  QV_COMMON_SETTING(A, Angle, -32768, 32767, 135, QvSettingAngle, kTextAngle)           \
  QV_COMMON_SETTING(A, Radius, 1, 128, 1, QvSettingSlider, kTextRadius, "%ld.5")        \
  QV_COMMON_SETTING(A, Amount, -200, 200, 100, QvSettingSlider, kTextAmount)            \
  QV_COMMON_SETTING(A, ColourMode, 0, 1, 0, QvSettingCheck, kTextColour)
QV_MODE_SETTINGS(Qv_EmbossModeSettings, QV_EMBOSSMODE_METHODS);
#define QV_BASRELIEFMODE_METHODS(M, A)                                                    \
  QV_COMMON_SETTING(A, Angle, -32768, 32767, 45, QvSettingAngle, kTextAngle)            \
  QV_COMMON_SETTING(A, Radius, 1, 128, 2, QvSettingSlider, kTextRadius, "%ld.5")        \
  QV_COMMON_SETTING(A, Amount, -100, 100, 100, QvSettingSlider, kTextAmount)
QV_MODE_SETTINGS(Qv_BasReliefModeSettings, QV_BASRELIEFMODE_METHODS);

namespace qv::modes {

// The class part the two classes share; `emboss` picks the class.
IPTR DoRelief(Qv_Object *obj, ULONG id, IPTR *args, bool emboss);
bool SetUpRelief(Qv_Object *obj, bool emboss);

}  // namespace qv::modes

ULONG Qv_InitEmbossModeClass(Qv_GlobalData *gd);
void Qv_CleanupEmbossModeClass();
ULONG Qv_InitBasReliefModeClass(Qv_GlobalData *gd);
void Qv_CleanupBasReliefModeClass();
