// The line filters on a 24-megapixel picture (6000 x 4000, 8-bit RGB),
// each figure beside a reference run in the same process:
//
//  - Emboss: the emboss filter at its defaults (a 3 x 3 relief) over the
//    whole picture, beside libvips's `vips_conv` with the same 3 x 3 kernel
//    (integer precision, its operation cache off) on the same pixels, read
//    out by `vips_avg` so no output picture is made. range(0): 0 every
//    core, 1 one thread (our worker limit 1; libvips concurrency 1).
//    Counter vs_vips: our time over libvips's.
//  - PentaVisionLayer: a picture of five painted layers with a PentaVision
//    layer on top, composited on every core, beside the same five layers
//    composited without it plus the bare PentaVision filter over the
//    picture. Counter vs_parts: the layered time over the two parts (the
//    aim is 1.3 or less).
//
// Every time is the best of its repetitions, on the wall clock. Scenes are
// built once and kept.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <algorithm>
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

constexpr ULONG kWidth = 6000, kHeight = 4000;

#define BENCH_MODES(X) X(RootModeClass) X(EmbossModeClass) X(PentaVisionModeClass) X(PaintModeClass)
#define BENCH_MODE_ROW(Name) {#Name, &Qv_Init##Name, &Qv_Cleanup##Name},
const Qv_ClassRegistration kModes[] = {BENCH_MODES(BENCH_MODE_ROW)};
#undef BENCH_MODE_ROW

void StartImageSide() {
  static bool started = false;
  if (started) return;
  benchscene::StartImageSide(kModes, ULONG(std::size(kModes)));
  VIPS_INIT("bench_linefilters");
  vips_cache_set_max(0);
  started = true;
}

UBYTE Value(ULONG c, ULONG x, ULONG y) { return UBYTE((x * 37 + y * 23 + c * 61 + x * y * 7) % 251); }

Qv_Image *NewPicture() { return benchscene::NewColourPicture(kWidth, kHeight, Value); }

void ApplyOnWorkers(Qv_Image *image, ULONG mode) { benchscene::ApplyToPicture(image, mode); }

void Report(benchmark::State &state, double seconds, double reference, const char *name) {
  state.SetIterationTime(seconds);
  state.counters["ms"] = seconds * 1e3;
  state.counters["reference_ms"] = reference * 1e3;
  state.counters[name] = seconds / reference;
}

// libvips's 3 x 3 convolution of the same pixels (interleaved), summed by
// vips_avg so that every output pixel is made and none is stored.
double VipsConvolution(const std::vector<UBYTE> &rgb) {
  VipsImage *in = vips_image_new_from_memory(rgb.data(), rgb.size(), int(kWidth), int(kHeight), 3,
                                             VIPS_FORMAT_UCHAR);
  VipsImage *mask = vips_image_new_matrixv(3, 3, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  vips_image_set_double(mask, "scale", 1.0);
  vips_image_set_double(mask, "offset", 127.0);
  const double seconds = benchtiming::Best(3, [&] {
    VipsImage *out = nullptr;
    double average = 0;
    if (vips_conv(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr) == 0 &&
        vips_avg(out, &average, nullptr) == 0)
      benchmark::DoNotOptimize(average);
    if (out) g_object_unref(out);
  });
  g_object_unref(mask);
  g_object_unref(in);
  return seconds;
}

// range(0): 0 every core, 1 one thread.
void BM_Emboss(benchmark::State &state) {
  StartImageSide();
  Qv_SetWorkerLimit(0);
  static Qv_Image *image = nullptr;
  static ULONG emboss = 0;
  static std::vector<UBYTE> interleaved;
  if (!image) {
    image = NewPicture();
    emboss = Qv_CreateObject("EmbossMode");
    if (!image || !emboss) {
      state.SkipWithError("no memory for the picture");
      return;
    }
    interleaved.resize(size_t(kWidth) * kHeight * 3);
    for (ULONG y = 0; y < kHeight; ++y)
      for (ULONG x = 0; x < kWidth; ++x)
        for (ULONG c = 0; c < 3; ++c) interleaved[(size_t(y) * kWidth + x) * 3 + c] = Value(c, x, y);
  }
  const bool one = state.range(0) == 1;
  Qv_SetWorkerLimit(one ? 1 : 0);
  vips_concurrency_set(one ? 1 : 0);
  for (auto _ : state) {
    const double vips = VipsConvolution(interleaved);
    const double ours = benchtiming::Best(3, [&] { ApplyOnWorkers(image, emboss); });
    Report(state, ours, vips, "vs_vips");
  }
  Qv_SetWorkerLimit(0);
  vips_concurrency_set(0);
}

void BM_PentaVisionLayer(benchmark::State &state) {
  StartImageSide();
  Qv_SetWorkerLimit(0);
  static Qv_Image *layered = nullptr, *painted = nullptr, *bare = nullptr;
  static ULONG penta = 0;
  if (!layered) {
    layered = NewPicture(), painted = NewPicture(), bare = NewPicture();
    penta = Qv_CreateObject("PentaVisionMode");
    bool made = layered && painted && bare && penta;
    for (int i = 0; i < 5 && made; ++i)
      made = benchscene::AddLayer(layered, "Paint", i) && benchscene::AddLayer(painted, "Paint", i);
    made = made && benchscene::AddLayer(layered, "PentaVision", 5);
    if (!made) {
      state.SkipWithError("no memory for the pictures");
      return;
    }
  }
  Qv_FullProcessImage(layered);
  Qv_FullProcessImage(painted);
  for (auto _ : state) {
    const double composite = benchtiming::Best(3, [&] { Qv_FullProcessImage(painted); });
    const double filter = benchtiming::Best(3, [&] { ApplyOnWorkers(bare, penta); });
    const double both = benchtiming::Best(3, [&] { Qv_FullProcessImage(layered); });
    state.counters["composite_ms"] = composite * 1e3;
    state.counters["filter_ms"] = filter * 1e3;
    Report(state, both, composite + filter, "vs_parts");
  }
}

BENCHMARK(BM_Emboss)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PentaVisionLayer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
