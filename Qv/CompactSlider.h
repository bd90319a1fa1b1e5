// CompactSlider (class id 0x160000, superclass Group): the older compact
// value field: decrease arrow, the value as text opening a pop-up vertical
// Slider, increase arrow. Reached by class id only (the tree builder makes a
// NumericEdit for the name). Listeners, user data, limits and the value
// getter belong to its Slider; Qv_SetSliderValue shows the value and moves
// the Slider; Qv_SetSliderFormat formats both. A held arrow repeats from
// the fifth timer tick.
#pragma once

#include "Qv/ValueProtocol.h"
#include "Qv/main.h"

constexpr ULONG Qv_CompactSliderClassID = 0x160000;

ULONG Qv_InitCompactSliderClass(Qv_GlobalData *gd);
void Qv_CleanupCompactSliderClass();
