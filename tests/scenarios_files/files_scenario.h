// What the file scenarios share: the fixture picture (tests/scenario/
// quadrants.h) as a picture of its own, and the program started on a copy
// of it.
#pragma once

#include "scenario/quadrants.h"
#include "scenario/scenario.h"

namespace files_scenario {

// The fixture's pixels, worked out from its four colours.
inline scenario::Picture FixturePicture() {
  using namespace scenario::quadrants;
  scenario::Picture picture;
  picture.width = kW, picture.height = kH;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) picture.rgb.push_back(FixturePixel(x, y));
  return picture;
}

class FilesScenario : public scenario::ProgramTest {
 protected:
  // Started with a copy of the fixture in the user's folder, its view
  // showing it whole.
  void OpenFixture(scenario::WindowInfo *view) {
    using namespace scenario::quadrants;
    scenario::Step step("open the file");
    ASSERT_TRUE(StartAgreedWithCopyOf(kFixture, view));
    ASSERT_TRUE(scenario::WaitUntil([&] { return pixels.Count(view->box, kQuadrant[0]) == kW / 2 * (kH / 2); }));
  }
};

}  // namespace files_scenario
