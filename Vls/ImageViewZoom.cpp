// Zoom steps and the fit of an image view: plain arithmetic, kept apart from
// the class so that the rules can be read (and tested) in one place.
#include <algorithm>
#include <vector>

#include "Vls/ImageView.h"

// Steps of 5 below 31 %, of 10 up to 100 % and of 50 above; every division
// truncates.
LONG Qv_ZoomStepIn(LONG z) {
  if (z < 31) return (z / 5 + 1) * 5;
  if (z < 100) return (z / 10 + 1) * 10;
  return (z / 50 + 1) * 50;
}

LONG Qv_ZoomStepOut(LONG z) {
  if (z <= 30) return std::max<LONG>((z / 5) * 5 - 5, 5);
  if (z <= 100) return (z / 10) * 10 - 10;
  return (z / 50) * 50 - 50;
}

LONG Qv_FitZoomPercent(const Qv_FitGeometry &g, LONG width, LONG height) {
  if (width <= 0 || height <= 0) return 100;
  const LONG left = g.left_margin > g.screen_width / 2 ? 0 : g.left_margin;
  const LONG top = g.top_margin > g.screen_height / 2 ? 0 : g.top_margin;
  LONG avail_w = g.screen_width - 2 * g.border_width - left - 15 - g.layout_width;
  LONG avail_h = g.screen_height - 2 * g.border_height - top - 15 - g.layout_height -
                 g.menu_height - 2 * g.caption_height;
  avail_w = std::clamp<LONG>(avail_w, 1, width);
  avail_h = std::clamp<LONG>(avail_h, 1, height);
  // Keep the image's aspect: the width whose height fits.
  LONG fit_w;
  if (width <= height) {
    fit_w = LONG(int64_t(avail_h) * width / height);
  } else {
    const LONG h_for_full_width = LONG(int64_t(height) * avail_w / width);
    fit_w = h_for_full_width < avail_h ? avail_w : LONG(int64_t(avail_h) * width / height);
  }
  fit_w = std::clamp<LONG>(fit_w, 1, avail_w);
  LONG percent = LONG(int64_t(fit_w) * 100 / width);
  if (g.round_zoom && percent >= 26) percent -= percent % 25;
  return std::max<LONG>(percent, 1);
}

namespace {

// The widest gap, left to right, between the columns the panels reaching
// below `top` take (and the screen's edges); the leftmost of equal gaps.
Qv_ViewRect WidestGapBelow(LONG screen_width, LONG screen_height, LONG top, const Qv_ViewRect *panels,
                           size_t count) {
  std::vector<std::pair<LONG, LONG>> taken;
  for (size_t i = 0; i < count; ++i) {
    const Qv_ViewRect &p = panels[i];
    if (p.w <= 0 || p.h <= 0 || p.y + p.h <= top || p.y >= screen_height) continue;
    taken.emplace_back(std::max<LONG>(p.x, 0), std::min<LONG>(p.x + p.w, screen_width));
  }
  std::sort(taken.begin(), taken.end());
  LONG best_left = 0, best_width = -1, left = 0;
  const auto consider = [&](LONG right) {
    if (right - left > best_width) best_left = left, best_width = right - left;
  };
  for (const auto &[from, to] : taken) {
    consider(from);
    left = std::max(left, to);
  }
  consider(screen_width);
  return {best_left, top, best_width, screen_height - top};
}

// The percent a window of want_w x want_h is shown at in r (shrunk to fit,
// never enlarged), rounded down to a multiple of 25 from 26 up when the
// zoom is rounded, as the fit rounds it.
LONG ShownPercent(const Qv_ViewRect &r, LONG want_w, LONG want_h, bool round_zoom) {
  const int64_t by_width = int64_t(r.w) * 100 / want_w, by_height = int64_t(r.h) * 100 / want_h;
  LONG percent = LONG(std::min<int64_t>({by_width, by_height, 100}));
  if (round_zoom && percent >= 26) percent -= percent % 25;
  return percent;
}

}  // namespace

Qv_ViewRect Qv_FreeViewArea(LONG screen_width, LONG screen_height, LONG top, const Qv_ViewRect *panels,
                            size_t count, LONG min_width, LONG min_height, LONG want_w, LONG want_h,
                            bool round_zoom) {
  top = std::clamp<LONG>(top, 0, std::max<LONG>(screen_height - 1, 0));
  const Qv_ViewRect whole{0, top, screen_width, screen_height - top};
  // The free rectangles reaching the screen's bottom: from the work area's
  // top, and from below each panel that ends in it.
  std::vector<LONG> tops{top};
  for (size_t i = 0; i < count; ++i) {
    const LONG bottom = panels[i].y + panels[i].h;
    if (panels[i].w > 0 && panels[i].h > 0 && bottom > top && bottom < screen_height) tops.push_back(bottom);
  }
  std::sort(tops.begin() + 1, tops.end());
  bool found = false;
  Qv_ViewRect best{};
  for (LONG t : tops) {
    const Qv_ViewRect gap = WidestGapBelow(screen_width, screen_height, t, panels, count);
    if (gap.w < min_width || gap.h < min_height) continue;
    if (!found) best = gap, found = true;
    else if (want_w > 0 && want_h > 0 &&
             ShownPercent(gap, want_w, want_h, round_zoom) > ShownPercent(best, want_w, want_h, round_zoom))
      best = gap;
    if (want_w <= 0 || want_h <= 0) break;
  }
  return found ? best : whole;
}

void Qv_PlaceViewWindow(const Qv_ViewRect &area, const Qv_ViewRect *last, LONG step, LONG min_width,
                        LONG min_height, LONG *x, LONG *y) {
  *x = area.x;
  *y = area.y;
  if (!last) return;
  const LONG next_x = last->x + step, next_y = last->y + step;
  const bool inside = next_x >= area.x && next_y >= area.y;
  const bool room = next_x + min_width <= area.x + area.w && next_y + min_height <= area.y + area.h;
  if (inside && room) *x = next_x, *y = next_y;
}
