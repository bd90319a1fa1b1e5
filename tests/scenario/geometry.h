// A rectangle in root-window coordinates (or relative to a window where a
// call says so), and a point.
#pragma once

#include <algorithm>
#include <ostream>

namespace scenario {

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point &) const = default;
};

struct Box {
  int x = 0, y = 0, w = 0, h = 0;

  int Right() const { return x + w; }  // one past the last column
  int Bottom() const { return y + h; }  // one past the last row
  Point Centre() const { return {x + w / 2, y + h / 2}; }
  bool Empty() const { return w <= 0 || h <= 0; }
  bool Contains(Point p) const { return p.x >= x && p.y >= y && p.x < Right() && p.y < Bottom(); }
  bool Contains(const Box &b) const { return b.x >= x && b.y >= y && b.Right() <= Right() && b.Bottom() <= Bottom(); }
  bool Overlaps(const Box &b) const { return !Empty() && !b.Empty() && b.x < Right() && x < b.Right() && b.y < Bottom() && y < b.Bottom(); }
  // A rectangle at (dx, dy) inside this one, of the size given.
  Box Inside(int dx, int dy, int width, int height) const { return {x + dx, y + dy, width, height}; }
  bool operator==(const Box &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Box &b) {
  return out << b.w << "x" << b.h << "+" << b.x << "+" << b.y;
}
inline std::ostream &operator<<(std::ostream &out, Point p) { return out << "(" << p.x << "," << p.y << ")"; }

}  // namespace scenario
