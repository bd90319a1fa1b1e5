// The program's menus (the menu bar's, the toolbar's pop-up menus and their
// lists): the ones shown, each once it is drawn, a row picked by its number.
#pragma once

#include <optional>
#include <vector>

#include "geometry.h"
#include "input.h"
#include "pixels.h"
#include "wait.h"
#include "windows.h"

namespace scenario {

class Menus {
 public:
  Menus(const Windows &windows, const Pixels &pixels, const Input &input)
      : windows_(windows), pixels_(pixels), input_(input) {}

  // The menus shown, left to right: nameless pop-ups taller than a tool tip.
  std::vector<WindowInfo> Shown() const;
  // The `level`th menu shown (0 the first, 1 a list opened from it), once
  // it is drawn (mostly the menus' face).
  std::optional<Box> WaitFor(size_t level, Ms limit = kWait) const;
  bool WaitClosed(Ms limit = kWait) const;
  // The centre line of a menu's row (0 the first).
  static int RowY(const Box &menu, int row);
  // Opens the menu whose title or button is at `title`, clicks its row and
  // waits until every menu has closed.
  bool Pick(Point title, int row) const;
  // Closes the menus with Escape, or with a click on the title that opened
  // them where Escape does not.
  bool Close(Point title) const;

 private:
  const Windows &windows_;
  const Pixels &pixels_;
  const Input &input_;
};

}  // namespace scenario
