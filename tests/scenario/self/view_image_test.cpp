// The harness's reading of the image inside a view, on the program's own
// views: a narrow image (its window is wider than the image, which lies in
// the middle of the canvas) given on the command line, and a wide one
// dropped on the program's screen (its window fits it); each view's image
// at 100 % is the file as ImageMagick reads it, to the pixel.
#include <gtest/gtest.h>

#include <filesystem>

#include "scenario/scenario.h"

namespace {

using namespace scenario;

class HarnessViews : public ProgramTest {};

TEST_F(HarnessViews, AViewShowsTheFilesImageWhereTheHarnessReadsIt) {
  const std::string narrow = folder.Path("narrow.png"), wide = folder.Path("wide.png");
  std::filesystem::copy_file(TestData("x11program/fixture.png"), narrow);
  // A wide image whose first and last columns differ from their
  // neighbours, so that a view read a pixel off shows.
  ASSERT_TRUE(RunCommand({ImageMagick(), "-size", "301x51", "xc:#C82828", "-fill", "#1E3CC8", "-draw",
                          "rectangle 0,0 0,50", "-draw", "rectangle 150,0 300,25", "-fill", "#28A03C", "-draw",
                          "rectangle 300,26 300,50", "PNG24:" + wide}));
  ASSERT_TRUE(StartAgreed({narrow}));
  {
    Step step("the narrow image's view");
    const auto view = windows.WaitFor("narrow.png");
    ASSERT_TRUE(view);
    const Picture file = ReadImageFile(narrow);
    ASSERT_FALSE(file.Empty());
    EXPECT_GT(view->box.w - 80, 60) << "the window is not wider than the image: nothing to centre";
    EXPECT_TRUE(WaitUntil([&] { return pixels.ViewImage(*view, file.width, file.height) == file; }))
        << SamePixels(pixels.ViewImage(*view, file.width, file.height), file).message();
  }
  {
    Step step("drop the wide image");
    ASSERT_TRUE(FileDrop(server).Drop({500, 600}, {wide}));
    const auto view = windows.WaitFor("wide.png");
    ASSERT_TRUE(view);
    // Views open in the room the panel windows leave free.
    EXPECT_TRUE(windows.Visible(*view));
    const Picture file = ReadImageFile(wide);
    ASSERT_EQ(file.width, 301);
    EXPECT_TRUE(WaitUntil([&] { return pixels.ViewImage(*view, file.width, file.height) == file; }))
        << SamePixels(pixels.ViewImage(*view, file.width, file.height), file).message();
  }
}

}  // namespace
