// The calls the levels mode makes into the application's levels gadgets
// (the range slider and the histogram), which live in the shell above the
// modes: one typed table, filled when the range slider class is registered
// and cleared when it is removed. An unset entry does nothing, so the mode
// works in a program without the gadgets (its panel then holds only the
// level sliders).
//
// Every entry is an atomic: no lock is taken to read or set them.
#pragma once

#include "host/exec/types.h"

struct Qv_LevelsGadgetHooks {
  // A new range slider over 0..max with its handles at low, gamma, high.
  ULONG (*NewRangeSlider)(float max, float low, float gamma, float high);
  // Moves its handles (and scale) without telling anyone.
  void (*SetRange)(ULONG slider, float max, float low, float gamma, float high);
  // A drag of the low, gamma or high handle sends the value to the mode's
  // setter of that handle: setters[0] low, [1] gamma, [2] high.
  void (*WireRange)(ULONG slider, ULONG mode, const ULONG setters[3]);
  // A new histogram of 256 bins for levels 0..255.
  ULONG (*NewHistogram)();
  // Shows 256 counts.
  void (*ShowCounts)(ULONG histogram, const ULONG counts[256]);
};

// Replaces the table (null clears it).
void Qv_SetLevelsGadgetHooks(const Qv_LevelsGadgetHooks *hooks);
// A copy of the table as it stands.
Qv_LevelsGadgetHooks Qv_GetLevelsGadgetHooks();
