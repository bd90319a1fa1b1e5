// The convolution, order and bloom filters on a 24-megapixel picture
// (6000 x 4000, 8-bit RGB) beside libvips in the same process, on every
// core and on one thread (range(0): 0 every core, 1 one thread; our worker
// limit and libvips's concurrency alike):
//
//  - Convolve5: a 5 x 5 matrix (divisor 25) beside vips_conv with the same
//    integer mask;
//  - Max5: the maximum of 5 x 5 beside vips_rank 5 5 24;
//  - Median5: the median of 5 x 5 beside vips_rank 5 5 12;
//  - Median5Float: the same of the float picture (beside 16-bit libvips);
//  - Bloom21: the bloom blur of 21 x 21 beside vips_convsep with a 21-tap
//    mask of ones (a box blur of the same size).
//
// Ours reads planar rows and writes planar rows; libvips reads the same
// pixels interleaved in memory and writes its result to memory, with its
// operation cache off. Counter vs_vips: our time over libvips's (the aims:
// bloom 1.0 or less on every core, the others 1.5). Every time is the best
// of three runs.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <vector>

#include "bench/scenes.h"
#include "bench/timing.h"
#include "modes/BloomBlurMode.h"
#include "modes/ConvolveMode.h"
#include "modes/MaxMode.h"
#include "modes/MedianMode.h"
#include "modes/classes.h"

namespace {

using namespace qv::modes;

constexpr ULONG kWidth = 6000, kHeight = 4000;

#define BENCH_MODES(X) X(RootModeClass)
#define BENCH_MODE_ROW(Name) {#Name, &Qv_Init##Name, &Qv_Cleanup##Name},
const Qv_ClassRegistration kModes[] = {BENCH_MODES(BENCH_MODE_ROW)};
#undef BENCH_MODE_ROW

UBYTE Value(ULONG c, ULONG x, ULONG y) { return UBYTE((x * 29 + y * 17 + c * 83 + ((x * y) >> 4)) % 253); }

// The picture: our planes (undo planes read, data planes written) and the
// same pixels interleaved for libvips.
struct Scene {
  Qv_Image *image = nullptr;
  std::vector<UBYTE> interleaved;
  Qv_ImageLock band{};
  Qv_ModeBandMsg msg{};
};

Scene *TheScene() {
  static Scene *scene = nullptr;
  if (scene) return scene;
  benchscene::StartImageSide(kModes, ULONG(std::size(kModes)));
  VIPS_INIT("bench_neighbourhood");
  vips_cache_set_max(0);
  scene = new Scene;
  auto *image = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, kWidth, kHeight, 24, 0)) return nullptr;
  scene->interleaved.resize(size_t(kWidth) * kHeight * 3);
  benchscene::ForEachBand(kHeight, [&](LONG y1, LONG y2) {
    for (LONG y = y1; y <= y2; ++y)
      for (ULONG x = 0; x < kWidth; ++x) {
        UBYTE *undo[3] = {image->undo_r[y], image->undo_g[y], image->undo_b[y]};
        for (ULONG c = 0; c < 3; ++c)
          undo[c][x] = scene->interleaved[(size_t(y) * kWidth + x) * 3 + c] = Value(c, x, ULONG(y));
      }
  });
  scene->image = image;
  Qv_ImageLock &b = scene->band;
  b.image = image, b.x2 = LONG(kWidth) - 1, b.y2 = LONG(kHeight) - 1;
  b.rows_r = image->undo_r, b.rows_g = image->undo_g, b.rows_b = image->undo_b;
  scene->msg.band = &scene->band;
  scene->msg.out_r = image->data_r, scene->msg.out_g = image->data_g, scene->msg.out_b = image->data_b;
  return scene;
}

// Runs libvips's pipeline ending in `out` by writing it to memory, and lets
// it go.
void WriteOut(VipsImage *out) {
  size_t size = 0;
  void *mem = out ? vips_image_write_to_memory(out, &size) : nullptr;
  benchmark::DoNotOptimize(mem);
  g_free(mem);
  if (out) g_object_unref(out);
}

// libvips's operation over the picture, written to memory.
double VipsTime(bool one, VipsImage *(*make)(VipsImage *)) {
  Scene *scene = TheScene();
  vips_concurrency_set(one ? 1 : int(Qv_WorkerCount()));
  VipsImage *in = vips_image_new_from_memory(scene->interleaved.data(), scene->interleaved.size(),
                                             int(kWidth), int(kHeight), 3, VIPS_FORMAT_UCHAR);
  const double t = benchtiming::Best(3, [&] { WriteOut(make(in)); });
  g_object_unref(in);
  return t;
}

template <class Ours>
void Compare(benchmark::State &state, Ours ours, VipsImage *(*theirs)(VipsImage *)) {
  Scene *scene = TheScene();
  if (!scene) return state.SkipWithError("no memory for the picture");
  const bool one = state.range(0) == 1;
  for (auto _ : state) {
    Qv_SetWorkerLimit(one ? 1 : 0);
    const double t = benchtiming::Best(3, [&] { ours(*scene); });
    Qv_SetWorkerLimit(0);
    const double reference = VipsTime(one, theirs);
    state.SetIterationTime(t);
    state.counters["ms"] = t * 1e3;
    state.counters["vips_ms"] = reference * 1e3;
    state.counters["vs_vips"] = t / reference;
  }
}

VipsImage *Mask(int w, int h, const int *weights, double scale) {
  VipsImage *mask = vips_image_new_matrix(w, h);
  for (int i = 0; i < w * h; ++i) *VIPS_MATRIX(mask, i % w, i / w) = weights ? weights[i] : 1;
  vips_image_set_double(mask, "scale", scale);
  return mask;
}

constexpr int kConvolve5[25] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, -7, 2, 1,
                                1, 2, 2, 2, 1, 1, 1, 1, 1, 1};  // sum 25

VipsImage *VipsConvolve5(VipsImage *in) {
  VipsImage *mask = Mask(5, 5, kConvolve5, 25), *out = nullptr;
  vips_conv(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
  g_object_unref(mask);
  return out;
}
VipsImage *VipsMax5(VipsImage *in) {
  VipsImage *out = nullptr;
  vips_rank(in, &out, 5, 5, 24, nullptr);
  return out;
}
VipsImage *VipsMedian5(VipsImage *in) {
  VipsImage *out = nullptr;
  vips_rank(in, &out, 5, 5, 12, nullptr);
  return out;
}
VipsImage *VipsBox21(VipsImage *in) {
  VipsImage *mask = Mask(21, 1, nullptr, 21), *out = nullptr;
  vips_convsep(in, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
  g_object_unref(mask);
  return out;
}

void BM_Convolve5(benchmark::State &state) {
  ConvolveMatrix m;
  m.size = 5, m.divisor = 25;
  for (int i = 0; i < 25; ++i) m.e[i / 5][i % 5] = WORD(kConvolve5[i]);
  Compare(state, [&](Scene &s) { ConvolveBand(s.msg, s.band, m); }, VipsConvolve5);
}
void BM_Max5(benchmark::State &state) {
  static int owner;
  Compare(state, [](Scene &s) { ExtremeBand(s.msg, s.band, {2, 2, true, NextPassSerial(), &owner}); },
          VipsMax5);
}
void BM_Median5(benchmark::State &state) {
  Compare(state, [](Scene &s) { MedianBand(s.msg, s.band, 2); }, VipsMedian5);
}
// The float picture of the same pixels (v / 255) and, for libvips, those
// pixels as 16-bit values (v x 257) interleaved: its rank filter takes no
// float picture as fast as integers, and the aim is set against that.
struct FloatScene {
  Qv_Image *image = nullptr;
  std::vector<unsigned short> interleaved;
  Qv_ImageLock band{};
  Qv_ModeBandMsg msg{};
};

FloatScene *TheFloatScene() {
  static FloatScene *scene = nullptr;
  if (scene) return scene;
  if (!TheScene()) return nullptr;
  auto *image = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, kWidth, kHeight, 96, 0)) return nullptr;
  scene = new FloatScene;
  scene->interleaved.resize(size_t(kWidth) * kHeight * 3);
  benchscene::ForEachBand(kHeight, [&](LONG y1, LONG y2) {
    for (LONG y = y1; y <= y2; ++y)
      for (ULONG x = 0; x < kWidth; ++x) {
        float *undo[3] = {image->fundo_r[y], image->fundo_g[y], image->fundo_b[y]};
        for (ULONG c = 0; c < 3; ++c) {
          const UBYTE v = Value(c, x, ULONG(y));
          undo[c][x] = float(v) / 255.0f;
          scene->interleaved[(size_t(y) * kWidth + x) * 3 + c] = (unsigned short)(v * 257);
        }
      }
  });
  scene->image = image;
  Qv_ImageLock &b = scene->band;
  b.image = image, b.x2 = LONG(kWidth) - 1, b.y2 = LONG(kHeight) - 1;
  b.frows_r = image->fundo_r, b.frows_g = image->fundo_g, b.frows_b = image->fundo_b;
  scene->msg.band = &scene->band;
  scene->msg.fout_r = image->fdata_r, scene->msg.fout_g = image->fdata_g;
  scene->msg.fout_b = image->fdata_b;
  return scene;
}

// Median5Float: the 5 x 5 median of the float picture beside vips_rank 5 5
// 12 of the 16-bit one. Counter vs_vips: the median of nine rounds, each
// our time over libvips's, timed one after the other (the aim: 0.5).
void BM_Median5Float(benchmark::State &state) {
  FloatScene *scene = TheFloatScene();
  if (!scene) return state.SkipWithError("no memory for the picture");
  const bool one = state.range(0) == 1;
  const int threads = one ? 1 : int(Qv_WorkerCount());
  std::vector<double> ratios;
  double ours_ms = 0;
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      Qv_SetWorkerLimit(one ? 1 : 0);
      const double t = benchtiming::Best(1, [&] { MedianBand(scene->msg, scene->band, 2); });
      Qv_SetWorkerLimit(0);
      vips_concurrency_set(threads);
      VipsImage *in = vips_image_new_from_memory(
          scene->interleaved.data(), scene->interleaved.size() * sizeof(unsigned short),
          int(kWidth), int(kHeight), 3, VIPS_FORMAT_USHORT);
      const double reference = benchtiming::Best(1, [&] { WriteOut(VipsMedian5(in)); });
      g_object_unref(in);
      ratios.push_back(t / reference);
      ours_ms = t * 1e3;
      state.SetIterationTime(t);
    }
  }
  state.counters["ms"] = ours_ms;
  state.counters["vs_vips"] = benchtiming::Median(ratios);
}

void BM_Bloom21(benchmark::State &state) {
  static int owner;
  Compare(state, [](Scene &s) {
    BloomSettings b = BloomSettingsOf(10, 10, 100);
    b.serial = NextPassSerial(), b.owner = &owner;
    BloomBand(s.msg, s.band, b);
  }, VipsBox21);
}

#define NEIGHBOURHOOD_BENCH(fn) \
  BENCHMARK(fn)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
NEIGHBOURHOOD_BENCH(BM_Convolve5);
NEIGHBOURHOOD_BENCH(BM_Max5);
NEIGHBOURHOOD_BENCH(BM_Median5);
NEIGHBOURHOOD_BENCH(BM_Median5Float);
NEIGHBOURHOOD_BENCH(BM_Bloom21);

}  // namespace
