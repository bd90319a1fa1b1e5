// Compositing a 24-megapixel image (6000 x 4000) with 1, 4 and 10 layers,
// 8-bit and float, reported as bytes of composited output per second beside
// memcpy of the same bytes. The counter per_layer_vs_memcpy is the ratio in
// one run: layers x the time of a memcpy of the output's bytes over the
// time of the composite (1.0: each layer moves at memcpy's rate), the
// median of rounds that each time a memcpy and then a composite. On one
// thread (second argument 1) the memcpy runs on one thread; on every
// processor (0) it is split into bands of rows on the worker pool as the
// composite is, so that both use every core and the memory they share.
// The goal: a float layer at least 0.8.
//
// Layers alternate between a paint layer in the built-in Paint mode and an
// image layer at an overall opacity of 200/256. Every layer covers the
// whole image: a third of each row without coverage, a third with a ramp of
// partial coverage and a third fully covered, so that all three kinds of
// block of the mixing lines take their share.
//
// The scene of a depth is built once and kept between the cases: Google
// Benchmark calls a case several times while it settles on an iteration
// count, and filling ten layers of 24 megapixels costs far more than
// compositing them. The 1-, 4- and 10-layer cases run in that order and the
// scene grows by adding layers on top, so each case composites exactly the
// image it names. The layers are filled on the worker pool. The 10-layer
// float scene holds about 4 GB.
#include "Vls/lib/compose/compose.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Qv/main.h"
#include "host/exec/workers.h"
#include "Vls/Image.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "bench/rows.h"
#include "bench/timing.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000;

void StartImageSide() {
  static bool started = false;
  if (started) return;
  Qv_Init();
  Qv_InitImageClass(Qv_GetGlobalData());
  started = true;
}

template <class T>
T Sample(ULONG v, bool fl) {
  if constexpr (sizeof(T) == 4) return float(v) / 255.0f;
  (void)fl;
  return T(v);
}

// Coverage of column x: none, a ramp, full.
ULONG CoverageAt(ULONG x, ULONG y) {
  const ULONG third = kWidth / 3;
  if (x < third) return 0;
  if (x < 2 * third) return (x + y) % 255;
  return 255;
}

// Runs fill(y) for every row of the picture on the worker pool.
template <class Fill>
void ForEachRow(Fill fill) {
  benchrows::ForEachRow(kHeight, fill);
}

template <class T>
void FillSingle(T **plane, ULONG shift) {
  ForEachRow([&](ULONG y) {
    for (ULONG x = 0; x < kWidth; ++x)
      plane[y][x] = Sample<T>(CoverageAt((x + shift) % kWidth, y), true);
  });
}

template <class T>
void FillColour(T **r, T **g, T **b, ULONG seed) {
  ForEachRow([&](ULONG y) {
    for (ULONG x = 0; x < kWidth; ++x) {
      r[y][x] = Sample<T>((x * 3 + seed) & 255, true);
      g[y][x] = Sample<T>((y * 5 + seed) & 255, true);
      b[y][x] = Sample<T>((x + y + seed) & 255, true);
    }
  });
}

// Seconds on this thread's processor clock for a run on one thread, else on
// the wall clock.
bool g_thread_clock = false;

double Now() { return benchtiming::NowOn(g_thread_clock); }

double Seconds(double since) { return Now() - since; }

// The fastest of a few copies of `bytes`, on this thread or in bands of
// 64 rows of the picture on the worker pool. The buffers are kept between
// cases (the copies run on pages already touched).
double BestMemcpy(size_t bytes, bool pool) {
  static std::vector<char> from, to;
  if (from.size() != bytes) {
    from.assign(bytes, 1);
    to.assign(bytes, 0);
  }
  const size_t row = bytes / kHeight;
  constexpr ULONG kRows = 64;
  auto band = [&](ULONG b, ULONG) {
    const size_t first = size_t(b) * kRows * row, count = std::min<size_t>(kRows, kHeight - b * kRows) * row;
    std::memcpy(to.data() + first, from.data() + first, count);
  };
  double best = 1e30;
  for (int i = 0; i < 2; ++i) {
    const double start = Now();
    if (pool) Qv_RunBandsWith((kHeight + kRows - 1) / kRows, band);
    else std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    best = std::min(best, Seconds(start));
  }
  return best;
}

// Adds layer i (counted from the bottom) of the scene.
bool AddLayer(Qv_Image *image, int i, bool fl) {
  const bool paint = i % 2 == 0;
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(
      image, Qv_NewLayer, paint ? QvImageKind_PaintLayer : QvImageKind_ImageLayer, kWidth,
      kHeight, paint ? 8 : 24));
  if (!layer) return false;
  if (paint) {
    std::strcpy(layer->mode_name, "Paint");
    layer->colour[0] = 200, layer->colour[1] = UBYTE(40 * i), layer->colour[2] = 90;
    layer->fcolour[0] = 0.8f, layer->fcolour[1] = 0.15f * float(i), layer->fcolour[2] = 0.35f;
    if (fl)
      FillSingle(layer->fdata_single, ULONG(i) * 97);
    else
      FillSingle(layer->data_single, ULONG(i) * 97);
    Qv_ModifiedLayer(layer, 0, 0, kWidth - 1, kHeight - 1);
    return true;
  }
  if (!layer->inner_layer) return false;
  layer->opacity[QvOpacity_Overall] = 200;
  if (fl) {
    FillColour(layer->fdata_r, layer->fdata_g, layer->fdata_b, ULONG(i));
    FillSingle(layer->inner_layer->fdata_single, ULONG(i) * 131);
  } else {
    FillColour(layer->data_r, layer->data_g, layer->data_b, ULONG(i));
    FillSingle(layer->inner_layer->data_single, ULONG(i) * 131);
  }
  return true;
}

// The scene of one depth, kept between cases and grown layer by layer.
class Scene {
 public:
  ~Scene() { Drop(); }

  // The image with exactly `layers` layers at the depth asked for, or null
  // when memory runs out.
  Qv_Image *With(int layers, bool fl) {
    if (image_ && (fl != fl_ || layers < layers_)) Drop();
    if (!image_ && !Start(fl)) return nullptr;
    for (; layers_ < layers; ++layers_)
      if (!AddLayer(image_, layers_, fl)) {
        Drop();
        return nullptr;
      }
    return image_;
  }

 private:
  bool Start(bool fl) {
    image_ = static_cast<Qv_Image *>(
        Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    if (!image_ || !Qv_AllocImage(image_, kWidth, kHeight, fl ? 96 : 24, 0)) {
      Drop();
      return false;
    }
    fl_ = fl;
    if (fl)
      FillColour(image_->fundo_r, image_->fundo_g, image_->fundo_b, 0);
    else
      FillColour(image_->undo_r, image_->undo_g, image_->undo_b, 0);
    return true;
  }
  void Drop() {
    if (image_) Qv_DisposeImageObject(image_);
    image_ = nullptr;
    layers_ = 0;
  }

  Qv_Image *image_ = nullptr;
  bool fl_ = false;
  int layers_ = 0;
};

// Left to the end of the process: the object system may be gone before
// static destructors run.
Scene &g_scene = *new Scene;

void BM_Composite(benchmark::State &state, bool fl) {
  StartImageSide();
  const int layers = int(state.range(0));
  Qv_SetWorkerLimit(0);  // the scene is filled on every processor
  Qv_Image *image = g_scene.With(layers, fl);
  if (!image) {
    state.SkipWithError("no memory for the image and its layers");
    return;
  }
  Qv_SetWorkerLimit(ULONG(state.range(1)));  // 1: one thread, 0: every processor
  g_thread_clock = state.range(1) == 1;
  Qv_FullProcessImage(image);  // first touch of the image data outside the timing
  const int64_t bytes = int64_t(kWidth) * kHeight * 3 * (fl ? 4 : 1);
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      const double copy = BestMemcpy(size_t(bytes), !g_thread_clock);
      const double start = Now();
      Qv_FullProcessImage(image);
      benchmark::ClobberMemory();
      ratios.push_back(copy * layers / Seconds(start));
    }
  }
  state.SetBytesProcessed(state.iterations() * 9 * bytes);
  state.counters["per_layer_vs_memcpy"] = benchtiming::Median(ratios);
  Qv_SetWorkerLimit(0);
}

void BM_Memcpy(benchmark::State &state, bool fl) {
  const size_t bytes = size_t(kWidth) * kHeight * 3 * (fl ? 4 : 1);
  std::vector<char> from(bytes, 1), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Memcpy, bytes, false)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// Arguments: layers, worker limit (1 one thread on its processor clock, 0
// every processor on the wall clock).
// The layer count grows from case to case, so that the scene only grows.
BENCHMARK_CAPTURE(BM_Composite, bytes, false)
    ->ArgsProduct({{1}, {1, 0}})
    ->ArgsProduct({{4}, {1, 0}})
    ->ArgsProduct({{10}, {1, 0}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, float, true)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Composite, float, true)
    ->ArgsProduct({{1}, {1, 0}})
    ->ArgsProduct({{4}, {1, 0}})
    ->ArgsProduct({{10}, {1, 0}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
