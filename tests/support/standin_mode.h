// A stand-in mode class for tests: "StandinPaintMode" answers
// Qv_ProcessModeBand like a Paint mode - every pixel of the band gets the
// layer's colour (three bytes for 8-bit images, three floats for float
// ones); the pipeline applies coverage and opacities. A test may hang a hook
// on a mode object that runs at the start of every band, before the output
// is written (the order real modes keep), to look at the message or to ask
// for the image below the layer.
#pragma once

#include "Vls/lib/compose/modeband.h"
#include "Qv/main.h"
#include "host/exec/types.h"

namespace standin {

constexpr ULONG kPaintModeClassID = 0x7FF00000;
// (hook, user) -> 0: the hook runs at the start of every band.
constexpr ULONG kSetBandHook = 0x7FF0000A;
// () -> number of bands this object was given.
constexpr ULONG kGetBandCount = 0x7FF00014;
// () -> the image last bound with Qv_SetModeImage.
constexpr ULONG kGetBoundImage = 0x7FF0001E;

// A stored setting, so that a mode's settings can be seen to survive
// stored-object text (the native file format keeps modes that way).
#define STANDIN_MODE_METHODS(M, A)                                                          \
  A(kSetStrength, 0x7FF00028, Qv_MethodSetter, kGetStrength, Qv_FormatLong, 0, 1000)        \
  A(kGetStrength, 0x7FF00032, Qv_MethodStoredGetter, kSetStrength, Qv_FormatLong, QV_ANY)
QV_DECLARE_METHODS(STANDIN_MODE_METHODS);
QV_METHOD_TABLE(kPaintModeMethods, kPaintModeClassID, STANDIN_MODE_METHODS);

using BandHook = void (*)(void *user, Qv_ModeBandMsg *msg);

// Registers the class (after Qv_Init); 1, also when it was registered.
ULONG RegisterPaintMode();
void UnregisterPaintMode();
// A new mode object with an optional hook; its handle or 0.
ULONG NewPaintMode(BandHook hook = nullptr, void *user = nullptr);

}  // namespace standin
