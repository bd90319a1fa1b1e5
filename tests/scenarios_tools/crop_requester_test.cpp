// The crop requester as a user meets it on a private X server, every input
// by XTest: Image > Crop... shows the crop tool's fields (left, top, width
// and height), the magnifier and the unit above a view of the picture; a
// rectangle dragged in that view shows in the fields, OK crops the picture
// to it, and the picture's view shows the cropped picture.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace {

using namespace scenario;

using namespace scenario::quadrants;

// The Image menu in the menu bar, and its "Crop..." row below the menu's
// top (after six rows and two separators).
constexpr int kImageMenuX = 112;
constexpr int kCropRowFromTop = 173;
// The Image title in the menu bar.
constexpr Box kImageTitle{kImageMenuX - 20, 0, 40, 2 * look::kMenuRowY};

// The rectangle dragged: from image pixel (10, 5), 40 x 30 pixels.
constexpr int kLeft = 10, kTop = 5, kCropW = 40, kCropH = 30;

// Where the fixture's red first shows in a window's picture, row by row,
// on the screen; (-1, -1) when nowhere.
Point FirstRed(const Picture &window, const Box &at) {
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x)
      if (window.At(x, y) == kQuadrant[0]) return {at.x + x, at.y + y};
  return {-1, -1};
}
// The w x h picture whose top left is that first red; empty when none.
Picture FirstRedOn(const Picture &window, int w, int h) {
  const Point p = FirstRed(window, Box{0, 0, window.width, window.height});
  return p.x < 0 ? Picture{} : window.Crop(Box{p.x, p.y, w, h});
}

class CropRequester : public ProgramTest {
 protected:
  WindowInfo view, requester;
};

TEST_F(CropRequester, ARectangleDraggedInTheRequesterIsCroppedToOnOk) {
  {
    Step step("open the file");
    ASSERT_TRUE(StartAgreedWithCopyOf(kFixture, &view));
    ASSERT_TRUE(WaitUntil([&] { return pixels.Count(view.box, kQuadrant[0]) == 40 * 30; }));
  }
  {
    Step step("Image > Crop...");
    const Picture title = pixels.Grab(kImageTitle);
    input.Click(kImageMenuX, look::kMenuRowY);
    const auto menu = menus.WaitFor(0);
    ASSERT_TRUE(menu);
    Screenshot("1-image-menu");
    input.Click(menu->x + 40, menu->y + kCropRowFromTop);
    const auto req = windows.WaitFor("Crop");
    ASSERT_TRUE(req) << "no crop requester";
    EXPECT_TRUE(pixels.WaitSettled(req->box));
    Screenshot("2-requester");
    requester = *req;
    // The menu closed when its row was chosen: its title in the bar no
    // longer looks pressed while the requester is open.
    // The requester opens over the bar's lower rows: the rows above it tell.
    const Box shown{kImageTitle.x, kImageTitle.y, kImageTitle.w, std::min(kImageTitle.h, requester.box.y)};
    ASSERT_GE(shown.h, 8) << "the requester covers the menu bar";
    const Picture released = title.Crop(Box{0, 0, shown.w, shown.h});
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(shown) == released; })) << "the Image title still looks pressed";
  }
  {
    // The picture in the requester's view: its top-left pixel is the first
    // of the fixture's red, row by row.
    Step step("drag a rectangle in the requester");
    const Point corner = FirstRed(pixels.Grab(requester.box), requester.box);
    ASSERT_GE(corner.x, 0) << "the requester shows no picture";
    // The fields' row above the view: the width field changes with the drag.
    const Box fields{requester.box.x, requester.box.y, requester.box.w, corner.y - requester.box.y - 40};
    const Picture before = pixels.Grab(fields);
    input.Drag({corner.x + kLeft, corner.y + kTop}, {corner.x + kLeft + kCropW, corner.y + kTop + kCropH}, 8);
    EXPECT_TRUE(WaitUntil([&] { return pixels.Grab(fields) != before; })) << "the fields do not show the rectangle";
    Screenshot("3-dragged");
    // Ok, at the left of the requester's bottom.
    input.Click(requester.box.x + requester.box.w / 4, requester.box.Bottom() - 22);
    ASSERT_TRUE(windows.WaitGone("Crop")) << "the requester stayed";
  }
  {
    Step step("the cropped picture");
    const std::string title = "fixture.png - " + std::to_string(kCropW) + "x" + std::to_string(kCropH);
    const auto cropped = windows.WaitFor(title);
    ASSERT_TRUE(cropped) << "the picture was not cropped to " << kCropW << "x" << kCropH;
    // The cropped picture's top left is the first of its red, row by row.
    // The whole picture is waited for: while the view settles on its new
    // size, rows of the uncropped picture can still stand above the new one.
    Picture shown;
    const auto showsTheCrop = [&] {
      for (int y = 0; y < kCropH; y += 3)
        for (int x = 0; x < kCropW; x += 3)
          if (shown.At(x, y) != FixturePixel(kLeft + x, kTop + y)) return false;
      return shown.At(kCropW - 1, kCropH - 1) == FixturePixel(kLeft + kCropW - 1, kTop + kCropH - 1);
    };
    EXPECT_TRUE(WaitUntil([&] {
      const auto now = windows.Find("fixture.png");
      if (!now) return false;
      shown = FirstRedOn(pixels.Grab(*now), kCropW, kCropH);
      return !shown.Empty() && showsTheCrop();
    })) << "the view does not show the cropped picture";
    Screenshot("4-cropped");
    for (int y = 0; y < kCropH; y += 3)
      for (int x = 0; x < kCropW; x += 3)
        ASSERT_EQ(shown.At(x, y), FixturePixel(kLeft + x, kTop + y)) << x << "," << y;
  }
}

}  // namespace
