// The blur filters on a 24-megapixel picture (6000 x 4000) beside libvips
// in the same process, each on one thread and on every core:
//
//  - Gaussian: sigma 10 (our radius 10 / 0.4248), 8-bit and float colour,
//    beside vips_gaussblur (min_ampl 0.063, about the same width of
//    kernel). Counter vs_vips: our time over libvips's.
//  - Box: a 21 x 21 window (radii 10), 8-bit colour, beside vips_convsep
//    with a 21-tap mask of ones.
//  (These two only where libvips is installed.)
//  - GaussianLayer: a Gaussian filter layer over five painted layers,
//    composited on every core and on one thread, beside one composite of the five layers
//    plus the bare filter of that picture. Counter vs_parts (the aim is
//    1.3 or less); below_ms, bare_ms the parts, fetch_ms the one read of
//    the composite below the filter layer that its pass makes.
//
// Ours reads planar rows and writes planar rows; libvips reads an
// interleaved picture in memory and writes its result to memory, with its
// operation cache off. Every time is the best of its repetitions.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Vls/lib/compose/below.h"
#include "Vls/lib/compose/compose.h"
#include "bench/filterbench.h"
#include "modes/BlurMode.h"
#include "modes/GaussianBlurMode.h"
#include "modes/classes.h"

namespace {

using namespace filterbench;

constexpr double kSigma = 10.0;
constexpr float kRadius = float(kSigma / 0.4248);

#define BENCH_MODES(X) \
  X(RootModeClass) X(MultiplyModeClass) X(ScreenModeClass) X(DarkenModeClass) X(LightenModeClass) \
  X(OverlayModeClass) X(GaussianBlurModeClass)
#define BENCH_MODE_ROW(Name) {#Name, &Qv_Init##Name, &Qv_Cleanup##Name},
const Qv_ClassRegistration kModes[] = {BENCH_MODES(BENCH_MODE_ROW)};
#undef BENCH_MODE_ROW

void StartImageSide() {
  static bool started = false;
  if (started) return;
  Qv_Init();
  Qv_InitImageClass(Qv_GetGlobalData());
  Qv_RunClassInits(kModes, ULONG(std::size(kModes)), Qv_GetGlobalData(), FALSE);
#ifdef VC_HAVE_VIPS
  VIPS_INIT("bench_filters");
  vips_cache_set_max(0);
#endif
  started = true;
}

double BareGaussian(Qv_Image *image, const qv::modes::GaussKernel &k) {  // every core
  WholeBand whole(image);
  return benchtiming::Best(3, [&] { qv::modes::GaussianBand(whole.msg, whole.rows, k); });
}

#ifdef VC_HAVE_VIPS
VipsImage *VipsGaussian(VipsImage *in) {
  VipsImage *out = nullptr;
  const bool fl = in->BandFmt == VIPS_FORMAT_FLOAT;
  vips_gaussblur(in, &out, kSigma, "min_ampl", 0.063, "precision",
                 fl ? VIPS_PRECISION_FLOAT : VIPS_PRECISION_INTEGER, nullptr);
  return out;
}

VipsImage *VipsBox(VipsImage *in) {
  VipsImage *mask = vips_image_new_matrix(21, 1);
  for (int i = 0; i < 21; ++i) *VIPS_MATRIX(mask, i, 0) = 1.0;
  vips_image_set_double(mask, "scale", 21.0);
  VipsImage *out = nullptr;
  vips_convsep(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
  g_object_unref(mask);
  return out;
}

void BM_Gaussian(benchmark::State &state, ULONG depth) {
  static qv::modes::GaussKernel kernel;
  qv::modes::BuildGaussKernel(kRadius, &kernel);
  AgainstVips(state, depth, StartImageSide, [](Qv_Image *image) {
    WholeBand whole(image);
    qv::modes::GaussianBand(whole.msg, whole.rows, kernel);
  }, VipsGaussian);
}

void BM_Box(benchmark::State &state) {
  AgainstVips(state, 24, StartImageSide, [](Qv_Image *image) {
    WholeBand whole(image);
    static int owner = 0;
    qv::modes::BoxBlurBand(whole.msg, whole.rows, {10, 10, qv::modes::NextPassSerial(), &owner});
  }, VipsBox);
}

BENCHMARK_CAPTURE(BM_Gaussian, Byte, 24)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gaussian, Float, 96)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

// Five painted layers and a Gaussian layer over them. range(0): 0 every
// core, 1 one thread.
void BM_GaussianLayer(benchmark::State &state) {
  StartImageSide();
  Qv_SetWorkerLimit(0);
  static Qv_Image *image = nullptr;
  static Qv_Image *top = nullptr;
  if (!image) {
    image = NewPicture(24);
    static const char *const kModesBelow[5] = {"Multiply", "Screen", "Darken", "Lighten", "Overlay"};
    for (int i = 0; i <= 5 && image; ++i) {
      auto *layer = reinterpret_cast<Qv_Image *>(
          Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, kWidth, kHeight, 8));
      if (!layer) return state.SkipWithError("no memory for the layers");
      ForEachRow([&](ULONG y) {
        for (ULONG x = 0; x < kWidth; ++x)
          layer->data_single[y][x] = i == 5 ? 255 : UBYTE(x < kWidth / 3 ? (x + y + i * 40) : 255);
      });
      Qv_ModifiedLayer(layer, 0, 0, kWidth - 1, kHeight - 1);
      for (int c = 0; c < 3; ++c) layer->colour[c] = layer->pending_colour[c] = UBYTE(60 + 30 * i + 20 * c);
      const char *mode = i == 5 ? "GaussianBlur" : kModesBelow[i];
      std::snprintf(layer->mode_name, sizeof(layer->mode_name), "%s", mode);
      char class_name[160];
      std::snprintf(class_name, sizeof(class_name), "%sMode", mode);
      layer->mode = Qv_CreateObject(class_name);
      Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
      if (i == 5) {
        Qv_DoMethod(layer->mode, Qv_SetGaussianBlurRadius, Qv_FloatToULONG(kRadius));
        top = layer;
      }
    }
  }
  if (!image || !top) return state.SkipWithError("no memory for the picture");
  static qv::modes::GaussKernel kernel;
  qv::modes::BuildGaussKernel(kRadius, &kernel);
  for (auto _ : state) {
    Qv_SetWorkerLimit(state.range(0) == 1 ? 1 : 0);
    top->visible = 0;
    const double below = benchtiming::Best(3, [&] { Qv_FullProcessImage(image); });
    const double bare = BareGaussian(Picture(24), kernel);
    top->visible = 1;
    const double layered = benchtiming::Best(3, [&] { Qv_FullProcessImage(image); });
    Report(state, layered, below + bare, "vs_parts");
    state.counters["below_ms"] = below * 1e3;
    state.counters["bare_ms"] = bare * 1e3;
    {
      Qv_ImageLock lock{};
      lock.image = image, lock.layer = top, lock.frame = image->frame;
      lock.x2 = LONG(kWidth) - 1, lock.y2 = LONG(kHeight) - 1;
      const double fetch = benchtiming::Best(3, [&] { Qv_GetImageDataBelowLayer(&lock); Qv_FreeImageLock(&lock); });
      Qv_CleanupImageLock(&lock);
      state.counters["fetch_ms"] = fetch * 1e3;
    }
    Qv_SetWorkerLimit(0);
  }
}

BENCHMARK(BM_GaussianLayer)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
