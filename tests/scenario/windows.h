// The program's windows as the X server sees them: found by title, their
// place on the screen, whether they are shown, on the screen and above the
// others, and which one has the keyboard. On the test's private server
// every window is the program's (the harness maps none of its own).
//
// The program opens its screen as a window over the whole X screen and its
// windows (main window, panels, views, requesters) inside it; pop-ups
// (menus, lists, tool tips) lie on the root above it. The top-level
// windows are the screen's windows and the pop-ups, in one stacking order.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "geometry.h"
#include "wait.h"
#include "xserver.h"

namespace scenario {

using WindowId = unsigned long;

struct WindowInfo {
  WindowId id = 0;
  WindowId topLevel = 0;  // the child of the root it lies in (itself for a top-level window)
  std::string title;
  Box box;  // root coordinates
  bool viewable = false;  // mapped, and its ancestors too
  bool popUp = false;     // placed by the program over everything (menus, pop-up lists, tool tips)
};

std::ostream &operator<<(std::ostream &out, const WindowInfo &window);

class Windows {
 public:
  explicit Windows(XServer &server) : server_(server) {}

  // The shown top-level windows, from the bottom of the stacking order to
  // its top.
  std::vector<WindowInfo> TopLevels() const;
  // The topmost shown window whose title starts with `prefix` (a top-level
  // one first, then one inside another).
  std::optional<WindowInfo> Find(const std::string &prefix) const;
  // Find, waiting (bounded) until there is one.
  std::optional<WindowInfo> WaitFor(const std::string &prefix, Ms limit = kWait) const;
  // Waits (bounded) until no shown window's title starts with `prefix`.
  bool WaitGone(const std::string &prefix, Ms limit = kWait) const;
  // The window as it stands now (viewable false once it is unmapped or gone).
  WindowInfo Now(const WindowInfo &window) const;
  // The shown pop-up windows (menus, lists, tool tips), left to right.
  std::vector<WindowInfo> PopUps() const;
  bool WaitNoPopUps(Ms limit = kWait) const;
  // The shown top-level windows above `window` in the stacking order that
  // overlap it, bottom to top.
  std::vector<WindowInfo> Covering(const WindowInfo &window) const;
  // The top-level window that has the keyboard focus, when one has it.
  std::optional<WindowInfo> Focus() const;

  // Checks for EXPECT_TRUE / ASSERT_TRUE that say what is wrong:
  // shown (mapped with its ancestors), wholly on the screen, not covered
  // by another shown top-level window, and all three.
  ::testing::AssertionResult Mapped(const WindowInfo &window) const;
  ::testing::AssertionResult OnScreen(const WindowInfo &window) const;
  ::testing::AssertionResult Uncovered(const WindowInfo &window) const;
  ::testing::AssertionResult Visible(const WindowInfo &window) const;

 private:
  WindowInfo Describe(WindowId id, WindowId topLevel) const;
  // Whether a child of the root is the program's screen, holding its windows.
  bool IsScreenFrame(const WindowInfo &window) const;
  std::vector<WindowId> Children(WindowId parent) const;
  std::optional<WindowInfo> FindInside(WindowId parent, WindowId topLevel, const std::string &prefix) const;

  XServer &server_;
};

}  // namespace scenario
