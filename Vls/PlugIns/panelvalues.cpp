// The panels' value mappings and layer calls (see panelvalues.h).
#include "Vls/PlugIns/panelvalues.h"

#include <algorithm>
#include <cstdint>

#include "Qv/NumericEdit.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"

// Converts between stored opacities (0..255) and slider percentages, limits brush sizes and frame
// numbers, and gives panels their access to the current layer. The conversions use integer
// division and clamp to the slider's range. The two layer functions pin the active image and hold
// its shared lock for as long as they use the layer pointer.
LONG Qv__TransparencyPercent(LONG opacity) { return std::clamp<LONG>(100 - opacity * 100 / 255, 0, 100); }

WORD Qv__GradientOpacity(LONG strength) {
  const LONG v = std::clamp<LONG>(strength, 0, 100);
  // The division truncates: strength 50 gives 255 - 127 = 128, which Qv__GradientStrength turns
  // back into 100 - 50 = 50.
  return WORD(255 - v * 255 / 100);
}

LONG Qv__GradientStrength(LONG opacity) { return std::clamp<LONG>(100 - opacity * 100 / 255, 0, 100); }

LONG Qv__BrushSizeMaximum(ULONG width, ULONG height, LONG current) {
  LONG limit = std::max<LONG>(LONG(std::max(width, height) / 3), 250);
  limit = std::max(limit, current);
  // Adding 49 first rounds up: a 4000 pixel side gives 1333, then 1382 / 50 * 50 = 1350.
  return (limit + 49) / 50 * 50;
}

ULONG Qv__SequenceFrame(ULONG requested, ULONG first, ULONG last) {
  if (requested > last) return last;
  return requested < first ? first : requested;
}

bool Qv__PostToActiveLayer(ULONG id, IPTR value) {
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image || !Qv_LockImage(image.get(), QvImageLock_Shared)) return false;
  Qv_Image *layer = image->current_layer;
  const bool posted = layer && Qv_DoAsyncImageMethod(layer, id, value);
  Qv_UnlockImage(image.get(), QvImageLock_Shared);
  return posted;
}

void Qv__ShowNoticedLayer(const Qv_Image *noticed,
                          const std::function<void(const Qv_Image &image, const Qv_Image *layer)> &show) {
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image || !Qv_LockImage(image.get(), QvImageLock_Shared)) return;
  const Qv_Image *layer = image->current_layer;
  show(*image.get(), layer && layer == noticed ? layer : nullptr);
  Qv_UnlockImage(image.get(), QvImageLock_Shared);
}

ULONG Qv__MakePercentSlider(ULONG panel, ULONG id) {
  const ULONG slider = Qv_CreateObject("NumericEdit", Qv_SetSliderMin, 0, Qv_SetSliderMax, 100,
                                       Qv_SetSliderFormat, "%ld%%", Qv_SetContinuousNotify, 1);
  if (slider && panel) Qv_AddNotify(slider, Qv_SetSliderValue, Qv_EveryValue, panel, 2, id, Qv_TriggerValue);
  return slider;
}
