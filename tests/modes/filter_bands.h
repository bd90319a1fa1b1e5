// Running one band of a filter's band function over a picture served by
// the fake row source, and a reference picture with edge-repeating reads
// for the tests' own models of the filters.
#pragma once

#include "modes/modes_testutil.h"
#include "modes/filterplanes.h"

namespace modetest {

// Distinct values per channel, column and row (never the poison value).
inline int Varied(int c, int x, int y) {
  const int v = (c * 61 + x * 37 + y * 23 + x * y * 7) % 251;
  return v >= 70 && v <= 80 ? v + 20 : v;
}

// The picture's value at (x, y) with both held inside the image.
struct RefPicture {
  int w, h;
  std::function<int(int, int, int)> pixel;
  int At(int c, long x, long y) const {
    return pixel(c, int(std::clamp<long>(x, 0, w - 1)), int(std::clamp<long>(y, 0, h - 1)));
  }
};

// Runs `band(msg, source)` on the band x1..x2, y1..y2 of a w x h picture of
// the depth, the wider rows `rect` asked of a fake source; the output
// starts as `marker`. Fails the test when the band refuses or the fake
// was asked beyond the image.
template <class T, class RectF, class BandF>
BandOut<T> RunBand(Qv_Image *image, const std::function<int(int, int, int)> &pixel, LONG x1,
                   LONG y1, LONG x2, LONG y2, RectF rect, BandF band, T marker = T(3)) {
  const int w = int(image->width), h = int(image->height);
  const bool fl = image->depth == 32 || image->depth == 96;
  const int planes = image->depth == 8 || image->depth == 32 ? 1 : 3;
  FakeRows rows(w, h, fl, pixel, planes);
  const qv::modes::RowRect r = rect(LONG(w), LONG(h), x1, y1, x2, y2);
  Qv_ImageLock source{};
  source.x1 = r.x1, source.y1 = r.y1, source.x2 = r.x2, source.y2 = r.y2;
  EXPECT_TRUE(rows.Get(&source));
  BandOut<T> out(x1, y1, x2, y2, marker);
  BandMsg<T> msg(image, nullptr, out);
  EXPECT_TRUE(band(msg.msg, source));
  EXPECT_TRUE(rows.AllInside());
  return out;
}

// A value of either channel type on the byte scale.
template <class T>
double OnByteScale(T v) {
  if constexpr (sizeof(T) == 1)
    return double(v);
  else
    return Byte(float(v));
}

}  // namespace modetest
