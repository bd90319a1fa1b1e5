// A view at the zoom that fits a whole image into it, as ratios in one run:
// a 1920 x 1080 view of a 6, 24 and 96 megapixel 16:9 image (the fit is
// the view exactly, the zoom 59 %, 29 % and 15 %), a 1620 x 1080 view of
// a 6, 24 and 96 megapixel 3:2 photograph (3000 x 2000, 6000 x 4000,
// 12000 x 8000: 54 %, 27 % and 13.5 %), a 1440 x 1080 view of a 5, 21 and
// 85 megapixel 4:3 one (2666 x 2000, 5333 x 3999, 10666 x 8000: 54 %,
// 27 % and 13.5 %), and a smaller 1020 x 680 window showing the 24
// megapixel 3:2 photograph at 17 %.
//
//  - view_vs_memcpy: a redraw of the view as frame-buffer words
//    (Qv_MakeImageDisplayPixels, what a view writes into its window) over
//    a memcpy of those words (view width x height x 4 bytes), with the
//    reduced copies a view keeps at that zoom. It should be the same at
//    every size: below half size the view reads a copy no more than 1.5
//    times its size each way, whatever the image's.
//  - rezoomed_vs_memcpy: the first redraw at a new zoom (a pixel less each
//    way, then the fit again), which makes the view's display words from
//    the copy: all a view's redraw does to fill its frame buffer - the
//    column map and its runs worked out once, the view's words named for
//    the zoom, and the rows made in bands on the pool under one hold of
//    the image's pixel lock. Aim: float at most 3, 8-bit at most 1.5 on
//    every worker.
//    The copies are made before it, as a view makes the whole chain when
//    it first reads one of them, whichever it reads: the fits at 29 % and
//    27 % read the third-size copy, those at 15 % and 13.5 % the sixth, and
//    17 % the quarter (never one smaller than the view), made then, so the
//    redraw finds them made.
//  - rows_read_vs_memcpy: what such a redraw cannot go below: a load a
//    cache line of the rows of the copy it reads (up to the last column it
//    reads) and the words written by memset, in rounds of its own after the
//    same redraws and copies.
//  - exposed_vs_memcpy (float): the same redraw just after a change of the
//    exposure, which makes the words again too.
//  - dragged_vs_memcpy (float): the redraw after each of a run of exposure
//    changes at a zoom that stands (an exposure slider dragged), in rounds
//    of their own: from the second on the view keeps the floats its words
//    are made from and reads those instead of the copy's rows.
//
// Each figure is the median of rounds, each round the work's time over
// the memcpy's timed just before it: on one thread a one-thread memcpy, on
// every worker a memcpy split into bands on the worker pool as the redraw
// is.
//
// Arguments: image megapixels, worker limit (1: one thread, timed on the
// thread's processor clock; 0: every processor, on the wall clock), view
// width (1920, 1620, 1440 or 1020; the last 680 high, the others 1080). One image lives at a time: the 96-megapixel float
// one takes 1.2 GB and its copies 0.4 GB more.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/timing.h"
#include "host/exec/workers.h"
#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"

namespace {

constexpr int kRounds = 9;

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

// The height of a view of a width: the smaller window's 680, else 1080.
ULONG ViewHeight(ULONG viewW) { return viewW == 1020 ? 680 : 1080; }

// The image of about `megapixels` whose fit is the view: for a 1920-wide
// view the 16:9 image 1920 x 1080 times sqrt(megapixels / 2.07) to a tenth,
// for a 1620-wide one (and the smaller 1020-wide window) the 3:2
// photograph, for a 1440-wide one the 4:3 picture as tall.
void ImageSize(ULONG megapixels, ULONG viewW, ULONG *w, ULONG *h) {
  if (viewW == 1620 || viewW == 1020 || viewW == 1440) {
    *h = megapixels == 6 ? 2000 : megapixels == 24 ? 4000 : 8000;
    *w = viewW == 1440 ? *h * 4 / 3 : *h * 3 / 2;
    if (viewW == 1440 && megapixels == 24) *h = 3999;  // 5333 x 3999: 27.0 % both ways
    return;
  }
  const ULONG tenths = megapixels == 6 ? 17 : megapixels == 24 ? 34 : 68;
  *w = viewW * tenths / 10, *h = ViewHeight(viewW) * tenths / 10;
}

// A memcpy of `bytes` as the redraw runs: on this thread, or in bands of
// rows on the worker pool.
void Copy(std::vector<ULONG> &to, const std::vector<ULONG> &from, ULONG rows, bool pool) {
  const size_t row = from.size() / rows;
  if (!pool) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(ULONG));
  } else {
    constexpr ULONG kRows = 16;
    auto band = [&](ULONG b, ULONG) {
      const size_t first = size_t(b) * kRows * row, count = std::min<size_t>(kRows, rows - b * kRows) * row;
      std::memcpy(to.data() + first, from.data() + first, count * sizeof(ULONG));
    };
    Qv_RunBandsWith((rows + kRows - 1) / kRows, band);
  }
  benchmark::DoNotOptimize(to.data());
}

// What a first redraw at a new zoom cannot do without: the bytes of every
// source row it reads, up to the last column it reads, in each
// plane of the copy (or of a float image's display bytes), a load a cache
// line, and the view's words written by memset, in bands on the pool as
// the redraw runs. No pixel is picked or packed: the time the memory takes
// alone.
void ReadRowsWriteWords(const UBYTE *const *const planes[3], ULONG copy_height, ULONG last,
                        std::vector<ULONG> &words, ULONG viewW, ULONG rows, bool pool) {
  auto band = [&](ULONG b, ULONG) {
    for (ULONG y = b * 16; y < std::min(rows, b * 16 + 16); ++y) {
      const ULONG row = ULONG(uint64_t(y) * copy_height / rows);
      // A load a cache line, the lines of the three planes side by side.
      UBYTE seen = 0;
      for (ULONG k = 0; k <= last; k += 64)
        seen ^= UBYTE(planes[0][row][k] + planes[1][row][k] + planes[2][row][k]);
      std::memset(words.data() + size_t(y) * viewW, seen, sizeof(ULONG) * viewW);
    }
  };
  if (pool) Qv_RunBandsWith((rows + 15) / 16, band);
  else
    for (ULONG b = 0; b < (rows + 15) / 16; ++b) band(b, 0);
  benchmark::DoNotOptimize(words.data());
}

void FitView(benchmark::State &state, ULONG depth) {
  const ULONG viewW = ULONG(state.range(2)), viewH = ViewHeight(viewW);
  ULONG w, h;
  ImageSize(ULONG(state.range(0)), viewW, &w, &h);
  Qv_SetWorkerLimit(ULONG(state.range(1)));
  g_thread_clock = state.range(1) == 1;
  Record rec(depth, w, h);
  // What a view at this zoom keeps: the reduced copies when it reads one.
  Qv_ReducedPlanes reduced;
  Qv_InitReducedPlanes(&reduced, rec.image, Qv_ReducedFactorFor(w, h, viewW, viewH) > 1);
  std::vector<ULONG> words(size_t(viewW) * viewH);
  ULONG zw = viewW, zh = viewH;
  auto redraw = [&] {
    Qv_MakeImageDisplayPixels(rec.image, &reduced, reinterpret_cast<UBYTE *>(words.data()), 4 * viewW, 0, zw - 1,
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
    zw = zw == viewW ? viewW - 1 : viewW, zh = zh == viewH ? viewH - 1 : viewH;
    redraw();
  };
  std::vector<ULONG> from(words.size(), 1), to(words.size(), 0);
  const bool pool = !g_thread_clock;
  auto copy = [&] { Copy(to, from, viewH, pool); };
  redraw_rezoomed();  // the copies' and the words' pages touched
  redraw_rezoomed();
  // The probe reads the 8-bit copy the view reads (a float image's copy
  // as bytes is as large).
  std::vector<UBYTE **> probe_planes;
  const ULONG factor = Qv_ReducedFactorFor(w, h, viewW, viewH);
  const ULONG copy_w = (w + factor - 1) / factor, copy_h = (h + factor - 1) / factor;
  for (int c = 0; c < 3; ++c) {
    probe_planes.push_back(static_cast<UBYTE **>(Qv_AllocImageData(copy_w, copy_h, 8)));
    for (ULONG y = 0; y < copy_h; ++y) std::memset(probe_planes.back()[y], int(y + c), copy_w);
  }
  const UBYTE *const *const probe[3] = {probe_planes[0], probe_planes[1], probe_planes[2]};
  const ULONG probe_last = ULONG(((uint64_t(viewW - 1) * Qv_DisplayZoomStep(w, viewW)) >> 16) / factor);
  auto read_rows = [&] {
    ReadRowsWriteWords(probe, copy_h, probe_last, words, viewW, viewH, pool);
  };
  // The work's time over the memcpy's timed just before it, in that order:
  // the operands of a division are evaluated in an order the language
  // leaves open.
  auto ratio = [&](int reps, const auto &work) {
    const double reference = Best(3, copy);
    return Best(reps, work) / reference;
  };
  std::vector<double> view, rezoomed, exposed, rows_read, dragged;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      view.push_back(ratio(3, redraw));
      rezoomed.push_back(ratio(1, redraw_rezoomed));
      if (depth == 96) exposed.push_back(ratio(1, redraw_exposed));
    }
    // The probe in rounds of its own, after the same redraws and copies as
    // the first redraw at a new zoom above: what it reads has been out of
    // use as long as the copy that redraw reads.
    for (int round = 0; round < kRounds; ++round) {
      Best(3, redraw);
      rows_read.push_back(ratio(1, read_rows));
    }
    for (int round = 0; depth == 96 && round < kRounds; ++round) dragged.push_back(ratio(1, redraw_exposed));
  }
  state.counters["view_vs_memcpy"] = benchtiming::Median(view);
  state.counters["rezoomed_vs_memcpy"] = benchtiming::Median(rezoomed);
  state.counters["rows_read_vs_memcpy"] = benchtiming::Median(rows_read);
  for (UBYTE **plane : probe_planes) Qv_FreeImageData(plane);
  if (depth == 96) {
    state.counters["exposed_vs_memcpy"] = benchtiming::Median(exposed);
    state.counters["dragged_vs_memcpy"] = benchtiming::Median(dragged);
  }
  state.counters["image_mp"] = double(w) * h / 1e6;
  Qv_FreeReducedPlanes(&reduced);
  Qv_SetWorkerLimit(0);
}

BENCHMARK_CAPTURE(FitView, bytes, 24u)
    ->ArgsProduct({{6, 24, 96}, {1, 0}, {1920, 1620, 1440}})
    ->ArgsProduct({{24}, {1, 0}, {1020}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FitView, float, 96u)
    ->ArgsProduct({{6, 24, 96}, {1, 0}, {1920, 1620, 1440}})
    ->ArgsProduct({{24}, {1, 0}, {1020}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
