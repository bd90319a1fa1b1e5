// The Adjust mode's settings as the editing scenarios find them on the
// screen: where the toolbar and the mode menu offer Adjust, where the
// Inspection window shows its Mode tab, and the exposure field in it; and
// what the scenarios on the program's own layered format do as a user does
// it: save the picture in that format through File > Save As..., and close
// a view with its close box.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editing_steps.h"

namespace scenario::editing {

// The toolbar's Fill Layer button and paint-mode selector; the mode menu's
// "Colour and Tone" list and its Adjust row.
constexpr int kFillLayerX = 510, kModeMenuX = 615;
constexpr int kColourToneRow = 2, kAdjustRow = 0;
// File menu: Open... the second row, Save As... the sixth; the file
// requester's name field above its bottom.
constexpr int kOpenRow = 1, kSaveAsRow = 5, kNameFieldFromBottom = 54;
// The Inspection window's Mode tab, from the window's top left.
constexpr int kModeTabX = 24, kModeTabY = 250;
// The Adjust settings' exposure field: its left from the window's right,
// its centre below the window's top.
constexpr int kFieldFromRight = 88, kExposureFromTop = 175;

class AdjustSteps : public EditingSteps {
 protected:
  // The dark pixels of the text in the exposure field's row, label
  // included: the same text shows as many wherever the field stands, and
  // none once the Adjust settings are gone. The text cursor, which shows
  // while the field has the keys, is left out: a column darker than any
  // letter's.
  int ExposureText() {
    constexpr int kCursorColumn = 12;  // dark pixels; a letter has at most 10
    const auto panel = windows.Find("Inspection");
    if (!panel) return -1;
    const Picture row = pixels.Grab(
        Box{panel->box.Right() - kFieldFromRight - 47, panel->box.y + kExposureFromTop - 9, 90, 18});
    int text = 0;
    for (int x = 0; x < row.width; ++x) {
      int column = 0;
      for (int y = 0; y < row.height; ++y) column += (row.At(x, y) & 0x808080) == 0;
      if (column < kCursorColumn) text += column;
    }
    return text;
  }
  void CloseView(const std::string &title) {
    const auto shown = windows.WaitFor(title);
    ASSERT_TRUE(shown) << "no view of " << title;
    input.Click(shown->box.Right() - 14, shown->box.y + 10);
    ASSERT_TRUE(windows.WaitGone(title)) << "the view stayed";
  }
};

}  // namespace scenario::editing
