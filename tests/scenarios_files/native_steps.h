// What the scenarios on the program's own layered format do as a user does
// it: save the picture in that format through File > Save As..., and close
// a view with its close box.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "scenarios_editing/adjust_steps.h"

namespace scenario::files {

// File menu: Save As... the sixth row. The format chooser's pop-up from
// its window's top left, and the row of the program's own format.
constexpr int kSaveAsRow = 5;
constexpr int kFormatPopUpX = 65, kFormatPopUpY = 80, kNativeRow = 0;

class NativeSteps : public editing::AdjustSteps {
 protected:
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
    AnswerFileRequester(save->box, editing::kNameFieldFromBottom, path, shot);
    ASSERT_TRUE(windows.WaitGone("Save Image")) << "the requester stayed";
  }
  void CloseView(const std::string &title) {
    const auto shown = windows.WaitFor(title);
    ASSERT_TRUE(shown) << "no view of " << title;
    input.Click(shown->box.Right() - 14, shown->box.y + 10);
    ASSERT_TRUE(windows.WaitGone(title)) << "the view stayed";
  }
};

}  // namespace scenario::files
