// Zoom steps and the fit of an image view: plain arithmetic, kept apart from
// the class so that the rules can be read (and tested) in one place.
#include <algorithm>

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
