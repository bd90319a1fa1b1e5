// The levels mode's gadget hooks, answered by RangeSlider and Histogram.
#include "Vls/Qv/levelsgadgets.h"

#include <algorithm>

#include "Qv/main.h"
#include "Vls/Qv/Histogram.h"
#include "Vls/Qv/RangeSlider.h"
#include "modes/levelsgadgets.h"

namespace {

// Gives the levels mode its range slider and histogram through a table of hooks, so the mode can
// make, set and wire them by function pointer. SetRange puts in the bounds before the values
// between them, both for a new slider and for later changes. WireRange then links slider and mode
// both ways, and ShowCounts fills a histogram made by NewHistogram.
void SetRange(ULONG slider, float max, float low, float gamma, float high) {
  if (!slider) return;
  Qv_DoMethod(slider, Qv_SetRangeSliderMin, Qv_FloatToULONG(0.0f));
  Qv_DoMethod(slider, Qv_SetRangeSliderMax, Qv_FloatToULONG(max));
  Qv_DoMethod(slider, Qv_SetRangeSliderLow, Qv_FloatToULONG(low));
  Qv_DoMethod(slider, Qv_SetRangeSliderGamma, Qv_FloatToULONG(gamma));
  Qv_DoMethod(slider, Qv_SetRangeSliderHigh, Qv_FloatToULONG(high));
}

ULONG NewRangeSlider(float max, float low, float gamma, float high) {
  const ULONG slider = Qv_CreateObject("RangeSlider", QvTAG_Done);
  SetRange(slider, max, low, gamma, high);
  return slider;
}

// The slider's setters are fired only for the user's drags and do not
// notify when set, so the two directions cannot ping-pong.
void WireRange(ULONG slider, ULONG mode, const ULONG setters[3]) {
  if (!slider || !mode) return;
  const ULONG ids[3] = {Qv_SetRangeSliderLow, Qv_SetRangeSliderGamma, Qv_SetRangeSliderHigh};
  // `setters` must be in the order of `ids`: low, gamma, high. Each notification carries two
  // words, the method and the new value.
  for (int i = 0; i < 3; ++i) {
    Qv_AddNotify(slider, ids[i], Qv_EveryValue, mode, 2, setters[i], Qv_TriggerValue);
    Qv_AddNotify(mode, setters[i], Qv_EveryValue, slider, 2, ids[i], Qv_TriggerValue);
  }
}

ULONG NewHistogram() {
  const ULONG histogram = Qv_CreateObject("Histogram", QvTAG_Done);
  if (!histogram) return 0;
  Qv_DoMethod(histogram, Qv_SetHistogramFirstValue, 0);
  Qv_DoMethod(histogram, Qv_SetHistogramLastValue, 255);
  return histogram;
}

void ShowCounts(ULONG histogram, const ULONG counts[256]) {
  auto *table = histogram ? reinterpret_cast<ULONG *>(Qv_DoMethod(histogram, Qv_GetHistogramTable)) : nullptr;
  if (!table) return;
  // The counts are written straight into the histogram's own table, so it has to be told to
  // redraw.
  std::copy(counts, counts + 256, table);
  Qv_RelayoutAndRedrawObject(histogram);
}

constexpr Qv_LevelsGadgetHooks kHooks{NewRangeSlider, SetRange, WireRange, NewHistogram, ShowCounts};

}  // namespace

void Qv__InstallLevelsGadgets(bool installed) { Qv_SetLevelsGadgetHooks(installed ? &kHooks : nullptr); }
