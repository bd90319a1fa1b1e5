/*
 * Works the program through its windows: find a window, wait for a pixel that proves it is drawn,
 * click at a fixed offset, then wait for the effect. Skipping one of these waits would let a click
 * land on something not yet there. Methods that return an AssertionResult leave the verdict to the
 * caller. The void ones record failures themselves, and a failed ASSERT leaves only that method,
 * so a caller that must not go on has to check for it.
 */
#include "program_test.h"

#include <X11/keysym.h>

#include <cstdio>
#include <filesystem>

#include "look.h"
#include "step.h"

namespace scenario {

void ProgramTest::SetUp() {
  ASSERT_TRUE(server.Usable()) << "no X server with XTEST on $DISPLAY";
  ASSERT_TRUE(folder.Usable()) << "no per-user folder";
}

void ProgramTest::TearDown() {
  if (HasFailure()) {
    // Taken before the program is stopped, while its windows are still on the screen.
    const std::string shot = Screenshot("end");
    std::fprintf(stderr, "scenario: the test failed; the screen at its end: %s\n", shot.empty() ? "(not saved)" : shot.c_str());
  }
  // GoogleTest calls TearDown even after a fatal failure in SetUp, so the program may never have
  // been started.
  if (program.Pid() <= 0) return;
  // Asked before Stop, which returns the earlier status when the program had already ended. A
  // program that ended during the test is not judged here, and neither is one whose test has
  // already failed.
  const bool running = program.Running();
  const int status = program.Stop();
  if (running && expectCleanExit && !HasFailure()) {
    EXPECT_TRUE(ExitedWith(status, 0)) << "when stopped by SIGTERM";
  }
}

::testing::AssertionResult ProgramTest::WaitForMainWindow(Ms limit) {
  // The button face at the toolbar's right end and the New button's page
  // outline at its left end.
  const Box screen = server.Screen();
  if (WaitUntil(
          [&] {
            // Both ends have to be drawn in the same poll, so a toolbar painted only halfway does
            // not pass.
            return pixels.At(screen.w - 10, 10) == look::kButtonFace &&
                   pixels.Count({0, look::kMenuBarHeight, 24, 24}, look::kBlack) >= 20;
          },
          limit)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no main window with its toolbar";
}

::testing::AssertionResult ProgramTest::StartAgreed(const std::vector<std::string> &arguments) {
  // The agreement has to be in the folder before the start, or the program would ask for it and
  // the main window would not be reached.
  folder.AgreeInAdvance();
  if (!program.Start(arguments)) return ::testing::AssertionFailure() << "the program did not start";
  return WaitForMainWindow();
}

::testing::AssertionResult ProgramTest::StartAgreedWithCopyOf(const std::string &testData, WindowInfo *view) {
  // "x11program/fixture.png" gives "fixture.png", which names the copy and is also the title the
  // view is looked for by.
  const std::string name = std::filesystem::path(testData).filename();
  const std::string copy = folder.Path(name);
  // This overload throws when the source is missing or the target exists, so such an error ends
  // the test as an exception and not as a returned failure. One test can therefore not copy the
  // same name twice.
  std::filesystem::copy_file(TestData(testData), copy);
  if (::testing::AssertionResult started = StartAgreed({copy}); !started) return started;
  const auto found = windows.WaitFor(name, kStartWait);
  if (!found) return ::testing::AssertionFailure() << "no view of " << name;
  *view = *found;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::WaitActive(const WindowInfo &window) {
  // The pixel is worked out from the box as passed in; after a window has moved, the caller needs
  // a fresh WindowInfo.
  if (pixels.WaitFor({window.box.x + 4, window.box.y + 8}, look::kActiveCaption)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << window << " did not become the active window";
}

::testing::AssertionResult ProgramTest::Activate(const WindowInfo &window) {
  // Same caption row as the pixel WaitActive reads, but 36 pixels further right.
  input.Click(window.box.x + 40, window.box.y + 8);
  return WaitActive(window);
}

Box ProgramTest::MenuAt(size_t level) {
  const auto menu = menus.WaitFor(level);
  // EXPECT and not ASSERT, because ASSERT needs a void function. After a failure the caller gets a
  // default Box and carries on.
  EXPECT_TRUE(menu) << "no menu " << level;
  return menu.value_or(Box{});
}

// For x = 100 the grab covers columns 92 to 107.
Picture ProgramTest::ButtonLook(int x) const { return pixels.Grab(Box{x - 8, look::kToolRowY - 8, 16, 16}); }

void ProgramTest::TakeDrawTool() {
  // The draw tool must be the one taken on entry: this look is the reference for "taken" that the
  // last wait compares with. Choosing the line tool has to change it first, or the second wait
  // would pass at once and prove nothing.
  const Picture drawTool = ButtonLook(look::kDrawToolX);
  input.Click(look::kLineToolX, look::kToolRowY);
  ASSERT_TRUE(WaitUntil([&] { return ButtonLook(look::kDrawToolX) != drawTool; })) << "the line tool was not taken";
  input.Click(look::kDrawToolX, look::kToolRowY);
  ASSERT_TRUE(WaitUntil([&] { return ButtonLook(look::kDrawToolX) == drawTool; })) << "the draw tool was not taken";
}

void ProgramTest::AnswerFileRequester(const Box &req, int fieldFromBottom, const std::string &path, const char *step) {
  const int fieldX = req.Right() - 100, fieldY = req.Bottom() - fieldFromBottom;
  // White at the field shows that the requester has been drawn. A failure here is recorded but
  // does not stop the steps below.
  EXPECT_TRUE(pixels.WaitFor({fieldX, fieldY}, look::kWhite)) << "no name field";
  const Box field{req.x + 120, fieldY - 6, 200, 12};
  // Grabbed before the click and the typing, so that the later comparison has the untouched field
  // to differ from.
  const Picture before = pixels.Grab(field);
  input.Click(fieldX, fieldY);
  input.Tap(XK_End);
  // End puts the cursor behind the last character, so the backspaces clear the whole name as long
  // as it has at most 64 characters; extra ones find nothing to delete.
  for (int i = 0; i < 64; ++i) input.Tap(XK_BackSpace);
  EXPECT_TRUE(input.Type(path)) << path;
  EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(field) != before; })) << "the name field did not change";
  // Has to come before the click on Ok, which closes the requester.
  if (step) Screenshot(step);
  // Ok lies 38 pixels left of the middle: a requester at x = 100 and 400 wide is clicked at x =
  // 262.
  input.Click(req.x + req.w / 2 - 38, req.Bottom() - 23);
}

void ProgramTest::SaveNative(const std::string &path, const char *shot) {
  // File > Save As... is the File menu's sixth row; the format chooser's
  // pop-up from its window's top left and the program's own format first
  // in its list; the file requester's name field above its bottom.
  constexpr int kSaveAsRow = 5, kFormatPopUpX = 65, kFormatPopUpY = 80, kNativeRow = 0, kNameFieldFromBottom = 54;
  // Rows count from 0, so 5 is the sixth.
  ASSERT_TRUE(menus.Pick({look::kFileMenuX, look::kMenuRowY}, kSaveAsRow)) << "no File menu, or it stayed";
  const auto format = windows.WaitFor("Select File Format for Saving");
  ASSERT_TRUE(format) << "no format chooser";
  // The pop-up is clicked at a fixed offset from the window's corner, so the window has to be at
  // rest first.
  ASSERT_TRUE(pixels.WaitSettled(format->box));
  input.Click(format->box.x + kFormatPopUpX, format->box.y + kFormatPopUpY);
  const auto list = menus.WaitFor(0);
  ASSERT_TRUE(list) << "the formats are not listed";
  input.Click(list->x + 30, Menus::RowY(*list, kNativeRow));
  ASSERT_TRUE(menus.WaitClosed());
  // The window takes the size the chosen format's options need: it has
  // come to rest at it before its Ok button is looked for.
  ASSERT_TRUE(pixels.WaitSettled(format->box));
  // The box found earlier has the old size, and the Ok button is placed from the bottom edge, so
  // the geometry is read again.
  const WindowInfo chosen = windows.Now(*format);
  // The wait before this one watched the old rectangle; this one covers the area the window has
  // now.
  ASSERT_TRUE(pixels.WaitSettled(chosen.box));
  input.Click(chosen.box.x + chosen.box.w / 4, chosen.box.Bottom() - 22);
  const auto save = windows.WaitFor("Save Image");
  ASSERT_TRUE(save) << "no Save Image requester";
  AnswerFileRequester(save->box, kNameFieldFromBottom, path, shot);
  // The requester closing is the sign that Ok was taken. The saved file itself is not checked
  // here.
  ASSERT_TRUE(windows.WaitGone("Save Image")) << "the requester stayed";
}

::testing::AssertionResult ProgramTest::AcceptAgreement() {
  // A window of its own, drawn once its caption is; "I Accept" is the left
  // button of the row at its foot.
  const auto agreement = windows.WaitFor(kAgreementTitle, kStartWait);
  if (!agreement) return ::testing::AssertionFailure() << "no agreement window";
  if (!pixels.WaitFor({agreement->box.x + 4, agreement->box.y + 8}, look::kActiveCaption))
    return ::testing::AssertionFailure() << "the agreement window is not drawn";
  // For a window 400 wide this is 104 pixels from its left edge.
  input.Click(agreement->box.x + agreement->box.w / 4 + 4, agreement->box.Bottom() - 22);
  if (!windows.WaitGone(kAgreementTitle)) return ::testing::AssertionFailure() << "the agreement window stayed";
  // A closed window does not show that the answer was stored, so the marker file is polled for as
  // well.
  if (!WaitUntil([&] { return std::filesystem::exists(folder.Prefs() + "/IAgreeToTheVellichromeEULA"); }))
    return ::testing::AssertionFailure() << "the agreement was not kept";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::CloseTipOfTheDay() {
  // Its white page, then its Close button, the right one of the row at its
  // foot.
  const auto tip = windows.WaitFor(kTipTitle);
  if (!tip) return ::testing::AssertionFailure() << "no tip of the day";
  // Halfway down the window is inside the page, so white there means the content is drawn and not
  // just the frame.
  if (!pixels.WaitFor({tip->box.x + 30, tip->box.y + tip->box.h / 2}, look::kWhite))
    return ::testing::AssertionFailure() << "the tip of the day shows no page";
  input.Click(tip->box.Right() - 41, tip->box.Bottom() - 22);
  if (!windows.WaitGone(kTipTitle)) return ::testing::AssertionFailure() << "the tip of the day stayed";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramTest::StartFirstRun(const std::vector<std::string> &arguments) {
  if (!program.Start(arguments)) return ::testing::AssertionFailure() << "the program did not start";
  // The order is that of the program's own windows, the agreement before the tip. The first step
  // that fails ends the run with its own message, so the later waits are not spent.
  for (auto step : {&ProgramTest::AcceptAgreement, &ProgramTest::CloseTipOfTheDay}) {
    ::testing::AssertionResult result = (this->*step)();
    if (!result) return result;
  }
  // The agreement step has already waited out the start with kStartWait, so the ordinary limit is
  // used here.
  return WaitForMainWindow(kWait);
}

}  // namespace scenario
