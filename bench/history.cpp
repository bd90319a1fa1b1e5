// The history on a 24-megapixel image (6000 x 4000, 8-bit, one paint
// layer): undo of the last of 100 strokes (which replays the other 99) and
// a replay of all 100, each as a ratio to memcpy of the layer's bytes timed
// in the same run; and the memory the history holds after the 100 strokes,
// as a multiple of the layer's size.
//
// A stroke here fills a 300 x 300 square of the layer's coverage and has
// the layer recomposited there, as a brush stroke's dabs do.
//
// UndoStrokeToView/zoom: Ctrl+Z after a brush stroke, from the undo call to
// the view restored: a 24-megapixel 8-bit picture with a paint layer in
// the Paint mode, painted with ten freehand strokes of a 100-pixel soft
// brush, shown in a 1920 x 1080 view at 100 % (its top left) or fitted
// (27 %), which redraws on the image's change notices as a view does. The
// undo of the newest stroke replays the other nine, recomposites what
// changed and the view redraws its rows, all on the worker pool (every
// core). Counters: ms (the median of nine undos), vs_frame (that over one
// frame of 16 ms; the aim is 1 or less) and vs_memcpy (each undo over a
// one-thread memcpy of the picture's bytes under the stroke's box, timed
// just before it; the median).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Qv/LinkedList.h"
#include "Qv/Root.h"
#include "Qv/classes.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "bench/headlessview.h"
#include "host/exec/workers.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "media/classes.h"
#include "media/mediaengine.h"
#include "modes/classes.h"
#include "shell/classes.h"
#include "timing.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000, kStrokes = 100, kSide = 300;

struct BenchStroke {
  Qv_Object header;
  Qv_Image *layer;
  LONG x, y;
};

IPTR DoBenchStroke(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<BenchStroke *>(object);
  switch (id) {
    case Qv_SetActionLayer: self->layer = reinterpret_cast<Qv_Image *>(args[0]); return 0;
    case Qv_GetActionLayer: return reinterpret_cast<IPTR>(self->layer);
    case Qv_GetActionFlags: return 2;
    case Qv_GetActionUndoable: return 1;
    case Qv_GetActionStoredSize:
    case Qv_GetActionMemorySize: return 4 + 2 * 44;
    case Qv_PerformAction:
    case Qv_RedoAction:
      Qv_RenderRectangle(self->layer, self->x, self->y, self->x + kSide - 1, self->y + kSide - 1, 255, 0xC8C8C8);
      Qv_ModifiedImageData(self->layer, self->x, self->y, self->x + kSide - 1, self->y + kSide - 1);
      return 1;
    case Qv_UndoAction: self->layer->owner->replay_needed.fetch_add(1); return 1;
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}
constexpr qv::ClassInfo kBenchStrokeInfo{.Name = "BenchStrokeAction",
                                         .Super = "RootAction",
                                         .ClassID = 0x7FD10000,
                                         .InstanceSize = sizeof(BenchStroke),
                                         .Do = DoBenchStroke};
using BenchStrokeClass = qv::ClassOf<kBenchStrokeInfo>;

// The object system, the image and view classes, the actions, the modes
// and the media, started once per process.
void StartClasses() {
  static bool started = false;
  if (started) return;
  started = true;
  setenv("VELLICHROME_BACKEND", "headless", 1);
  Qv_Init();
  Qv_GlobalData *gd = Qv_GetGlobalData();
  Qv_InitImageClass(gd);
  Qv_InitImageViewClass(gd);
  Qv_InitPointActionClass(gd);
  Qv_InitRootActionClass(gd);
  Qv_InitColourActionClass(gd);
  Qv_InitModeActionClass(gd);
  Qv_InitMediaSettingsActionClass(gd);
  BenchStrokeClass::Init(gd);
#define BENCH_NAME(Name) #Name,
  static const char *const kNames[] = {QV_MODE_CLASSES(BENCH_NAME) QV_MEDIA_CLASSES(BENCH_NAME)};
#undef BENCH_NAME
  static std::vector<Qv_ClassRegistration> rows;
  ULONG count = 0;
  const Qv_ClassRegistration *table = Qv_GetApplicationClassTable(&count);
  for (ULONG i = 0; i < count; ++i)
    for (const char *name : kNames)
      if (std::strcmp(table[i].Name, name) == 0) rows.push_back(table[i]);
  Qv_RunClassInits(rows.data(), ULONG(rows.size()), gd, FALSE);
  Qv_ImageBase->AutoRedo = 1;
}

// One image with 100 strokes, made once.
struct Scene {
  Qv_Image *image = nullptr;
  Qv_Image *layer = nullptr;
  Scene() {
    StartClasses();
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    Qv_AllocImage(image, kWidth, kHeight, 24, 0);
    layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, kWidth, kHeight, 8));
    for (ULONG i = 0; i < kStrokes; ++i) {
      const ULONG stroke = Qv_CreateObject("BenchStrokeAction");
      auto *s = reinterpret_cast<BenchStroke *>(Qv_GetObjectInstance(stroke));
      s->x = LONG((i * 571) % (kWidth - kSide));
      s->y = LONG((i * 337) % (kHeight - kSide));
      Qv_AddLayerAction(layer, stroke, 0);
      Qv_DoMethod(stroke, Qv_PerformAction);
    }
  }
  size_t LayerBytes() const { return size_t(kWidth) * kHeight; }
};

Scene &TheScene() {
  static Scene scene;
  return scene;
}

double MemcpyLayer(const Scene &scene) {
  std::vector<UBYTE> to(scene.LayerBytes());
  return benchtiming::Best(5, [&] {
    for (ULONG y = 0; y < kHeight; ++y) std::memcpy(to.data() + size_t(y) * kWidth, scene.layer->data_single[y], kWidth);
  });
}

void UndoLastOf100Strokes(benchmark::State &state) {
  Scene &scene = TheScene();
  const double copy = MemcpyLayer(scene);
  double undo = 1e30;
  for (auto _ : state) {
    for (int rep = 0; rep < 3; ++rep) {
      const double start = benchtiming::Now();
      Qv__UndoHistoryAction(scene.image, 0, QvHistory_Replay);
      undo = std::min(undo, benchtiming::Now() - start);
      Qv__RedoHistoryAction(scene.image);
    }
  }
  state.counters["undo_over_memcpy"] = undo / copy;
}

void ReplayOf100Strokes(benchmark::State &state) {
  Scene &scene = TheScene();
  const double copy = MemcpyLayer(scene);
  double replay = 0;
  for (auto _ : state) replay = benchtiming::Best(3, [&] { Qv_RedoAllLayerActions(scene.layer); });
  state.counters["replay_over_memcpy"] = replay / copy;
}

void HistoryMemoryAfter100Strokes(benchmark::State &state) {
  Scene &scene = TheScene();
  uint64_t stored = 0, held = 0;
  for (auto _ : state) Qv__GetHistorySizes(scene.image->history, &stored, &held);
  state.counters["held_over_layer"] = double(held) / double(scene.LayerBytes());
}

// ---- Ctrl+Z after a brush stroke, to the view restored ----------------------------------

constexpr LONG kViewW = 1920, kViewH = 1080;
constexpr int kBrushStrokes = 10;

// A freehand stroke of the image's medium through the points, recorded on
// the layer and performed, as the draw tool leaves it.
ULONG BrushStroke(Qv_Image *layer, const std::vector<std::pair<LONG, LONG>> &points) {
  const ULONG stroke = Qv_CreateObject("RootAction", Qv_SetActionQualifier, 1, Qv_SetActionFlags,
                                       QvActionStyle_Freehand, QvTAG_Done);
  for (const auto &[x, y] : points) {
    TagItem tags[] = {{Qv_SetActionX, qv::ToWord(x)}, {Qv_SetActionY, qv::ToWord(y)}, {QvTAG_Done, 0}};
    Qv_DoMethod(stroke, Qv_AddActionPoint, tags);
  }
  Qv_AddLayerAction(layer, stroke, 0);
  Qv_DoMethod(stroke, Qv_PerformAction);
  return stroke;
}

// The points of the i-th stroke: a wave of 24 points across 1400 x 500
// pixels, the last stroke inside the view's first rows.
std::vector<std::pair<LONG, LONG>> StrokePoints(int i) {
  const LONG x0 = i == kBrushStrokes - 1 ? 200 : 150 + LONG(i * 457) % 4300;
  const LONG y0 = i == kBrushStrokes - 1 ? 250 : 150 + LONG(i * 389) % 3300;
  std::vector<std::pair<LONG, LONG>> points;
  for (LONG k = 0; k < 24; ++k) points.emplace_back(x0 + k * 60, y0 + (k % 6) * 100);
  return points;
}

struct ViewScene {
  Qv_Image *image = nullptr, *layer = nullptr;
  std::unique_ptr<benchscene::HeadlessView> shown;
  ULONG medium = 0;
  LONG box[4] = {};  // what the newest stroke covers: x1, y1, x2, y2

  explicit ViewScene(LONG zoom) {
    StartClasses();
    Qv_InitGraphicsBackend("headless");
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    Qv_AllocImage(image, kWidth, kHeight, 24, 0);
    for (ULONG y = 0; y < kHeight; ++y)
      for (ULONG x = 0; x < kWidth; ++x)
        image->undo_r[y][x] = UBYTE(x), image->undo_g[y][x] = UBYTE(y), image->undo_b[y][x] = UBYTE(x + y);
    // The layer's colour is the global one, recorded with the layer as the
    // program does (a replay performs that record again).
    Qv_SetGlobalColourWord(Qv_ImageBase, 200);
    layer = reinterpret_cast<Qv_Image *>(
        Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, kWidth, kHeight, 8));
    std::strcpy(layer->mode_name, "Paint");
    medium = Qv_CreateObject("RootMedia");
    Qv_DoMethod(medium, Qv_SetMediaSoftness, 8);
    Qv_DoMethod(medium, Qv_SetMediaSize, 100);
    Qv_DoMethod(medium, Qv_SetMediaPressure, 30);
    Qv_DoImageMethod(image, Qv_SetImageMedia, medium);
    Qv_FullProcessImage(image);
    shown = std::make_unique<benchscene::HeadlessView>(image, kViewW, kViewH, zoom, FindTask(nullptr));
    image->current_view = shown->view;
    // A view without a window of its own redraws on the image's notices
    // when thumbnails do.
    Qv_ImageBase->ThumbRedraw = 1;
    Qv_RedrawImageView(shown->view, 0, 0, LONG(kWidth) - 1, LONG(kHeight) - 1);
    for (int i = 0; i < kBrushStrokes; ++i) BrushStroke(layer, StrokePoints(i));
    const LONG half = LONG(Qv_DoMethod(medium, Qv_GetMediaWidth)) / 2 + 1;
    const auto last = StrokePoints(kBrushStrokes - 1);
    box[0] = last.front().first - half, box[1] = last.front().second - half;
    box[2] = last.back().first + half, box[3] = last.front().second + 500 + half;
  }
  ~ViewScene() {
    Qv_ImageBase->ThumbRedraw = 0;
    image->current_view = nullptr;
    shown.reset();
    Qv_DisposeImageObject(image);
    Qv_DisposeObject(medium);
  }
  size_t BoxBytes() const { return size_t(box[2] - box[0] + 1) * size_t(box[3] - box[1] + 1) * 3; }
};

void UndoStrokeToView(benchmark::State &state) {
  Qv_SetWorkerLimit(0);
  ViewScene scene(LONG(state.range(0)));
  std::vector<UBYTE> from(scene.BoxBytes(), 1), to(scene.BoxBytes());
  std::vector<double> times, ratios;
  for (auto _ : state) {
    for (int rep = 0; rep < 9; ++rep) {
      const double copy = benchtiming::Best(3, [&] {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
      });
      const double start = benchtiming::Now();
      Qv__UndoHistoryAction(scene.image, 0, QvHistory_Replay);
      const double undo = benchtiming::Now() - start;
      times.push_back(undo);
      ratios.push_back(undo / copy);
      Qv__RedoHistoryAction(scene.image);
    }
  }
  const double median = benchtiming::Median(times);
  state.SetIterationTime(median);
  state.counters["ms"] = median * 1e3;
  state.counters["ms_min"] = *std::min_element(times.begin(), times.end()) * 1e3;
  state.counters["ms_max"] = *std::max_element(times.begin(), times.end()) * 1e3;
  state.counters["vs_frame"] = median / 0.016;
  state.counters["vs_memcpy"] = benchtiming::Median(ratios);
}

BENCHMARK(UndoStrokeToView)->Arg(100)->Arg(27)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoLastOf100Strokes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplayOf100Strokes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryMemoryAfter100Strokes)->Iterations(1);

}  // namespace
