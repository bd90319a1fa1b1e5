// The mode classes' tests: the object system, the Image class and every
// mode class registered; a picture of known pixels; a band driven through a
// mode by hand; and a fake source of wider rows that records and checks
// what a mode asks for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Vls/image_testutil.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "modes/classes.h"
#include "modes/modekit.h"

namespace modetest {

// Every mode class, registered for one test.
class ModeFixture : public imgtest::ImageClassFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A top-level image of the depth (24 or 96, or 8 grey) whose undo planes
  // hold pixel(c, x, y) on the byte scale (float planes: byte / 255).
  Qv_Image *Picture(ULONG depth, int w, int h, const std::function<int(int, int, int)> &pixel);
  // A paint layer of the image's size with coverage(x, y) on the byte scale.
  Qv_Image *PaintLayer(Qv_Image *image, const std::function<int(int, int)> &coverage,
                       const UBYTE colour[3]);
  ULONG Mode(const char *class_name);

  std::vector<Qv_Image *> images_;
  std::vector<ULONG> modes_;
};

// One band's output rows, filled with a marker before the mode runs.
template <class T>
struct BandOut {
  LONG x1, y1, x2, y2;
  std::vector<std::vector<T>> rows[4];  // r, g, b, single
  std::vector<T *> ptrs[4];
  BandOut(LONG x1_, LONG y1_, LONG x2_, LONG y2_, T marker)
      : x1(x1_), y1(y1_), x2(x2_), y2(y2_) {
    for (int c = 0; c < 4; ++c) {
      rows[c].assign(size_t(y2 - y1 + 1), std::vector<T>(size_t(x2 - x1 + 1), marker));
      for (auto &r : rows[c]) ptrs[c].push_back(r.data());
    }
  }
  T At(int c, LONG x, LONG y) const { return rows[c][size_t(y - y1)][size_t(x - x1)]; }
};

// A message for the band x1..x2, y1..y2 of the image: input rows the undo
// planes (a whole-image pass reads them too), output rows `out`.
template <class T>
struct BandMsg {
  Qv_ImageLock band{}, below{};
  Qv_ModeBandMsg msg{};
  BandMsg(Qv_Image *image, Qv_Image *layer, BandOut<T> &out) {
    band.image = below.image = image;
    band.layer = below.layer = layer;
    band.frame = below.frame = image->frame;
    band.x1 = out.x1, band.y1 = out.y1, band.x2 = out.x2, band.y2 = out.y2;
    const Qv_PlaneSet<T> undo = Qv_UndoPlanes<T>(*image);
    if constexpr (sizeof(T) == 1) {
      band.rows_r = undo.r, band.rows_g = undo.g, band.rows_b = undo.b, band.rows_single = undo.single;
      msg.out_r = out.ptrs[0].data(), msg.out_g = out.ptrs[1].data(), msg.out_b = out.ptrs[2].data();
      msg.out_single = out.ptrs[3].data();
    } else {
      band.frows_r = undo.r, band.frows_g = undo.g, band.frows_b = undo.b;
      band.frows_single = undo.single;
      msg.fout_r = out.ptrs[0].data(), msg.fout_g = out.ptrs[1].data();
      msg.fout_b = out.ptrs[2].data(), msg.fout_single = out.ptrs[3].data();
    }
    msg.band = &band;
    msg.below = &below;
  }
  ~BandMsg() {
    Qv_CleanupImageLock(&band);
    Qv_CleanupImageLock(&below);
  }
  // Through the object dispatch, as a caller without a pass sends it.
  void Run(ULONG mode) { Qv_DoMethodA(mode, Qv_ProcessModeBand, Qv_ModeBandWords(&msg)); }
};

// Wider rows served from a picture, as the image core serves them (rows
// beyond the image repeat its edge rows), except that every pixel outside
// the rectangle asked for reads as the poison value, and every rectangle is
// recorded and checked to lie inside the image.
class FakeRows : public qv::modes::RowSource {
 public:
  static constexpr int kPoison = 77;
  FakeRows(int width, int height, bool fl, std::function<int(int, int, int)> pixel, int planes = 3)
      : w_(width), h_(height), fl_(fl), planes_(planes), pixel_(std::move(pixel)) {}

  bool Get(Qv_ImageLock *lock) override;
  void Free(Qv_ImageLock *) override {}

  struct Rect {
    LONG x1, y1, x2, y2;
  };
  const std::vector<Rect> &asked() const { return asked_; }
  // Whether every rectangle asked for lay inside the image.
  bool AllInside() const;

 private:
  template <class T>
  void Serve(Qv_ImageLock *lock);

  int w_, h_;
  bool fl_;
  int planes_;  // 3 colour planes, or 1 single plane
  std::function<int(int, int, int)> pixel_;
  std::vector<Rect> asked_;
  std::vector<std::vector<UBYTE>> bytes_;
  std::vector<std::vector<float>> floats_;
  std::vector<UBYTE *> brows_[4];
  std::vector<float *> frows_[4];
};

// A float on the byte scale.
inline double Byte(float v) { return double(v) * 255.0; }

}  // namespace modetest
