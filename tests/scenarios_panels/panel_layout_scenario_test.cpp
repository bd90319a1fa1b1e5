// Panel windows and the saved panel layout, worked as a user works them: a
// panel dragged out by its title low on the screen opens in a window that
// lies wholly on the screen; a layout file that is cut short or holds no
// usable panel window gives the layout of a first run at the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scenario/scenario.h"

namespace {

using namespace scenario;

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PanelLayout : public ProgramTest {
 protected:
  std::string LayoutFile() const { return folder.Prefs() + "/PluginContainerSnapShot.QvStr"; }

  // A shown window titled `title` that is none of `before`, once there is one.
  std::optional<WindowInfo> WaitForNew(const std::string &title, const std::vector<WindowInfo> &before) const {
    std::optional<WindowInfo> found;
    WaitUntil([&] {
      for (const WindowInfo &w : windows.TopLevels()) {
        const bool old = std::any_of(before.begin(), before.end(), [&](const WindowInfo &b) { return b.id == w.id; });
        if (!old && w.viewable && w.title == title) found = w;
      }
      return found.has_value();
    });
    return found;
  }
};

// The Coordinates panel, the last of the shipped Inspection window, dragged
// by its title and let go near the screen's bottom edge, left of every
// panel window: its own window opens there, wholly on the screen.
TEST_F(PanelLayout, APanelDraggedOutLowOnTheScreenOpensOnTheScreen) {
  ASSERT_TRUE(StartAgreed());
  const auto inspection = windows.WaitFor("Inspection");
  ASSERT_TRUE(inspection);
  ASSERT_TRUE(pixels.WaitSettled(inspection->box));
  const Box screen = server.Screen();
  const std::vector<WindowInfo> before = windows.TopLevels();
  Step step("drag the Coordinates panel's title to the screen's bottom edge");
  const Point title{inspection->box.x + inspection->box.w / 2 + 10, inspection->box.Bottom() - 42};
  input.Drag(title, Point{200, screen.h - 8}, 24);
  const auto own = WaitForNew("Coordinates", before);
  ASSERT_TRUE(own) << "the panel got no window of its own";
  ASSERT_TRUE(pixels.WaitSettled(windows.Now(*own).box));
  const Box box = windows.Now(*own).box;
  Screenshot("dropped-low");
  EXPECT_TRUE(screen.Contains(box)) << box << " is not wholly on " << screen;
  EXPECT_TRUE(program.Running());
}

// Each damaged layout file gives the first-run layout (its Channels window
// among others) and the program runs on; the file written at the end is a
// whole layout again.
TEST_F(PanelLayout, ADamagedLayoutFileGivesTheFirstRunLayout) {
  const std::string shipped = ReadAll(TestData("../../data/Prefs/PluginContainerSnapShot.QvStr"));
  ASSERT_GT(shipped.size(), 1000u);
  const struct {
    const char *what;
    std::string text;
  } damaged[] = {
      {"cut short", shipped.substr(0, shipped.size() / 2)},
      {"empty", ""},
      {"no panel window", "Group\n{\n}\n"},
      {"a window without its container",
       "Group\n{\n\tPluginContainerWindow\n\t{\n\t\tQv_SetPanelWindowX,\t\t\t300,\n\t}\n}\n"},
  };
  folder.AgreeInAdvance();
  for (const auto &layout : damaged) {
    Step step(std::string("a layout file ") + layout.what);
    std::ofstream(LayoutFile(), std::ios::binary | std::ios::trunc) << layout.text;
    ASSERT_TRUE(StartAgreed());
    const auto channels = windows.WaitFor("Channels");
    EXPECT_TRUE(channels) << "no first-run panel windows";
    if (channels) EXPECT_TRUE(pixels.WaitSettled(channels->box));
    Screenshot(layout.what);
    ASSERT_TRUE(ExitedWith(program.Stop(), 0));
    const std::string written = ReadAll(LayoutFile());
    EXPECT_NE(written.find("ChannelsPlugin"), std::string::npos) << written.substr(0, 200);
  }
}

// The Channels panel, the first page of its shipped window, dragged out
// into a window of its own; after a restart the window it left opens on a
// page that shows a panel (its emptied first page stays behind it), and the
// Channels window is back.
TEST_F(PanelLayout, AWindowWhosePanelWasDraggedOutOpensOnAPanelAfterARestart) {
  ASSERT_TRUE(StartAgreed());
  const auto channels = windows.WaitFor("Channels");
  ASSERT_TRUE(channels);
  ASSERT_TRUE(pixels.WaitSettled(channels->box));
  {
    Step step("drag the Channels panel out");
    const std::vector<WindowInfo> before = windows.TopLevels();
    input.Drag(Point{channels->box.x + channels->box.w / 2 + 20, channels->box.y + 33}, Point{150, 450}, 24);
    const auto own = WaitForNew("Channels", before);
    ASSERT_TRUE(own) << "the panel got no window of its own";
    ASSERT_TRUE(WaitUntil([&] { return windows.Now(*channels).title == "Media"; })) << windows.Now(*channels);
    Screenshot("dragged-out");
  }
  ASSERT_TRUE(ExitedWith(program.Stop(), 0));
  Step step("the restart");
  ASSERT_TRUE(StartAgreed());
  const auto left = windows.WaitFor("Media");
  ASSERT_TRUE(left) << "the window the panel left is not back";
  EXPECT_TRUE(windows.WaitFor("Channels")) << "the panel's own window is not back";
  EXPECT_TRUE(WaitUntil([&] { return pixels.Count(windows.Now(*left).box, look::kPanelHeader) >= 100; }))
      << "the window shows no panel";
  Screenshot("restarted");
}

// The Channels panel dragged out into a window of its own, then the
// Inspection panel dragged by its title into that window: the window grows
// at once to show the docked panel below the Channels one, and stays on the
// screen.
TEST_F(PanelLayout, AWindowAPanelIsDroppedIntoGrowsToShowIt) {
  ASSERT_TRUE(StartAgreed());
  const auto channels = windows.WaitFor("Channels");
  const auto inspection = windows.WaitFor("Inspection");
  ASSERT_TRUE(channels && inspection);
  ASSERT_TRUE(pixels.WaitSettled(channels->box));
  ASSERT_TRUE(pixels.WaitSettled(inspection->box));
  std::optional<WindowInfo> own;
  {
    Step step("drag the Channels panel out");
    const std::vector<WindowInfo> before = windows.TopLevels();
    input.Drag(Point{channels->box.x + channels->box.w / 2 + 20, channels->box.y + 33}, Point{250, 300}, 24);
    own = WaitForNew("Channels", before);
    ASSERT_TRUE(own) << "the panel got no window of its own";
    ASSERT_TRUE(pixels.WaitSettled(windows.Now(*own).box));
    own = windows.Now(*own);
  }
  Step step("drag the Inspection panel into the Channels window");
  const Point title{inspection->box.x + inspection->box.w / 2 + 12, inspection->box.y + 32};
  input.Drag(title, Point{own->box.x + own->box.w / 2, own->box.Bottom() - 30}, 24);
  // The Inspection panel alone is over 200 pixels high.
  ASSERT_TRUE(WaitUntil([&] { return windows.Now(*own).box.h >= own->box.h + 150; }))
      << windows.Now(*own) << " did not grow from " << own->box;
  const WindowInfo grown = windows.Now(*own);
  ASSERT_TRUE(pixels.WaitSettled(grown.box));
  Screenshot("docked");
  EXPECT_TRUE(windows.OnScreen(grown));
  EXPECT_TRUE(program.Running());
}

}  // namespace
