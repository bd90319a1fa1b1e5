// Running one band of a filter's band function over a picture served by
// the fake row source, and a reference picture with edge-repeating reads
// for the tests' own models of the filters.
#pragma once

#include "modes/modes_testutil.h"
#include "modes/filterkit.h"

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

// Runs `band(msg, rows)` on the band x1..x2, y1..y2 of the picture (its
// depth and size), the band's pass reading its rows enlarged by `reach`
// from a fake source of `pixel`; the output starts as `marker`. Fails the
// test unless the band is done and every rectangle asked lay in the image.
template <class T, class BandF>
BandOut<T> RunBand(Qv_Image *image, const std::function<int(int, int, int)> &pixel, LONG x1,
                   LONG y1, LONG x2, LONG y2, const qv::modes::Reach &reach, BandF band,
                   T marker = T(3)) {
  const bool fl = image->depth == 32 || image->depth == 96;
  const int planes = image->depth == 8 || image->depth == 32 ? 1 : 3;
  FakeRows rows(int(image->width), int(image->height), fl, pixel, planes);
  qv::modes::ScopedFilterRows scope(&rows);
  Qv_ModePass pass{};
  pass.image = image, pass.frame = image->frame;
  pass.x1 = x1, pass.y1 = y1, pass.x2 = x2, pass.y2 = y2;
  EXPECT_TRUE(qv::modes::FetchFilterRows(pass, reach));
  BandOut<T> out(x1, y1, x2, y2, marker);
  BandMsg<T> msg(image, nullptr, out);
  EXPECT_EQ(band(msg.msg, pass.rows), qv::modes::BandResult::Done);
  EXPECT_TRUE(rows.AllInside());
  Qv_EndModePass(&pass);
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
