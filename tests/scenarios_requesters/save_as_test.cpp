// File > Save As... as a user meets it on a private X server, every input
// by XTest: a name typed into a folder that does not exist. The save
// cannot happen there: a message names the folder, and once it is answered
// the requester is still open with the name, whose field has the keys
// again; a name in the user's folder then saves the image.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <optional>
#include <string>

#include "scenario/scenario.h"

namespace {

using namespace scenario;

constexpr int kNewRow = 0, kSaveAsRow = 5;
// The save requester's name field, above its Ok and Cancel row.
constexpr int kNameFieldFromBottom = 54;

class SaveAs : public ProgramTest {
 protected:
  // The topmost window titled `title` once it is drawn, the one lower than
  // `height` (a message) or not.
  std::optional<Box> WaitForTitled(const std::string &title, bool lowerThan, int height) {
    std::optional<WindowInfo> found;
    EXPECT_TRUE(WaitUntil([&] {
      found = windows.Find(title);
      return found && (found->box.h < height) == lowerThan;
    })) << "no window " << title;
    if (!found || (found->box.h < height) != lowerThan) return std::nullopt;
    EXPECT_TRUE(pixels.WaitSettled(found->box));
    return found->box;
  }
};

TEST_F(SaveAs, AFolderThatDoesNotExistIsToldAndTheNameStays) {
  ASSERT_TRUE(StartAgreed());
  {
    Step step("a new image");
    ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kNewRow)) << "no File menu, or it stayed";
    const auto req = WaitForTitled("New Image", false, 0);
    ASSERT_TRUE(req);
    input.Click(req->x + req->w / 4, req->Bottom() - 22);
    ASSERT_TRUE(windows.WaitFor("Untitled")) << "no image";
  }
  const std::string missing = folder.Path("nothere");
  Box requester;
  {
    Step step("File > Save As..., a name in a folder that does not exist");
    ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kSaveAsRow));
    const auto format = WaitForTitled("Select File Format for Saving", false, 0);
    ASSERT_TRUE(format);
    input.Click(format->x + format->w / 4, format->Bottom() - 22);
    const auto req = WaitForTitled("Save Image", false, 0);
    ASSERT_TRUE(req);
    requester = *req;
    AnswerFileRequester(requester, kNameFieldFromBottom, missing + "/x.vls", "1-typed");
  }
  {
    Step step("the message names the folder");
    const auto message = WaitForTitled("Save Image", true, requester.h / 2);
    ASSERT_TRUE(message) << "no message: the requester said nothing";
    Screenshot("2-message");
    EXPECT_FALSE(std::filesystem::exists(missing));
    input.Tap(XK_Return);
  }
  {
    Step step("the requester again, its name field with the keys");
    ASSERT_TRUE(WaitForTitled("Save Image", false, requester.h / 2)) << "the requester went";
    const auto shown = windows.Find("Save Image");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(windows.Visible(*shown));
    // The name typed again from its start, without a click into the field.
    input.Chord({XK_Control_L, XK_a});
    EXPECT_TRUE(input.Type(folder.Path("x.vls")));  // the format the save asked for first
    Screenshot("3-again");
    input.Tap(XK_Return);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(folder.Path("x.vls")); })) << "not saved";
    EXPECT_TRUE(windows.WaitGone("Save Image"));
  }
}

}  // namespace
