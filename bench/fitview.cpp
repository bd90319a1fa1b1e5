// A 1920 x 1080 view at the zoom that fits a whole image into it, of a 6,
// 24 and 96 megapixel image (16:9, so the fit is 1920 x 1080 exactly and
// the zoom 59 %, 29 % and 15 %), as ratios in one run:
//
//  - view_vs_memcpy: the fastest redraw of the view as frame-buffer words
//    (Qv_MakeImageDisplayPixels, what a view writes into its window) over
//    the fastest memcpy of those words (1920 x 1080 x 4 bytes), with the
//    halved copies a view keeps at that zoom. It should be the same at
//    every size: the view reads a copy no more than twice its size each
//    way, whatever the image's.
//  - rezoomed_vs_memcpy: the first redraw at a new zoom (a pixel less each
//    way, then the fit again), which makes the view's display words from
//    the copy.
//  - exposed_vs_memcpy (float): the same redraw just after a change of the
//    exposure, which makes the words again too.
//
// Arguments: image megapixels, worker limit (1: one thread, timed on the
// thread's processor clock; 0: every processor, on the wall clock). One
// image lives at a time: the 96-megapixel float one takes 1.2 GB and its
// copies 0.4 GB more.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/timing.h"
#include "host/exec/workers.h"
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

// A record around planes made here (no object, no thread), filled on the
// worker pool with a pattern that differs from pixel to pixel.
struct Record {
  Qv_Image *image = new Qv_Image{};
  Record(ULONG depth, ULONG w, ULONG h) {
    image->width = w, image->height = h, image->depth = depth;
    image->inv_gamma = 1.0f / 2.2f;
    image->exposure = 1.25f;
    const bool fl = depth == 96;
    void **slots[3] = {fl ? reinterpret_cast<void **>(&image->fdata_r) : reinterpret_cast<void **>(&image->data_r),
                       fl ? reinterpret_cast<void **>(&image->fdata_g) : reinterpret_cast<void **>(&image->data_g),
                       fl ? reinterpret_cast<void **>(&image->fdata_b) : reinterpret_cast<void **>(&image->data_b)};
    for (ULONG c = 0; c < 3; ++c) {
      void *plane = *slots[c] = Qv_AllocImageData(w, h, fl ? 32 : 8);
      auto band = [&](ULONG b, ULONG) {
        for (ULONG y = b * 64; y < std::min(h, b * 64 + 64); ++y) {
          ULONG seed = 12345u + c * 7919u + y * 104729u;
          for (ULONG x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            if (fl) static_cast<float **>(plane)[y][x] = float((seed >> 8) & 0xFFFF) / 50000.0f;
            else static_cast<UBYTE **>(plane)[y][x] = UBYTE(seed >> 24);
          }
        }
      };
      Qv_RunBandsWith((h + 63) / 64, band);
    }
  }
  ~Record() {
    for (void *p : {(void *)image->data_r, (void *)image->data_g, (void *)image->data_b, (void *)image->fdata_r,
                    (void *)image->fdata_g, (void *)image->fdata_b})
      Qv_FreeImageData(p);
    delete image;
  }
};

// The 16:9 image of about `megapixels` whose fit is the view: 1920 x 1080
// times sqrt(megapixels / 2.07), to a tenth.
void ImageSize(ULONG megapixels, ULONG *w, ULONG *h) {
  const ULONG tenths = megapixels == 6 ? 17 : megapixels == 24 ? 34 : 68;
  *w = kViewW * tenths / 10, *h = kViewH * tenths / 10;
}

void FitView(benchmark::State &state, ULONG depth) {
  ULONG w, h;
  ImageSize(ULONG(state.range(0)), &w, &h);
  Qv_SetWorkerLimit(ULONG(state.range(1)));
  g_thread_clock = state.range(1) == 1;
  Record rec(depth, w, h);
  // What a view at this zoom keeps: the halved copies when it reads one.
  Qv_ReducedPlanes reduced;
  Qv_InitReducedPlanes(&reduced, rec.image, Qv_ReducedFactorFor(w, h, kViewW, kViewH) > 1);
  std::vector<ULONG> words(size_t(kViewW) * kViewH);
  ULONG zw = kViewW, zh = kViewH;
  auto redraw = [&] {
    Qv_MakeImageDisplayPixels(rec.image, &reduced, reinterpret_cast<UBYTE *>(words.data()), 4 * kViewW, 0, zw - 1,
                              0, zh - 1, zw, zh, FALSE, nullptr);
    benchmark::DoNotOptimize(words.data());
  };
  auto redraw_exposed = [&] {
    rec.image->exposure = rec.image->exposure == 1.25f ? 1.5f : 1.25f;
    redraw();
  };
  // The first redraw at a new zoom: one pixel less each way, then the fit
  // again.
  auto redraw_rezoomed = [&] {
    zw = zw == kViewW ? kViewW - 1 : kViewW, zh = zh == kViewH ? kViewH - 1 : kViewH;
    redraw();
  };
  std::vector<ULONG> from(words.size(), 1), to(words.size(), 0);
  const size_t bytes = words.size() * sizeof(ULONG);
  double copy = 1e30, best = 1e30, exposed = 1e30, rezoomed = 1e30;
  for (auto _ : state) {
    copy = std::min(copy, Best(10, [&] {
                      std::memcpy(to.data(), from.data(), bytes);
                      benchmark::DoNotOptimize(to.data());
                    }));
    best = std::min(best, Best(10, redraw));
    rezoomed = std::min(rezoomed, Best(4, redraw_rezoomed));
    if (depth == 96) exposed = std::min(exposed, Best(4, redraw_exposed));
  }
  state.counters["view_vs_memcpy"] = best / copy;
  state.counters["rezoomed_vs_memcpy"] = rezoomed / copy;
  if (depth == 96) state.counters["exposed_vs_memcpy"] = exposed / copy;
  state.counters["image_mp"] = double(w) * h / 1e6;
  Qv_FreeReducedPlanes(&reduced);
  Qv_SetWorkerLimit(0);
}

BENCHMARK_CAPTURE(FitView, bytes, 24u)
    ->ArgsProduct({{6, 24, 96}, {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FitView, float, 96u)
    ->ArgsProduct({{6, 24, 96}, {1, 0}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
