// Layer modes on a 24-megapixel image (6000 x 4000), each figure beside a
// reference run in the same process:
//
//  - PointMode: one fully painted layer in a point mode (Multiply, and
//    Posterize, a mode with a setting) composited on every core, beside
//    one single-thread memcpy of the composite's output bytes. Counter
//    vs_memcpy: composite time over memcpy time.
//  - TenLayers: ten painted layers in ten point modes beside the same ten
//    layers in the built-in Paint mode, on every core and on one thread,
//    8-bit and float. Counter vs_paint: modes over paint (the aim is 1.2
//    or less).
//  - SettingToView: from a setting change of a layer's mode to the moment
//    the rows of a 1920 x 1080 view at 100 % at the image's top left have
//    been recomposited, told to the view and redrawn by it (into its
//    headless window, on the image's own thread, where the notices come).
//    Counters: ms (the median of nine changes), vs_frame (that over one
//    frame of 16 ms; the aim is 1 or less) and vs_memcpy (each change over
//    a one-thread memcpy of the view's rows of the picture, 1920 x 1080 x
//    3 bytes, timed just before it; the median). Every wait is bounded: a
//    change whose rows are not told within ten seconds ends the case with
//    an error.
//
// Every time is the best of its repetitions, which keeps a loaded machine's
// noise out of the ratios. Scenes are built once and kept.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "bench/headlessview.h"
#include "bench/rows.h"
#include "bench/scenes.h"
#include "bench/timing.h"
#include "host/exec/workers.h"
#include "modes/PosterizeMode.h"
#include "modes/classes.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000;
constexpr LONG kViewWidth = 1920, kViewHeight = 1080;

// The mode classes the cases use.
#define BENCH_MODES(X)                                                                       \
  X(RootModeClass) X(MultiplyModeClass) X(ScreenModeClass) X(DarkenModeClass)              \
  X(LightenModeClass) X(DodgeModeClass) X(BurnModeClass) X(OverlayModeClass)               \
  X(TintModeClass) X(AddColourModeClass) X(PosterizeModeClass) X(PaintModeClass)
#define BENCH_MODE_ROW(Name) {#Name, &Qv_Init##Name, &Qv_Cleanup##Name},
const Qv_ClassRegistration kModes[] = {BENCH_MODES(BENCH_MODE_ROW)};
#undef BENCH_MODE_ROW

void StartImageSide() { benchscene::StartImageSide(kModes, ULONG(std::size(kModes))); }

// Runs fill(y) for every row of the picture on the worker pool.
template <class Fill>
void ForEachRow(Fill fill) {
  benchrows::ForEachRow(kHeight, fill);
}

double BestMemcpy(size_t bytes) {
  static std::vector<char> from, to;
  if (from.size() != bytes) from.assign(bytes, 1), to.assign(bytes, 0);
  return benchtiming::Best(6, [&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  });
}

Qv_Image *NewPicture(ULONG depth) {
  auto *image = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, kWidth, kHeight, depth, 0)) return nullptr;
  ForEachRow([&](ULONG y) {
    for (ULONG x = 0; x < kWidth; ++x) {
      if (depth == 96) {
        image->fundo_r[y][x] = float(x % 256) / 255.0f;
        image->fundo_g[y][x] = float(y % 256) / 255.0f;
        image->fundo_b[y][x] = float((x + y) % 256) / 255.0f;
      } else {
        image->undo_r[y][x] = UBYTE(x), image->undo_g[y][x] = UBYTE(y);
        image->undo_b[y][x] = UBYTE(x + y);
      }
    }
  });
  return image;
}

using benchscene::AddLayer;

void Report(benchmark::State &state, double seconds, double reference, const char *name) {
  state.SetIterationTime(seconds);
  state.counters["ms"] = seconds * 1e3;
  state.counters[name] = seconds / reference;
}

void BM_PointMode(benchmark::State &state, const char *mode, ULONG depth) {
  StartImageSide();
  Qv_SetWorkerLimit(0);
  static Qv_Image *images[2] = {};
  static const char *modes_of[2] = {};
  const int slot = depth == 96;
  if (images[slot] && modes_of[slot] != mode) {
    Qv_DisposeImageObject(images[slot]);
    images[slot] = nullptr;
  }
  if (!images[slot]) {
    images[slot] = NewPicture(depth);
    if (!images[slot] || !AddLayer(images[slot], mode, 0)) {
      state.SkipWithError("no memory for the image");
      return;
    }
    modes_of[slot] = mode;
  }
  Qv_Image *image = images[slot];
  Qv_FullProcessImage(image);
  const size_t bytes = size_t(kWidth) * kHeight * 3 * (depth == 96 ? 4 : 1);
  for (auto _ : state) {
    const double copy = BestMemcpy(bytes);
    const double composite = benchtiming::Best(4, [&] { Qv_FullProcessImage(image); });
    Report(state, composite, copy, "vs_memcpy");
  }
}

// This thread's processor time: for work on this thread alone it counts
// only the time the thread ran, which a loaded machine leaves steadier.
double ThreadNow() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// range(0): 0 every core (wall clock), 1 one thread (its processor time);
// range(1): the depth, 24 or 96.
void BM_TenLayers(benchmark::State &state) {
  StartImageSide();
  Qv_SetWorkerLimit(0);
  static const char *const kPointModes[10] = {"Multiply", "Screen",   "Darken",  "Lighten",
                                              "Dodge",    "Burn",     "Overlay", "Tint",
                                              "AddColour", "Posterize"};
  // One pair of images at a time: the float pair is four times the size.
  static Qv_Image *moded = nullptr, *painted = nullptr;
  const ULONG depth = ULONG(state.range(1));
  if (moded && moded->depth != depth) {
    Qv_DisposeImageObject(moded);
    Qv_DisposeImageObject(painted);
    moded = painted = nullptr;
  }
  if (!moded) {
    moded = NewPicture(depth);
    painted = NewPicture(depth);
    for (int i = 0; i < 10 && moded && painted; ++i)
      if (!AddLayer(moded, kPointModes[i], i) || !AddLayer(painted, "Paint", i)) moded = nullptr;
    if (!moded || !painted) {
      state.SkipWithError("no memory for the images");
      return;
    }
  }
  Qv_FullProcessImage(moded);
  Qv_FullProcessImage(painted);
  const bool one = state.range(0) == 1;
  Qv_SetWorkerLimit(one ? 1 : 0);
  auto best = [&](Qv_Image *image) {
    auto run = [&] { Qv_FullProcessImage(image); };
    return one ? benchtiming::BestOn(ThreadNow, 3, run) : benchtiming::Best(3, run);
  };
  for (auto _ : state) {
    const double paint = best(painted);
    const double modes = best(moded);
    Report(state, modes, paint, "vs_paint");
  }
  Qv_SetWorkerLimit(0);
}

// A 1920 x 1080 view of the image at 100 % (its top left) in a headless
// window, drawn on whichever thread tells it of a change (it has no window
// thread of its own), as a view redraws the rows it is told of.
struct HeadlessView {
  std::unique_ptr<benchscene::HeadlessView> shown;
  explicit HeadlessView(Qv_Image *image) {
    static bool classes = false;
    if (!classes) {
      Qv_InitGraphicsBackend("headless");
      Qv_InitImageViewClass(Qv_GetGlobalData());
      classes = true;
    }
    shown = std::make_unique<benchscene::HeadlessView>(image, kViewWidth, kViewHeight, 100, nullptr);
    // A view without a window thread redraws on the image's notices when
    // thumbnails do.
    Qv_ImageBase->ThumbRedraw = 1;
    Qv_RedrawImageView(shown->view, 0, 0, kViewWidth - 1, kViewHeight - 1);
  }
  ~HeadlessView() { Qv_ImageBase->ThumbRedraw = 0; }
};

// The time until the view's rows have been told changed, and redrawn,
// after a setting change, on the image's own thread as in the program. The
// view hears each notice before this watch: notices go out in the order
// their listeners were added.
struct ViewWatch {
  std::atomic<LONG> rows_done{0};
  std::atomic<double> when{0.0};
  static void Hear(IPTR user, ULONG, ULONG, IPTR *values) {
    auto *self = reinterpret_cast<ViewWatch *>(user);
    const LONG x1 = Qv_WordToLONG(values[2]), y1 = Qv_WordToLONG(values[3]);
    const LONG y2 = Qv_WordToLONG(values[5]);
    if (x1 >= kViewWidth || y1 >= kViewHeight) return;
    const LONG rows = std::min(y2, kViewHeight - 1) - std::max<LONG>(y1, 0) + 1;
    if (self->rows_done.fetch_add(rows) + rows >= kViewHeight) self->when.store(benchtiming::Now());
  }
};

void BM_SettingToView(benchmark::State &state) {
  StartImageSide();
  Qv_SetWorkerLimit(0);
  static Qv_Image *image = nullptr;
  static Qv_Image *layer = nullptr;
  if (!image) {
    image = NewPicture(24);
    layer = image ? AddLayer(image, "Posterize", 0) : nullptr;
    if (!layer) {
      state.SkipWithError("no memory for the image");
      return;
    }
  }
  Qv_FullProcessImage(image);
  HeadlessView shown(image);
  ViewWatch watch;
  const IPTR entry = Qv_AddCallBackNotify(Qv_GetImageHandle(image), Qv_ImageDataModified,
                                          Qv_EveryValue, &ViewWatch::Hear, IPTR(&watch));
  // Waits until done() holds, at most ten seconds; false when it did not.
  auto wait_for = [](auto done) {
    const double deadline = benchtiming::Now() + 10.0;
    while (!done()) {
      if (benchtiming::Now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  };
  LONG shift = 2;
  std::vector<double> times, ratios;
  const size_t view_bytes = size_t(kViewWidth) * kViewHeight * 3;
  std::vector<UBYTE> from(view_bytes, 1), to(view_bytes);
  for (auto _ : state) {
    for (int rep = 0; rep < 9; ++rep) {
      const double copy = benchtiming::Best(3, [&] {
        std::memcpy(to.data(), from.data(), view_bytes);
        benchmark::DoNotOptimize(to.data());
      });
      watch.rows_done.store(0);
      watch.when.store(0.0);
      shift = shift == 2 ? 3 : 2;
      const double start = benchtiming::Now();
      Qv_DoMethod(layer->mode, Qv_SetPosterizeShift, shift);
      if (!wait_for([&] { return watch.when.load() != 0.0; })) {
        state.SkipWithError("the view's rows were not told changed within 10 s");
        break;
      }
      times.push_back(watch.when.load() - start);
      ratios.push_back(times.back() / copy);
      // The rest of the refix ends before the next change.
      if (!wait_for([&] { return !image->abort_check; })) {
        state.SkipWithError("the refix did not end within 10 s");
        break;
      }
    }
    if (!times.empty()) {
      Report(state, benchtiming::Median(times), 0.016, "vs_frame");
      state.counters["vs_memcpy"] = benchtiming::Median(ratios);
    }
  }
  Qv_RemoveNotify(Qv_GetImageHandle(image), entry);
}

BENCHMARK_CAPTURE(BM_PointMode, Multiply8, "Multiply", 24)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PointMode, Posterize8, "Posterize", 24)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PointMode, MultiplyFloat, "Multiply", 96)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenLayers)->Args({0, 24})->Args({1, 24})->Args({0, 96})->Args({1, 96})->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettingToView)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
