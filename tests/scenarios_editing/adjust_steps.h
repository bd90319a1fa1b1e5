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
// The format chooser's pop-up from its window's top left, and the row of
// the program's own format in its list.
constexpr int kFormatPopUpX = 65, kFormatPopUpY = 80, kNativeRow = 0;
// The Inspection window's Mode tab, from the window's top left.
constexpr int kModeTabX = 24, kModeTabY = 250;
// The Adjust settings' exposure field: its left from the window's right,
// its centre below the window's top.
constexpr int kFieldFromRight = 88, kExposureFromTop = 175;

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
  // Save As... in the program's own format under `path`; `shot` names the
  // picture of the file requester as answered.
  void SaveNative(const std::string &path, const char *shot) {
    ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kSaveAsRow)) << "no File menu, or it stayed";
    const auto format = windows.WaitFor("Select File Format for Saving");
    ASSERT_TRUE(format);
    ASSERT_TRUE(pixels.WaitSettled(format->box));
    input.Click(format->box.x + kFormatPopUpX, format->box.y + kFormatPopUpY);
    const auto list = menus.WaitFor(0);
    ASSERT_TRUE(list) << "the formats are not listed";
    input.Click(list->x + 30, Menus::RowY(*list, kNativeRow));
    ASSERT_TRUE(menus.WaitClosed());
    // The window takes the size the chosen format's options need: it has
    // come to rest at it before its Ok button is looked for.
    ASSERT_TRUE(pixels.WaitSettled(format->box));
    const WindowInfo chosen = windows.Now(*format);
    ASSERT_TRUE(pixels.WaitSettled(chosen.box));
    input.Click(chosen.box.x + chosen.box.w / 4, chosen.box.Bottom() - 22);
    const auto save = windows.WaitFor("Save Image");
    ASSERT_TRUE(save) << "no Save Image requester";
    AnswerFileRequester(save->box, kNameFieldFromBottom, path, shot);
    ASSERT_TRUE(windows.WaitGone("Save Image")) << "the requester stayed";
  }
  void CloseView(const std::string &title) {
    const auto shown = windows.WaitFor(title);
    ASSERT_TRUE(shown) << "no view of " << title;
    input.Click(shown->box.Right() - 14, shown->box.y + 10);
    ASSERT_TRUE(windows.WaitGone(title)) << "the view stayed";
  }
};

}  // namespace scenario::editing
