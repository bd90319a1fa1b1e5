// Tree-builder words (Qv/CreateObjects.h) of the size fields the shell's
// requesters share: a MeasurementEdit that holds pixels and shows them in
// the program-wide unit, and one that holds a resolution shown in dots
// per inch. dpiBits is the resolution as float bits; handle receives the
// field's handle.
#pragma once

#include "Qv/CreateObjects.h"
#include "Qv/MeasurementEdit.h"

#define QV_PIXEL_FIELD(handle, pixels, dpiBits)                                                           \
  Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, handle, Qv_SetMeasurementBaseUnit, Qv_UnitPixels, \
      Qv_SetMeasurementDPI, dpiBits, Qv_SetMeasurementResolutionUnit, Qv_UnitInches, Qv_SetMeasurementValue,  \
      Qv_FloatToULONG(float(pixels)), Qv_TokenEnd

#define QV_RESOLUTION_FIELD(handle, dpiBits)                                                               \
  Qv_TokenChild, "MeasurementEdit", Qv_TokenStoreHandle, handle, Qv_SetMeasurementBaseUnit, Qv_UnitInches, \
      Qv_SetMeasurementUnit, Qv_UnitDPI, Qv_SetMeasurementDPI, dpiBits, Qv_SetMeasurementValue, dpiBits,      \
      Qv_TokenEnd
