// The history on a 24-megapixel image (6000 x 4000, 8-bit, one paint
// layer): undo of the last of 100 strokes (which replays the other 99) and
// a replay of all 100, each as a ratio to memcpy of the layer's bytes timed
// in the same run; and the memory the history holds after the 100 strokes,
// as a multiple of the layer's size.
//
// A stroke here fills a 300 x 300 square of the layer's coverage and has
// the layer recomposited there, as a brush stroke's dabs do.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Qv/LinkedList.h"
#include "Qv/Root.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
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

// The object system, the classes and one image with 100 strokes, made once.
struct Scene {
  Qv_Image *image = nullptr;
  Qv_Image *layer = nullptr;
  Scene() {
    Qv_Init();
    Qv_GlobalData *gd = Qv_GetGlobalData();
    Qv_InitImageClass(gd);
    Qv_InitRootActionClass(gd);
    Qv_InitColourActionClass(gd);
    Qv_InitModeActionClass(gd);
    Qv_InitMediaSettingsActionClass(gd);
    BenchStrokeClass::Init(gd);
    Qv_ImageBase->AutoRedo = 1;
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

BENCHMARK(UndoLastOf100Strokes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReplayOf100Strokes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HistoryMemoryAfter100Strokes)->Iterations(1);

}  // namespace
