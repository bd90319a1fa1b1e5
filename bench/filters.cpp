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
//    composited on every core, beside one composite of the five layers
//    plus the bare filter of that picture. Counter vs_parts (the aim is
//    1.3 or less).
//
// Ours reads planar rows and writes planar rows; libvips reads an
// interleaved picture in memory and writes its result to memory, with its
// operation cache off. Every time is the best of its repetitions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "bench/rows.h"
#include "bench/timing.h"
#include "host/exec/workers.h"
#include "modes/BlurMode.h"
#include "modes/GaussianBlurMode.h"
#include "modes/classes.h"

#ifdef VC_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000;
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

UBYTE Sample(int c, ULONG x, ULONG y) { return UBYTE((c * 59 + x * 7 + y * 3 + ((x * y) >> 5)) & 255); }

// Runs fill(y) for every row of the picture on the worker pool.
template <class Fill>
void ForEachRow(Fill fill) {
  benchrows::ForEachRow(kHeight, fill);
}

// A picture whose undo planes hold the samples (read as the filter's rows)
// and whose data planes take the filter's output.
Qv_Image *NewPicture(ULONG depth) {
  auto *image = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, kWidth, kHeight, depth, 0)) return nullptr;
  ForEachRow([&](ULONG y) {
    for (ULONG x = 0; x < kWidth; ++x) {
      if (depth == 96) {
        image->fundo_r[y][x] = Sample(0, x, y) / 255.0f;
        image->fundo_g[y][x] = Sample(1, x, y) / 255.0f;
        image->fundo_b[y][x] = Sample(2, x, y) / 255.0f;
      } else {
        image->undo_r[y][x] = Sample(0, x, y), image->undo_g[y][x] = Sample(1, x, y);
        image->undo_b[y][x] = Sample(2, x, y);
      }
    }
  });
  return image;
}

Qv_Image *Picture(ULONG depth) {
  static Qv_Image *pictures[2] = {};
  Qv_Image *&p = pictures[depth == 96];
  if (!p) p = NewPicture(depth);
  return p;
}

// The whole picture as one band: rows from the undo planes, output into the
// data planes.
struct WholeBand {
  Qv_ImageLock band{}, rows{};
  Qv_ModeBandMsg msg{};
  explicit WholeBand(Qv_Image *image) {
    band.image = rows.image = image;
    band.x2 = rows.x2 = LONG(kWidth) - 1, band.y2 = rows.y2 = LONG(kHeight) - 1;
    for (Qv_ImageLock *l : {&band, &rows}) {
      l->rows_r = image->undo_r, l->rows_g = image->undo_g, l->rows_b = image->undo_b;
      l->frows_r = image->fundo_r, l->frows_g = image->fundo_g, l->frows_b = image->fundo_b;
    }
    msg.band = &band;
    msg.out_r = image->data_r, msg.out_g = image->data_g, msg.out_b = image->data_b;
    msg.fout_r = image->fdata_r, msg.fout_g = image->fdata_g, msg.fout_b = image->fdata_b;
  }
};

double BareGaussian(Qv_Image *image, const qv::modes::GaussKernel &k) {  // every core
  WholeBand whole(image);
  return benchtiming::Best(3, [&] { qv::modes::GaussianBand(whole.msg, whole.rows, k); });
}

void Report(benchmark::State &state, double seconds, double reference, const char *name) {
  state.SetIterationTime(seconds);
  state.counters["ms"] = seconds * 1e3;
  state.counters["ref_ms"] = reference * 1e3;
  state.counters[name] = seconds / reference;
}

#ifdef VC_HAVE_VIPS
// The same picture interleaved, as libvips reads it.
VipsImage *VipsPicture(bool fl) {
  static std::vector<UBYTE> bytes;
  static std::vector<float> floats;
  if (bytes.empty()) {
    bytes.resize(size_t(kWidth) * kHeight * 3);
    floats.resize(bytes.size());
    ForEachRow([&](ULONG y) {
      for (ULONG x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) {
          const size_t i = (size_t(y) * kWidth + x) * 3 + size_t(c);
          bytes[i] = Sample(c, x, y);
          floats[i] = bytes[i] / 255.0f;
        }
    });
  }
  return fl ? vips_image_new_from_memory(floats.data(), floats.size() * 4, int(kWidth),
                                         int(kHeight), 3, VIPS_FORMAT_FLOAT)
            : vips_image_new_from_memory(bytes.data(), bytes.size(), int(kWidth), int(kHeight), 3,
                                         VIPS_FORMAT_UCHAR);
}

// The best time of an operation made by make(in) and written to memory.
double VipsBest(bool fl, bool one, VipsImage *(*make)(VipsImage *)) {
  vips_concurrency_set(one ? 1 : int(Qv_WorkerCount()));
  VipsImage *in = VipsPicture(fl);
  auto run = [&] {
    VipsImage *out = make(in);
    size_t size = 0;
    void *mem = out ? vips_image_write_to_memory(out, &size) : nullptr;
    benchmark::DoNotOptimize(mem);
    g_free(mem);
    if (out) g_object_unref(out);
  };
  const double t = benchtiming::Best(3, run);
  g_object_unref(in);
  return t;
}
#endif


#ifdef VC_HAVE_VIPS
// Our filter (ours(picture)) beside libvips's operation (theirs(input)) on
// the same picture. range(0): 0 every core, 1 one thread.
template <class Ours>
void AgainstVips(benchmark::State &state, ULONG depth, Ours ours, VipsImage *(*theirs)(VipsImage *)) {
  StartImageSide();
  const bool one = state.range(0) == 1;
  Qv_Image *image = Picture(depth);
  if (!image) return state.SkipWithError("no memory for the picture");
  for (auto _ : state) {
    Qv_SetWorkerLimit(one ? 1 : 0);
    const double t = benchtiming::Best(3, [&] { ours(image); });
    Qv_SetWorkerLimit(0);
    Report(state, t, VipsBest(depth == 96, one, theirs), "vs_vips");
  }
}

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
  AgainstVips(state, depth, [](Qv_Image *image) {
    WholeBand whole(image);
    qv::modes::GaussianBand(whole.msg, whole.rows, kernel);
  }, VipsGaussian);
}

void BM_Box(benchmark::State &state) {
  AgainstVips(state, 24, [](Qv_Image *image) {
    WholeBand whole(image);
    static int owner = 0;
    qv::modes::BoxBlurBand(whole.msg, whole.rows, {10, 10, qv::modes::NextPassSerial(), &owner});
  }, VipsBox);
}

BENCHMARK_CAPTURE(BM_Gaussian, Byte, 24)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gaussian, Float, 96)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Box)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

// Five painted layers and a Gaussian layer over them, every core.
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
    top->visible = 0;
    const double below = benchtiming::Best(3, [&] { Qv_FullProcessImage(image); });
    const double bare = BareGaussian(Picture(24), kernel);
    top->visible = 1;
    const double layered = benchtiming::Best(3, [&] { Qv_FullProcessImage(image); });
    Report(state, layered, below + bare, "vs_parts");
    state.counters["below_ms"] = below * 1e3;
    state.counters["bare_ms"] = bare * 1e3;
  }
}

BENCHMARK(BM_GaussianLayer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
