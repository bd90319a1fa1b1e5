// The redraw of an image view, end to end: a 1920 x 1080 view in a headless
// window showing a float image of 10 paint layers, redrawn whole through
// Qv_RedrawImageView (the selection check, the display lines made on every
// core straight into the window's frame buffer), at 100 % (a 1920 x 1080
// image) and at 25 % (7680 x 4320, read through the view's quarter-size
// copy, whose display words the first redraw makes and later ones copy). Reported as bytes of the view per second beside memcpy
// of the same bytes, and as the ratio redraw time / memcpy time:
//
//   redraw_vs_memcpy     the redraw of the composite (what a view does after
//                        a change or a scroll)
//   full_vs_memcpy       at 100 % only: recompositing the 10 layers and the
//                        redraw together (what a change of every layer
//                        costs)
//   lines_vs_memcpy      the display lines alone, into a plain 24-bit
//                        buffer
//   pixels_vs_memcpy     the frame-buffer words the redraw writes, into a
//                        plain buffer: redraw minus this is what the
//                        window costs (locks, clipping, damage)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "bench/headlessview.h"
#include "bench/timing.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"

namespace {

constexpr ULONG kViewW = 1920, kViewH = 1080, kLayers = 10;
constexpr size_t kViewBytes = size_t(kViewW) * kViewH * 3;

using benchtiming::Best;

double BestMemcpy(size_t bytes) {
  std::vector<char> from(bytes, 1), to(bytes, 0);
  return Best(30, [&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  });
}

// The object system, the image classes and a headless window whose
// drawing thread is this one.
struct Scene {
  Qv_Image *image = nullptr;
  std::unique_ptr<benchscene::HeadlessView> shown;
  Qv_ImageView *view = nullptr;

  explicit Scene(ULONG scale) {
    setenv("VELLICHROME_BACKEND", "headless", 1);
    Qv_Init();
    Qv_InitImageClass(Qv_GetGlobalData());
    Qv_InitImageViewClass(Qv_GetGlobalData());
    Qv_InitGraphicsBackend("headless");
    MakeImage(kViewW * scale, kViewH * scale);
    shown = std::make_unique<benchscene::HeadlessView>(image, LONG(kViewW), LONG(kViewH), LONG(100 / scale),
                                                       FindTask(nullptr));
    view = shown->view;
    image->current_view = view;
  }
  ~Scene() {
    shown.reset();
    Qv_DisposeImageObject(image);
    cleanup_graphics();
    Qv_CleanupImageViewClass();
    Qv_CleanupImageClass();
    Qv_CleanUp();
  }

  // Ten paint layers of the "Paint" mode, each a different colour over a
  // different diagonal band of coverage, composited once. The layers are
  // the view's size, spread over a larger image (which keeps the 25 % scene
  // within a few hundred megabytes).
  void MakeImage(ULONG w, ULONG h) {
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    // The large image of the 25 % scene has no committed planes: it is only
    // redrawn, never recomposited.
    Qv_AllocImage(image, w, h, 96, w > kViewW ? ULONG(QvImageFlag_NoUndo) : 0u);
    for (ULONG i = 0; i < kLayers; ++i) {
      auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, kViewW, kViewH, 8));
      if (!layer) continue;
      Qv_MoveImagePos(layer, &layer->pos, LONG((w - kViewW) * i / (kLayers - 1)), LONG((h - kViewH) * i / (kLayers - 1)));
      std::strcpy(layer->mode_name, "Paint");
      for (int c = 0; c < 3; ++c) layer->colour[c] = layer->pending_colour[c] = UBYTE(25 * i + 40 * c);
      for (int c = 0; c < 3; ++c) layer->fcolour[c] = layer->pending_fcolour[c] = layer->colour[c] / 255.0f;
      for (ULONG y = 0; y < kViewH; ++y)
        for (ULONG x = 0; x < kViewW; ++x)
          layer->fdata_single[y][x] = ((x + y + i * 97) % 512) < 256 ? 0.6f : 0.0f;
      Qv_ModifiedLayer(layer, 0, 0, LONG(kViewW) - 1, LONG(kViewH) - 1);
    }
    Qv_FullProcessImage(image);
  }

  void Redraw() { Qv_RedrawImageView(view, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1); }
};

void ViewRedraw(benchmark::State &state) {
  const ULONG scale = ULONG(state.range(0));
  Scene scene(scale);
  double best = 1e30, full = 1e30;
  // The display lines alone, into a buffer of the view's size: what the
  // redraw adds beyond them is the writing into the window.
  std::vector<UBYTE> lines(kViewBytes);
  const Qv_ReducedPlanes *reduced = scene.view->reduced_valid ? &scene.view->reduced : nullptr;
  // Many runs of each, so that on a machine others share the fastest of
  // them is a run the others did not slow down.
  constexpr int kRuns = 30;
  const double alone = Best(kRuns, [&] {
    Qv_MakeImageDisplayRect(scene.image, reduced, lines.data(), kViewW * 3, 0, kViewW - 1, 0, kViewH - 1,
                            ULONG(scene.view->head.zoomed_width), ULONG(scene.view->head.zoomed_height), 0);
  });
  // The same as frame-buffer words into a plain buffer: what the redraw
  // writes, without the window (at 25 % copied from the copy's words).
  std::vector<UBYTE> words(size_t(kViewW) * kViewH * 4);
  Qv_ReducedPlanes *own = scene.view->reduced_valid ? &scene.view->reduced : nullptr;
  const double pixels = Best(kRuns, [&] {
    Qv_MakeImageDisplayPixels(scene.image, own, words.data(), size_t(kViewW) * 4, 0, kViewW - 1, 0, kViewH - 1,
                              ULONG(scene.view->head.zoomed_width), ULONG(scene.view->head.zoomed_height), 0,
                              nullptr);
  });
  for (auto _ : state) {
    best = std::min(best, Best(kRuns, [&] { scene.Redraw(); }));
    if (scale == 1) full = std::min(full, Best(1, [&] {
                                      Qv_FullProcessImage(scene.image);
                                      scene.Redraw();
                                    }));
  }
  const double copy = BestMemcpy(kViewBytes);
  state.counters["redraw_bytes_per_s"] = double(kViewBytes) / best;
  state.counters["memcpy_bytes_per_s"] = double(kViewBytes) / copy;
  state.counters["redraw_vs_memcpy"] = best / copy;
  state.counters["lines_vs_memcpy"] = alone / copy;
  state.counters["pixels_vs_memcpy"] = pixels / copy;
  if (scale == 1) state.counters["full_vs_memcpy"] = full / copy;
}

}  // namespace

BENCHMARK(ViewRedraw)->Arg(1)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);
