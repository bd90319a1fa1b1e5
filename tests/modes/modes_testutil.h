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
#include "Vls/lib/record/image.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "modes/classes.h"
#include "modes/filterkit.h"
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
  // A filter over a whole w x h picture of the depth through a fake source
  // of its rows (checked to stay inside), in bands of single rows: values
  // plane by plane on the byte scale.
  std::vector<double> Filtered(ULONG mode, ULONG depth, int w, int h,
                               const std::function<int(int, int, int)> &p, Qv_Image *layer = nullptr);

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

// A filter mode over columns x1..x2 of every row of the picture, in bands of
// band_rows rows (backwards when reverse), all of one pass reading the
// fake's rows (the bands name the layer given): the values plane by plane (one plane for a grey picture),
// row by row, column by column.
template <class T>
std::vector<T> FilterPass(ULONG mode, Qv_Image *image, FakeRows &fake, LONG x1, LONG x2,
                          LONG band_rows, bool reverse, Qv_Image *layer = nullptr) {
  const LONG h = LONG(image->height), n = x2 - x1 + 1;
  const bool grey = image->depth == 8 || image->depth == 32;
  const int planes = grey ? 1 : 3;
  qv::modes::ScopedFilterRows scope(&fake);
  Qv_ModePass pass{};
  pass.image = image, pass.layer = layer, pass.frame = image->frame;
  pass.x1 = x1, pass.y1 = 0, pass.x2 = x2, pass.y2 = h - 1;
  IPTR words[2] = {reinterpret_cast<IPTR>(&pass), 0};
  std::vector<T> values(size_t(planes) * size_t(h) * size_t(n));
  if (Qv_DoMethodA(mode, Qv_GetModeBandCall, words) != 1 || !pass.func) {
    ADD_FAILURE() << "no band call";
    return values;
  }
  const LONG bands = (h + band_rows - 1) / band_rows;
  for (LONG i = 0; i < bands; ++i) {
    const LONG b = reverse ? bands - 1 - i : i;
    const LONG y1 = b * band_rows, y2 = std::min(h - 1, y1 + band_rows - 1);
    BandOut<T> out(x1, y1, x2, y2, T(3));
    BandMsg<T> msg(image, layer, out);
    msg.msg.pass = &pass;
    EXPECT_EQ(pass.func(pass.part, &msg.msg), 1u);
    for (int p = 0; p < planes; ++p)
      for (LONG y = y1; y <= y2; ++y)
        for (LONG x = x1; x <= x2; ++x)
          values[(size_t(p) * size_t(h) + size_t(y)) * size_t(n) + size_t(x - x1)] =
              out.At(grey ? 3 : p, x, y);
  }
  Qv_EndModePass(&pass);
  return values;
}

// A binary PPM (P6, maxval 255; comments allowed in the header) of
// tests/data/<folder> (or $VC_TEST_DATA/<folder>); empty when unreadable.
struct Ppm {
  int w = 0, h = 0;
  std::vector<UBYTE> rgb;
  int At(int c, int x, int y) const { return rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)]; }
};
Ppm ReadPpm(const std::string &folder, const std::string &name);

// A float on the byte scale.
inline double Byte(float v) { return double(v) * 255.0; }

// A byte pattern for channel c at (x, y) that varies in both directions.
inline int Pattern(int c, int x, int y) { return (c * 71 + x * 17 + y * 23 + x * y) % 256; }

// A PPM (P6, 8-bit) or PFM (PF, colour float, little endian) picture of
// tests/data/<folder>, values on the byte scale, plane by plane.
struct Pnm {
  int w = 0, h = 0;
  std::vector<double> v;  // (c * h + y) * w + x
  double At(int c, int x, int y) const { return v[size_t((c * h + y) * w + x)]; }
};
bool ReadPnm(const std::string &folder, const std::string &name, Pnm *out);

// The first member of an object tree (depth first) of the class, or 0.
ULONG FindOfClass(ULONG object, ULONG class_id);

// A composited red value, read under the image's exclusive lock: a
// recomposite on the image's thread holds the lock shared while it writes
// the rows, so a test that waits for a pixel reads it this way.
inline int CompositedRedAt(Qv_Image *image, int x, int y) {
  Qv_ImageLockGuard hold(image, QvImageLock_Exclusive);
  EXPECT_TRUE(hold);
  return image->data_r[y][x];
}

}  // namespace modetest
