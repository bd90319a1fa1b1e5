// Scenes the mode benchmarks share: the image side started with a list of
// mode classes, work in row bands on the worker pool, and painted layers.
#pragma once

#include <algorithm>
#include <cstdio>

#include "Qv/classes.h"
#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "host/exec/workers.h"

namespace benchscene {

// Starts the object system, the Image class and the mode classes listed,
// once per process.
inline void StartImageSide(const Qv_ClassRegistration *modes, ULONG count) {
  static bool started = false;
  if (started) return;
  Qv_Init();
  Qv_InitImageClass(Qv_GetGlobalData());
  Qv_RunClassInits(modes, count, Qv_GetGlobalData(), FALSE);
  started = true;
}

// fill(y1, y2) for the bands of 64 rows of a picture `height` rows high, on
// the worker pool.
template <class Fill>
void ForEachBand(ULONG height, Fill fill) {
  constexpr ULONG kRows = 64;
  auto band = [&](ULONG index, ULONG) {
    fill(LONG(index * kRows), LONG(std::min(height, (index + 1) * kRows)) - 1);
  };
  Qv_RunBandsWith((height + kRows - 1) / kRows, band);
}

// A layer of the picture's size painted everywhere (a third of each row
// with a ramp of partial coverage), with the i-th colour, in the mode named
// ("Paint": the built-in paint line).
inline Qv_Image *AddLayer(Qv_Image *image, const char *mode, int i) {
  const bool fl = image->depth == 96;
  const ULONG width = image->width;
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(
      image, Qv_NewLayer, QvImageKind_PaintLayer, width, image->height, fl ? 32 : 8));
  if (!layer) return nullptr;
  ForEachBand(image->height, [&](LONG y1, LONG y2) {
    for (LONG y = y1; y <= y2; ++y)
      for (ULONG x = 0; x < width; ++x) {
        const ULONG c = x < width / 3 ? (x + ULONG(y)) % 256 : 255;
        if (fl)
          layer->fdata_single[y][x] = float(c) / 255.0f;
        else
          layer->data_single[y][x] = UBYTE(c);
      }
  });
  Qv_ModifiedLayer(layer, 0, 0, LONG(width) - 1, LONG(image->height) - 1);
  layer->colour[0] = layer->pending_colour[0] = UBYTE(200 - 10 * i);
  layer->colour[1] = layer->pending_colour[1] = UBYTE(40 + 15 * i);
  layer->colour[2] = layer->pending_colour[2] = 90;
  for (int c = 0; c < 3; ++c)
    layer->fcolour[c] = layer->pending_fcolour[c] = float(layer->colour[c]) / 255.0f;
  std::snprintf(layer->mode_name, sizeof(layer->mode_name), "%s", mode);
  char class_name[160];
  std::snprintf(class_name, sizeof(class_name), "%sMode", mode);
  layer->mode = Qv_CreateObject(class_name);
  if (layer->mode) Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
  return layer;
}

// A w x h 8-bit colour picture whose undo planes hold value(c, x, y).
template <class Value>
Qv_Image *NewColourPicture(ULONG w, ULONG h, Value value) {
  auto *image = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, w, h, 24, 0)) return nullptr;
  ForEachBand(h, [&](LONG y1, LONG y2) {
    for (LONG y = y1; y <= y2; ++y)
      for (ULONG x = 0; x < w; ++x) {
        image->undo_r[y][x] = value(0, x, ULONG(y));
        image->undo_g[y][x] = value(1, x, ULONG(y));
        image->undo_b[y][x] = value(2, x, ULONG(y));
      }
  });
  return image;
}

// A mode over a whole colour picture (8-bit or float), as whole-image
// application and a layer's pass run it: from its undo planes into its data
// planes, in bands of 64 rows on the worker pool.
inline void ApplyToPicture(Qv_Image *image, ULONG mode) {
  const LONG w = LONG(image->width), h = LONG(image->height);
  Qv_ModePass pass{};
  pass.image = image, pass.layer = nullptr, pass.frame = image->frame;
  pass.x2 = w - 1, pass.y2 = h - 1;
  pass.whole_image = 1;
  IPTR words[2] = {reinterpret_cast<IPTR>(&pass), 0};
  if (!Qv_DoMethodA(mode, Qv_GetModeBandCall, words) || !pass.func) return;
  const bool fl = image->depth == 96;
  ForEachBand(ULONG(h), [&](LONG y1, LONG y2) {
    Qv_ImageLock band{};
    band.image = image, band.frame = image->frame;
    band.x1 = 0, band.x2 = w - 1, band.y1 = y1, band.y2 = y2;
    Qv_ModeBandMsg msg{};
    msg.band = &band;
    msg.pass = &pass;
    if (fl) {
      band.frows_r = image->fundo_r, band.frows_g = image->fundo_g, band.frows_b = image->fundo_b;
      msg.fout_r = image->fdata_r + y1, msg.fout_g = image->fdata_g + y1;
      msg.fout_b = image->fdata_b + y1;
    } else {
      band.rows_r = image->undo_r, band.rows_g = image->undo_g, band.rows_b = image->undo_b;
      msg.out_r = image->data_r + y1, msg.out_g = image->data_g + y1, msg.out_b = image->data_b + y1;
    }
    pass.func(pass.part, &msg);
  });
  Qv_EndModePass(&pass);
}

}  // namespace benchscene
