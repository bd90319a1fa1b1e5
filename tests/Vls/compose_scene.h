// The test scene of the compositing tests: a background (the undo data), a
// paint layer whose colour comes from the stand-in Paint mode, and an image
// layer with an overall opacity, placed at an offset. The same scene is
// built in 8-bit and in float, and its expected composite is worked out
// here in plain double arithmetic from what each setting means.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Vls/image_testutil.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/composelines.h"
#include "Vls/lib/record/imageids.h"
#include "tests/support/standin_mode.h"

namespace composetest {

// Byte patterns of the scene, by image (x, y) or layer (lx, ly).
inline int UndoByte(int ch, int x, int y) {
  if (x >= 32 && y <= 2) return 255;  // a white corner, where a wrap would show
  switch (ch) {
    case 0:
      return (x * 37 + y * 11) % 256;
    case 1:
      return (255 - x * 5 - y * 3 + 512) % 256;
    default:
      return (x * y * 3 + 7) % 256;
  }
}
// Paint coverage: none in columns 0..7, full in 8..15, a ramp elsewhere.
inline int CoverageByte(int x, int y) {
  if (x < 8) return 0;
  if (x < 16) return 255;
  return (x * 29 + y * 71) % 256;
}
// Image layer colour, inner coverage and painted coverage (layer coordinates).
inline int LayerByte(int ch, int lx, int ly) {
  if (lx >= 29) return 255;
  return (lx * (17 + ch * 20) + ly * 45 + ch * 60) % 256;
}
inline int InnerByte(int lx, int ly) { return lx >= 29 ? 200 : (lx * 53 + ly * 19) % 256; }
inline int PaintedByte(int lx, int ly) { return lx % 3 == 0 ? 0 : (lx * 7 + ly * 31) % 256; }

constexpr int kWidth = 40, kHeight = 8;
constexpr int kLayerX = 3, kLayerY = 1, kLayerW = 35, kLayerH = 7;
constexpr UBYTE kColour[3] = {250, 10, 128};
constexpr UWORD kImageLayerOpacity = 200;

struct Scene {
  Qv_Image *image = nullptr;
  Qv_Image *paint = nullptr;
  Qv_Image *layer = nullptr;  // the image layer
  ULONG mode = 0;
  bool fl = false;
};

// The object system, the Image class and the stand-in mode for one test.
class ComposeFixture : public imgtest::ImageClassFixture {
 protected:
  void SetUp() override {
    imgtest::ImageClassFixture::SetUp();
    ASSERT_EQ(standin::RegisterPaintMode(), 1u);
    Qv__SetComposeWidePaths(TRUE);
  }
  void TearDown() override {
    for (Qv_Image *image : images_) Qv_DisposeImageObject(image);
    for (ULONG mode : modes_) Qv_DisposeObject(mode);
    standin::UnregisterPaintMode();
    imgtest::ImageClassFixture::TearDown();
  }

  // A top-level image whose undo data is the background pattern and whose
  // image data starts as a marker colour.
  Qv_Image *Background(ULONG depth, int width = kWidth, int height = kHeight) {
    Qv_Image *image = NewImage(QvImageKind_Image, width, height, depth);
    if (!image) return nullptr;
    images_.push_back(image);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          SetUndo(image, ch, x, y, UndoByte(ch, x, y));
          SetData(image, ch, x, y, 77);
        }
    return image;
  }

  // A paint layer of the image's size painted with the coverage pattern,
  // its colour from a stand-in mode.
  Qv_Image *PaintLayer(Qv_Image *image, UWORD red_opacity, ULONG mode) {
    const bool fl = image->depth == 96;
    auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(
        image, Qv_NewLayer, QvImageKind_PaintLayer, image->width, image->height, 8));
    if (!layer) return nullptr;
    for (int y = 0; y < int(image->height); ++y)
      for (int x = 0; x < int(image->width); ++x) SetSingle(layer, x, y, CoverageByte(x, y));
    Qv_ModifiedLayer(layer, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1);
    for (int ch = 0; ch < 3; ++ch) {
      layer->colour[ch] = kColour[ch];
      layer->fcolour[ch] = float(kColour[ch]) / 255.0f;
    }
    layer->opacity[QvOpacity_Red] = red_opacity;
    layer->mode = mode;
    std::strcpy(layer->mode_name, "StandinPaint");
    (void)fl;
    return layer;
  }

  // An image layer of kLayerW x kLayerH at (kLayerX, kLayerY).
  Qv_Image *ImageLayer(Qv_Image *image) {
    auto *layer = reinterpret_cast<Qv_Image *>(
        Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_ImageLayer, kLayerW, kLayerH, 24));
    if (!layer || !layer->inner_layer || !layer->current_layer) return nullptr;
    Qv_MoveImagePos(layer, &layer->pos, kLayerX, kLayerY);
    for (int ly = 0; ly < kLayerH; ++ly)
      for (int lx = 0; lx < kLayerW; ++lx) {
        for (int ch = 0; ch < 3; ++ch) SetData(layer, ch, lx, ly, LayerByte(ch, lx, ly));
        SetSingle(layer->inner_layer, lx, ly, InnerByte(lx, ly));
        SetSingle(layer->current_layer, lx, ly, PaintedByte(lx, ly));
      }
    // Painting widens the painted layer's extent; the compositor reads
    // nothing outside it.
    Qv_ModifiedLayer(layer->current_layer, 0, 0, kLayerW - 1, kLayerH - 1);
    layer->opacity[QvOpacity_Overall] = kImageLayerOpacity;
    return layer;
  }

  Scene Build(ULONG depth, UWORD red_opacity) {
    Scene s;
    s.fl = depth == 96;
    s.image = Background(depth);
    s.mode = NewMode();
    if (!s.image || !s.mode) return s;
    s.paint = PaintLayer(s.image, red_opacity, s.mode);
    s.layer = ImageLayer(s.image);
    return s;
  }

  ULONG NewMode(standin::BandHook hook = nullptr, void *user = nullptr) {
    const ULONG mode = standin::NewPaintMode(hook, user);
    if (mode) modes_.push_back(mode);
    return mode;
  }

  // Byte-valued access to either depth (float planes hold byte / 255).
  static void SetUndo(Qv_Image *im, int ch, int x, int y, int v) {
    if (im->depth == 96)
      (ch == 0 ? im->fundo_r : ch == 1 ? im->fundo_g : im->fundo_b)[y][x] = float(v) / 255.0f;
    else
      (ch == 0 ? im->undo_r : ch == 1 ? im->undo_g : im->undo_b)[y][x] = UBYTE(v);
  }
  static void SetData(Qv_Image *im, int ch, int x, int y, int v) {
    if (im->depth == 96)
      (ch == 0 ? im->fdata_r : ch == 1 ? im->fdata_g : im->fdata_b)[y][x] = float(v) / 255.0f;
    else
      (ch == 0 ? im->data_r : ch == 1 ? im->data_g : im->data_b)[y][x] = UBYTE(v);
  }
  static void SetSingle(Qv_Image *im, int x, int y, int v) {
    if (im->depth == 32)
      im->fdata_single[y][x] = float(v) / 255.0f;
    else
      im->data_single[y][x] = UBYTE(v);
  }
  // A data sample on the byte scale.
  static double Data(const Qv_Image *im, int ch, int x, int y) {
    if (im->depth == 96)
      return 255.0 * (ch == 0 ? im->fdata_r : ch == 1 ? im->fdata_g : im->fdata_b)[y][x];
    return (ch == 0 ? im->data_r : ch == 1 ? im->data_g : im->data_b)[y][x];
  }

 private:
  std::vector<Qv_Image *> images_;
  std::vector<ULONG> modes_;
};

// ---- expected values ----------------------------------------------------------

// The paint layer over o at (x, y), on the byte scale. 8-bit: a channel
// opacity k < 256 first pulls the colour towards o by k * 257 / 65536, then
// the coverage mixes by (overall * k / 255) * c / 65536; float: the
// coverage mixes once by c * (k / 256).
inline double PaintOver(double o, int ch, int x, int y, UWORD red_opacity, bool fl) {
  const double c = CoverageByte(x, y);
  const double k = ch == 0 ? red_opacity : 256;
  double t = kColour[ch];
  if (fl) return o + (t - o) * (c / 255.0) * (k / 256.0);
  if (k < 256) t = o + (t - o) * (k * 257) / 65536.0;
  const double f = std::floor(256.0 * k / 255.0);
  return o + (t - o) * f * c / 65536.0;
}

// The image layer "over" o: coverage is the union of inner and painted
// coverage, scaled by the overall opacity.
inline double ImageLayerOver(double o, int ch, int x, int y) {
  const int lx = x - kLayerX, ly = y - kLayerY;
  if (lx < 0 || ly < 0 || lx >= kLayerW || ly >= kLayerH) return o;
  const double c = InnerByte(lx, ly) / 255.0, a = PaintedByte(lx, ly) / 255.0;
  const double w = ((1.0 - a) * c + a) * (kImageLayerOpacity / 256.0);
  return o * (1.0 - w) + LayerByte(ch, lx, ly) * w;
}

inline double Expected(int ch, int x, int y, UWORD red_opacity, bool fl) {
  double o = UndoByte(ch, x, y);
  o = PaintOver(o, ch, x, y, red_opacity, fl);
  return ImageLayerOver(o, ch, x, y);
}

}  // namespace composetest
