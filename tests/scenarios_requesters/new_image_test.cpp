// File > New... as a user meets it on a private X server, every input by
// XTest: a width of 0 typed and Ok. That is no image and memory did not
// run out: a message says what is wrong and the requester comes back as
// it was left, where a width typed again makes the image.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <optional>
#include <string>

#include "scenario/scenario.h"

namespace {

using namespace scenario;

// File > New... is the first row of the File menu.
constexpr int kNewRow = 0;
// The requester's width and height fields, from its top left.
constexpr Point kWidthField{128, 77}, kHeightField{128, 106};
constexpr int kHeight = 40, kWidth = 50;

// The message and the requester share their title: the message is the
// wide, low one.
bool IsTheMessage(const Box &box) { return box.w > box.h * 2; }

class NewImage : public ProgramTest {
 protected:
  // The window titled "New Image" that is (or is not) the message, once it
  // is drawn.
  Box WaitForNewImage(bool message) {
    std::optional<WindowInfo> found;
    EXPECT_TRUE(WaitUntil([&] {
      found = windows.Find("New Image");
      return found && IsTheMessage(found->box) == message;
    })) << (message ? "no message" : "no New Image requester");
    if (!found || IsTheMessage(found->box) != message) return {};
    EXPECT_TRUE(pixels.WaitSettled(found->box));
    return found->box;
  }
  void TypeInto(const Box &req, Point field, const std::string &text) {
    input.Click(req.x + field.x, req.y + field.y);
    input.Tap(XK_End);
    for (int i = 0; i < 12; ++i) input.Tap(XK_BackSpace);
    EXPECT_TRUE(input.Type(text));
  }
  void Ok(const Box &req) { input.Click(req.x + req.w / 4, req.Bottom() - 22); }
};

TEST_F(NewImage, AWidthOfNoPixelsIsToldAndTheRequesterComesBack) {
  ASSERT_TRUE(StartAgreed());
  {
    Step step("File > New..., width 0, Ok");
    ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kNewRow)) << "no File menu, or it stayed";
    const Box req = WaitForNewImage(false);
    ASSERT_FALSE(HasFailure());
    TypeInto(req, kWidthField, "0");
    TypeInto(req, kHeightField, std::to_string(kHeight));
    Screenshot("1-width-0");
    Ok(req);
  }
  {
    Step step("the message, then the requester again");
    const Box message = WaitForNewImage(true);
    ASSERT_FALSE(HasFailure());
    Screenshot("2-message");
    EXPECT_FALSE(windows.Find("Untitled")) << "an image was made";
    input.Click(message.x + message.w / 2, message.Bottom() - 22);
    const Box req = WaitForNewImage(false);
    ASSERT_FALSE(HasFailure());
    Screenshot("3-again");
    TypeInto(req, kWidthField, std::to_string(kWidth));
    Ok(req);
  }
  {
    Step step("the image");
    const std::string title = "Untitled - " + std::to_string(kWidth) + "x" + std::to_string(kHeight);
    EXPECT_TRUE(windows.WaitFor(title)) << "no view titled " << title;
  }
}

// The keyboard alone after one click: the width typed over, Tab to the
// height, typed over as Tab selected it, and Return makes the image.
TEST_F(NewImage, TabTakesTheKeysFromTheWidthToTheHeight) {
  ASSERT_TRUE(StartAgreed());
  ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kNewRow)) << "no File menu, or it stayed";
  const Box req = WaitForNewImage(false);
  ASSERT_FALSE(HasFailure());
  TypeInto(req, kWidthField, std::to_string(kWidth));
  input.Tap(XK_Tab);
  EXPECT_TRUE(input.Type(std::to_string(kHeight)));
  Screenshot("1-typed");
  input.Tap(XK_Return);
  const std::string title = "Untitled - " + std::to_string(kWidth) + "x" + std::to_string(kHeight);
  EXPECT_TRUE(windows.WaitFor(title)) << "no view titled " << title;
}

}  // namespace
