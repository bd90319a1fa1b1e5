// The view redraw and the HDR merge as ratios in one run:
//
//  - view_vs_memcpy: the fastest redraw of a 1920 x 1080 view (every output
//    row through Qv_MakeImageDisplayRect, on the worker pool) over the
//    fastest single-thread memcpy of the view's bytes (1920 x 1080 x 3), at
//    100 % and at 25 % (the image four times the view's size each way, its
//    half-size copy made as a view keeps it). The view reads only the
//    composite, so the image's layer count does not enter.
//  - words_vs_memcpy: the same rows made as frame-buffer words
//    (Qv_MakeImageDisplayPixels), as a redraw writes them into the window,
//    over the same memcpy; at 25 % a float view copies its quarter-size
//    copy's words, made by the first redraw.
//  - exposed_vs_memcpy: the same after each change of the exposure, which
//    makes those words again.
//  Each runs on one thread (second argument 1, timed on the thread's
//  processor clock) and on every processor (0, on the wall clock).
//  - float_vs_8bit: merging two further 6-megapixel exposures into the
//    float reference, float exposures over 8-bit ones, and each beside
//    memcpy of the reference's bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/timing.h"
#include "host/exec/workers.h"
#include "Vls/lib/convert/hdr.h"
#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"

namespace {

constexpr ULONG kViewW = 1920, kViewH = 1080;

// Seconds on this thread's processor clock for a run on one thread, else on
// the wall clock.
bool g_thread_clock = false;

double Now() { return benchtiming::NowOn(g_thread_clock); }

template <class Fn>
double Best(int reps, Fn fn) { return benchtiming::BestOn(Now, reps, fn); }

double BestMemcpy(size_t bytes) {
  std::vector<char> from(bytes, 1), to(bytes, 0);
  return Best(10, [&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  });
}

// A record around planes made here (no object, no thread).
struct Record {
  Qv_Image *image = new Qv_Image{};
  Record(ULONG depth, ULONG w, ULONG h) {
    image->width = w, image->height = h, image->depth = depth;
    image->inv_gamma = 1.0f / 2.2f;
    image->exposure = 1.25f;
    const bool fl = depth == 96;
    void **slots[3] = {fl ? reinterpret_cast<void **>(&image->fdata_r)
                          : reinterpret_cast<void **>(&image->data_r),
                       fl ? reinterpret_cast<void **>(&image->fdata_g)
                          : reinterpret_cast<void **>(&image->data_g),
                       fl ? reinterpret_cast<void **>(&image->fdata_b)
                          : reinterpret_cast<void **>(&image->data_b)};
    ULONG seed = 12345u + depth;
    for (void **slot : slots) {
      *slot = Qv_AllocImageData(w, h, fl ? 32 : 8);
      for (ULONG y = 0; y < h; ++y)
        for (ULONG x = 0; x < w; ++x) {
          seed = seed * 1103515245u + 12345u;
          if (fl)
            static_cast<float **>(*slot)[y][x] = float((seed >> 8) & 0xFFFF) / 50000.0f;
          else
            static_cast<UBYTE **>(*slot)[y][x] = UBYTE(seed >> 24);
        }
    }
  }
  ~Record() {
    for (void *p : {(void *)image->data_r, (void *)image->data_g, (void *)image->data_b,
                    (void *)image->fdata_r, (void *)image->fdata_g, (void *)image->fdata_b})
      Qv_FreeImageData(p);
    std::free(image->depth_lut);
    delete image;
  }
};

void ViewRedraw(benchmark::State &state, ULONG depth) {
  const ULONG zoom = ULONG(state.range(0));
  Qv_SetWorkerLimit(ULONG(state.range(1)));  // 0: every processor
  g_thread_clock = state.range(1) == 1;
  const ULONG w = kViewW * 100 / zoom, h = kViewH * 100 / zoom;
  Record rec(depth, w, h);
  Qv_ReducedPlanes reduced;
  if (zoom <= 50) Qv_InitReducedPlanes(&reduced, rec.image);
  std::vector<UBYTE> out(size_t(3) * kViewW * kViewH);
  auto redraw = [&] {
    Qv_MakeImageDisplayRect(rec.image, zoom <= 50 ? &reduced : nullptr, out.data(), 3 * kViewW,
                            0, kViewW - 1, 0, kViewH - 1, kViewW, kViewH, FALSE);
    benchmark::DoNotOptimize(out.data());
  };
  // What a view's redraw does: the same rows as frame-buffer words.
  std::vector<UBYTE> words(size_t(4) * kViewW * kViewH);
  auto redraw_words = [&] {
    Qv_MakeImageDisplayPixels(rec.image, zoom <= 50 ? &reduced : nullptr, words.data(), 4 * kViewW, 0,
                              kViewW - 1, 0, kViewH - 1, kViewW, kViewH, FALSE, nullptr);
    benchmark::DoNotOptimize(words.data());
  };
  // The same after the exposure changed: a zoomed-out float view makes its
  // copy's words again.
  auto redraw_exposed = [&] {
    rec.image->exposure = rec.image->exposure == 1.25f ? 1.5f : 1.25f;
    redraw_words();
  };
  const double copy = BestMemcpy(out.size());
  double best = 1e30, best_words = 1e30, best_exposed = 1e30;
  for (auto _ : state) {
    best = std::min(best, Best(1, redraw));
    best_words = std::min(best_words, Best(1, redraw_words));
    best_exposed = std::min(best_exposed, Best(1, redraw_exposed));
  }
  state.counters["view_vs_memcpy"] = best / copy;
  state.counters["words_vs_memcpy"] = best_words / copy;
  state.counters["exposed_vs_memcpy"] = best_exposed / copy;
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
  Qv_FreeReducedPlanes(&reduced);
  Qv_SetWorkerLimit(0);
}
// Arguments: zoom in percent, worker limit (1 one thread, 0 all).
BENCHMARK_CAPTURE(ViewRedraw, bytes, 24u)
    ->ArgsProduct({{100, 25}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ViewRedraw, float, 96u)
    ->ArgsProduct({{100, 25}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// Two further exposures of 3000 x 2000 merged into the reference.
void HdrMergeRatio(benchmark::State &state) {
  Qv_SetWorkerLimit(ULONG(state.range(0)));
  g_thread_clock = state.range(0) == 1;
  const ULONG w = 3000, h = 2000;
  Record reference(96, w, h), f1(96, w, h), f2(96, w, h), b1(24, w, h), b2(24, w, h);
  auto merge_float = [&] {
    Qv__MergeHDRExposure(reference.image, f1.image, 2.0, 0.05f);
    Qv__MergeHDRExposure(reference.image, f2.image, 0.5, 0.05f);
  };
  auto merge_bytes = [&] {
    Qv__MergeHDRExposure(reference.image, b1.image, 2.0, 0.05f);
    Qv__MergeHDRExposure(reference.image, b2.image, 0.5, 0.05f);
  };
  const double copy = BestMemcpy(size_t(w) * h * 3 * sizeof(float));
  double fl = 1e30, bytes = 1e30;
  for (auto _ : state) {
    fl = std::min(fl, Best(1, merge_float));
    bytes = std::min(bytes, Best(1, merge_bytes));
  }
  state.counters["float_vs_8bit"] = fl / bytes;
  state.counters["float_vs_memcpy"] = fl / copy;
  state.counters["8bit_vs_memcpy"] = bytes / copy;
  Qv_SetWorkerLimit(0);
}
BENCHMARK(HdrMergeRatio)->Arg(1)->Arg(0)->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
