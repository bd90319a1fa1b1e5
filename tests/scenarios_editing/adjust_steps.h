// The Adjust mode's settings as the editing scenarios find them on the
// screen: where the toolbar and the mode menu offer Adjust, where the
// Inspection window shows its Mode tab, and the exposure field in it.
#pragma once

#include <algorithm>

#include "editing_steps.h"

namespace scenario::editing {

// The toolbar's Fill Layer button and paint-mode selector; the mode menu's
// "Colour and Tone" list and its Adjust row.
constexpr int kFillLayerX = 510, kModeMenuX = 615;
constexpr int kColourToneRow = 2, kAdjustRow = 0;
// File menu: Open... the second row; the file requester's name field
// above its bottom.
constexpr int kOpenRow = 1, kNameFieldFromBottom = 54;
// The Inspection window's Mode tab, from the window's top left.
constexpr int kModeTabX = 24, kModeTabY = 250;
// The Adjust settings' exposure field: its left from the window's right,
// its centre below the window's top.
constexpr int kFieldFromRight = 88, kExposureFromTop = 157;

class AdjustSteps : public EditingSteps {
 protected:
  // The dark pixels of the text in the exposure field's row, label
  // included: the same text shows as many wherever the field stands, and
  // none once the Adjust settings are gone.
  int ExposureText() {
    const auto panel = windows.Find("Inspection");
    if (!panel) return -1;
    const Picture row = pixels.Grab(
        Box{panel->box.Right() - kFieldFromRight - 47, panel->box.y + kExposureFromTop - 9, 90, 18});
    return int(std::count_if(row.rgb.begin(), row.rgb.end(), [](uint32_t p) { return (p & 0x808080) == 0; }));
  }
};

}  // namespace scenario::editing
