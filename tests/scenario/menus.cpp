/*
 * Tells open menus from other windows by their shape and colour, and works them with clicks and
 * Escape. Shown filters the pop-ups, WaitFor polls it until a menu is painted, and Pick and Close
 * finish by waiting until it is empty.
 */
#include "menus.h"

#include <X11/keysym.h>

#include <algorithm>

#include "look.h"

namespace scenario {

std::vector<WindowInfo> Menus::Shown() const {
  std::vector<WindowInfo> menus = windows_.PopUps();
  std::erase_if(menus, [](const WindowInfo &w) { return w.box.h <= 2 * look::kMenuRow || !w.title.empty(); });
  return menus;
}

std::optional<Box> Menus::WaitFor(size_t level, Ms limit) const {
  Box menu;
  const bool drawn = WaitUntil(
      [&] {
        const std::vector<WindowInfo> menus = Shown();
        if (menus.size() <= level) return false;
        menu = menus[level].box;
        // More than half must have the face colour: a 100 x 60 menu needs over 3000 such pixels.
        return pixels_.Count(menu, look::kMenuFace) > menu.w * menu.h / 2;
      },
      limit);
  return drawn ? std::optional<Box>(menu) : std::nullopt;
}

bool Menus::WaitClosed(Ms limit) const {
  return WaitUntil([&] { return Shown().empty(); }, limit);
}

// Row 2 of a menu at y 19 is at 19 + 12 + 42 = 73.
int Menus::RowY(const Box &menu, int row) { return menu.y + look::kMenuFirstRow + look::kMenuRow * row; }

bool Menus::Pick(Point title, int row) const {
  input_.Click(title);
  const auto menu = WaitFor(0);
  if (!menu) return false;
  input_.Click(menu->x + 40, RowY(*menu, row));
  return WaitClosed();
}

bool Menus::Close(Point title) const {
  input_.Tap(XK_Escape);
  if (!WaitClosed(Ms(2000))) input_.Click(title);
  return WaitClosed();
}

}  // namespace scenario
