// MeasurementUnitsPrefs (class id 0x590000, superclass Group): the chooser
// of the program-wide measurement unit, a pop-up list of the four unit
// names (cm, mm, inches, pixels). Choosing an entry makes every
// MeasurementEdit (but resolution fields) show that unit; the chooser
// follows changes made elsewhere.
//
// It answers Qv_SetMeasurementUnit (0x58000A) with a 0-based entry index,
// and Qv_MeasurementUnitChanged (0x580082) with a unit (the list shows it).
#pragma once

#include "Qv/MeasurementEdit.h"

constexpr ULONG Qv_MeasurementUnitsPrefsClassID = 0x590000;

ULONG Qv_InitMeasurementUnitsPrefsClass(Qv_GlobalData *gd);
void Qv_CleanupMeasurementUnitsPrefsClass();
