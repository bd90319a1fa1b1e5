// The radial and roll blurs, each beside a reference run in the same
// process:
//
//  - RadialBlur / RollBlur: the filter at its defaults (radial: length 30,
//    quality 7, 13 samples a pixel; roll: 10 degrees at quality 100) over a
//    6000 x 4000 8-bit RGB picture (roll: 3000 x 2000, its arcs are long),
//    on every core. Counters: megapixels a second, and vs_copy, our time
//    over one memcpy of the picture's three planes (a floor no filter that
//    reads and writes every pixel gets under).
//  - RadialBlurLayer / RollBlurLayer: a picture of five painted layers with
//    the filter's layer on top, composited on every core, beside the same
//    five layers composited without it plus the bare filter over the
//    picture. Counter vs_parts: the layered time over the two parts (the
//    aim is 1.3 or less): the filter layer reads the composite below once
//    per pass, never once per row.
//
// Every time is the best of its repetitions, on the wall clock. Scenes are
// built once and kept.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "bench/scenes.h"
#include "bench/timing.h"
#include "host/exec/workers.h"
#include "modes/classes.h"

namespace {

#define BENCH_MODES(X) \
  X(RootModeClass) X(RadialBlurModeClass) X(RollBlurModeClass) X(PaintModeClass)
#define BENCH_MODE_ROW(Name) {#Name, &Qv_Init##Name, &Qv_Cleanup##Name},
const Qv_ClassRegistration kModes[] = {BENCH_MODES(BENCH_MODE_ROW)};
#undef BENCH_MODE_ROW

void StartImageSide() { benchscene::StartImageSide(kModes, ULONG(std::size(kModes))); }

UBYTE Value(ULONG c, ULONG x, ULONG y) { return UBYTE((x * 37 + y * 23 + c * 61 + x * y * 7) % 251); }

Qv_Image *NewPicture(ULONG w, ULONG h) { return benchscene::NewColourPicture(w, h, Value); }

void ApplyOnWorkers(Qv_Image *image, ULONG mode) { benchscene::ApplyToPicture(image, mode); }

// One copy of the picture's three planes, row by row on the worker pool.
void CopyPlanes(Qv_Image *image) {
  const size_t w = image->width;
  benchscene::ForEachBand(image->height, [&](LONG y1, LONG y2) {
    for (LONG y = y1; y <= y2; ++y) {
      std::memcpy(image->data_r[y], image->undo_r[y], w);
      std::memcpy(image->data_g[y], image->undo_g[y], w);
      std::memcpy(image->data_b[y], image->undo_b[y], w);
    }
  });
}

struct Scene {
  const char *mode;
  ULONG w, h;
};
const Scene kScenes[] = {{"RadialBlur", 6000, 4000}, {"RollBlur", 3000, 2000}};

ULONG NewMode(const Scene &s, Qv_Image *image) {
  char name[64];
  std::snprintf(name, sizeof(name), "%sMode", s.mode);
  const ULONG mode = Qv_CreateObject(name);
  if (mode) Qv_DoMethod(mode, Qv_SetModeImage, image);  // centred on the picture
  return mode;
}

// range(0): the scene.
void BM_Filter(benchmark::State &state) {
  StartImageSide();
  Qv_SetWorkerLimit(0);
  const Scene &s = kScenes[state.range(0)];
  static Qv_Image *pictures[2] = {};
  static ULONG modes[2] = {};
  Qv_Image *&image = pictures[state.range(0)];
  ULONG &mode = modes[state.range(0)];
  if (!image) {
    image = NewPicture(s.w, s.h);
    mode = image ? NewMode(s, image) : 0;
    if (!mode) {
      state.SkipWithError("no memory for the picture");
      return;
    }
  }
  state.SetLabel(s.mode);
  for (auto _ : state) {
    const double copy = benchtiming::Best(3, [&] { CopyPlanes(image); });
    const double ours = benchtiming::Best(3, [&] { ApplyOnWorkers(image, mode); });
    state.SetIterationTime(ours);
    state.counters["ms"] = ours * 1e3;
    state.counters["megapixels_per_s"] = double(s.w) * double(s.h) / ours / 1e6;
    state.counters["vs_copy"] = ours / copy;
  }
}

// range(0): the scene.
void BM_FilterLayer(benchmark::State &state) {
  StartImageSide();
  Qv_SetWorkerLimit(0);
  const Scene &s = kScenes[state.range(0)];
  static Qv_Image *layered[2] = {}, *painted[2] = {}, *bare[2] = {};
  static ULONG modes[2] = {};
  const auto i = state.range(0);
  if (!layered[i]) {
    layered[i] = NewPicture(s.w, s.h), painted[i] = NewPicture(s.w, s.h), bare[i] = NewPicture(s.w, s.h);
    bool made = layered[i] && painted[i] && bare[i];
    modes[i] = made ? NewMode(s, bare[i]) : 0;
    made = made && modes[i];
    for (int k = 0; k < 5 && made; ++k)
      made = benchscene::AddLayer(layered[i], "Paint", k) && benchscene::AddLayer(painted[i], "Paint", k);
    made = made && benchscene::AddLayer(layered[i], s.mode, 5);
    if (!made) {
      state.SkipWithError("no memory for the pictures");
      return;
    }
  }
  state.SetLabel(s.mode);
  Qv_FullProcessImage(layered[i]);
  Qv_FullProcessImage(painted[i]);
  for (auto _ : state) {
    const double composite = benchtiming::Best(3, [&] { Qv_FullProcessImage(painted[i]); });
    const double filter = benchtiming::Best(3, [&] { ApplyOnWorkers(bare[i], modes[i]); });
    const double both = benchtiming::Best(3, [&] { Qv_FullProcessImage(layered[i]); });
    state.SetIterationTime(both);
    state.counters["composite_ms"] = composite * 1e3;
    state.counters["filter_ms"] = filter * 1e3;
    state.counters["ms"] = both * 1e3;
    state.counters["vs_parts"] = both / (composite + filter);
  }
}

BENCHMARK(BM_Filter)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterLayer)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
