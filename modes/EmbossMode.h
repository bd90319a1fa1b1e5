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

#include "Qv/main.h"
#include "host/exec/types.h"

namespace qv::modes {

// The class part the two classes share; `emboss` picks the class.
IPTR DoRelief(Qv_Object *obj, ULONG id, IPTR *args, bool emboss);
bool SetUpRelief(Qv_Object *obj, bool emboss);

}  // namespace qv::modes

ULONG Qv_InitEmbossModeClass(Qv_GlobalData *gd);
void Qv_CleanupEmbossModeClass();
ULONG Qv_InitBasReliefModeClass(Qv_GlobalData *gd);
void Qv_CleanupBasReliefModeClass();
