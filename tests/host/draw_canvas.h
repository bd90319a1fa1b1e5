// A rast port on a frame buffer of its own, for pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "host/graphics/rastport.h"

class Canvas {
 public:
  Canvas(ULONG width, ULONG height, ULONG background = 0x00FFFFFF) : bm_(Qv_AllocFrameBuffer(width, height)) {
    InitRastPort(&rp_);
    rp_.BitMap = bm_;
    Clear(background);
  }
  ~Canvas() { FreeBitMap(bm_); }
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;

  RastPort *rp() { return &rp_; }
  BitMap *bm() { return bm_; }
  LONG width() const { return static_cast<LONG>(bm_->Width); }
  LONG height() const { return bm_->Rows; }

  // Fills every pixel with a 0x00RRGGBB value, without damage.
  void Clear(ULONG pixel) {
    for (LONG y = 0; y < height(); ++y)
      for (LONG x = 0; x < width(); ++x) Qv_FrameBufferRow(bm_, y)[x] = pixel;
    rp_.Damaged = 0;
  }
  ULONG At(LONG x, LONG y) const { return Qv_FrameBufferRow(bm_, y)[x]; }

  // Number of pixels for which `test` holds.
  int Count(const std::function<bool(LONG, LONG, ULONG)> &test) const {
    int count = 0;
    for (LONG y = 0; y < height(); ++y)
      for (LONG x = 0; x < width(); ++x) count += test(x, y, At(x, y)) ? 1 : 0;
    return count;
  }
  int CountNot(ULONG pixel) const {
    return Count([pixel](LONG, LONG, ULONG p) { return p != pixel; });
  }

 private:
  BitMap *bm_;
  RastPort rp_;
};

// Frame-buffer pixel of a 0x00BBGGRR colour, computed by hand.
constexpr ULONG Rgb(ULONG r, ULONG g, ULONG b) { return r << 16 | g << 8 | b; }
// The background the drawing tests fill their canvases with.
inline constexpr ULONG kWhite = Rgb(255, 255, 255);
