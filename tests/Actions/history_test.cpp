// The per-image history on real images: recording, undo, redo and replay
// give the pixels of painting once (8-bit and float); the undo budget
// releases the oldest snapshots first, in 64-bit sizes; histories go to a
// file and come back; damaged histories are refused whole; and every state
// and image action performs, undoes and redoes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <cstring>
#include <fstream>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "Qv/LinkedList.h"
#include "Qv/Root.h"
#include "Vls/Actions/ButtonAction.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/Actions/classes.h"
#include "modes/classes.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/undoend.h"
#include "Vls/lib/record/imageids.h"
#include "tests/Vls/image_testutil.h"
#include "modes/AdjustMode.h"
#include "modes/RootMode.h"
#include "tests/support/standin_mode.h"

namespace {

#define QV_HISTORY_TEST_ACTIONS(X)                                                                  \
  X(RootAction) X(PointAction) X(ModeAction) X(ColourAction) X(MediaSettingsAction) X(CollapseAction)             \
  X(FillImageAction) X(InvertImageAction) X(DisposeImageAction) X(ImageAction) X(PositionAction) X(ApplyModeAction) \
  X(TransformAction) X(CropAction) X(ButtonAction)

constexpr ULONG kW = 24, kH = 16;
constexpr ULONG kRed = 0x0000FF;
constexpr UBYTE kGrey = 90;

// ---- a test stroke: fills a rectangle of its layer's coverage -------------------

enum : ULONG {
  kStrokeClassID = 0x7FE10000,
  kSetStrokeBox = 0x7FE1000A,  // x1 | y1 << 8 | x2 << 16 | y2 << 24
  kGetStrokeBox = 0x7FE10014,
  kSetStrokeValue = 0x7FE1001E,
  kGetStrokeValue = 0x7FE10028,
};
#define TEST_STROKE_METHODS(M, A)                                                                  \
  A(kSetStrokeBox, 0x7FE1000A, Qv_MethodSetter, kGetStrokeBox, Qv_FormatHex, QV_ANY)               \
  A(kGetStrokeBox, 0x7FE10014, Qv_MethodStoredGetter, kSetStrokeBox, Qv_FormatHex, QV_ANY)         \
  A(kSetStrokeValue, 0x7FE1001E, Qv_MethodSetter, kGetStrokeValue, Qv_FormatLong, 0, 255)          \
  A(kGetStrokeValue, 0x7FE10028, Qv_MethodStoredGetter, kSetStrokeValue, Qv_FormatLong, QV_ANY)
QV_METHOD_TABLE(kStrokeMethods, kStrokeClassID, TEST_STROKE_METHODS);

struct TestStroke {
  Qv_Object header;
  Qv_Image *layer, *image;
  ULONG box, value, flags, undoable;
  uint64_t memory;  // bytes of undo data it claims to hold
};

// What a stroke action does (the RootAction part is a stand-in until the
// stroke class lands, so the test stroke answers the history's ids itself).
IPTR DoTestStroke(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<TestStroke *>(object);
  switch (id) {
    case kSetStrokeBox: self->box = ULONG(args[0]); return 0;
    case kGetStrokeBox: return self->box;
    case kSetStrokeValue: self->value = ULONG(args[0]); return 0;
    case kGetStrokeValue: return self->value;
    case Qv_SetActionLayer: self->layer = reinterpret_cast<Qv_Image *>(args[0]); return 0;
    case Qv_GetActionLayer: return reinterpret_cast<IPTR>(self->layer);
    case Qv_SetActionImage: self->image = reinterpret_cast<Qv_Image *>(args[0]); return 0;
    case Qv_GetActionImage: return reinterpret_cast<IPTR>(self->image);
    case Qv_SetActionFlags: self->flags = ULONG(args[0]); return 0;
    case Qv_GetActionFlags: return self->flags;
    case Qv_GetActionUndoable: return self->undoable;
    case Qv_SetActionUndoable: self->undoable = ULONG(args[0]); return 0;
    case Qv_GetActionStoredSize: return 4;
    case Qv_GetActionMemorySize: return 4 + self->memory;
    case Qv_ReleaseObjectMemory: {
      const uint64_t freed = self->memory;
      if (freed) self->memory = 0, self->undoable = 0;
      return IPTR(freed);
    }
    case Qv_PerformAction:
    case Qv_RedoAction: {
      Qv_Image *layer = self->layer;
      if (!layer) return 0;
      const LONG b[4] = {LONG(self->box & 0xFF), LONG(self->box >> 8 & 0xFF), LONG(self->box >> 16 & 0xFF),
                         LONG(self->box >> 24)};
      Qv_RenderRectangle(layer, b[0], b[1], b[2], b[3], 255, self->value * 0x010101u);  // grey in every byte
      Qv_ModifiedImageData(layer, b[0], b[1], b[2], b[3]);
      return 1;
    }
    case Qv_UndoAction:
      if (self->layer && self->layer->owner) self->layer->owner->replay_needed.fetch_add(1);
      return 1;
    case Qv_ComputeActionBox:
    case Qv_DeselectObject:
    case Qv_EndActionEdit:
    case Qv_SetActionPaintTarget: return 0;
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

bool TestStroke_Setup(Qv_Object *object, TagItem *) {
  auto *self = reinterpret_cast<TestStroke *>(object);
  self->flags = 2;
  self->undoable = 1;
  return true;
}

constexpr qv::ClassInfo kTestStrokeInfo{.Name = "TestStrokeAction",
                                        .Super = "RootAction",
                                        .ClassID = kStrokeClassID,
                                        .InstanceSize = sizeof(TestStroke),
                                        .Do = DoTestStroke,
                                        .Methods = kStrokeMethods,
                                        .Setup = TestStroke_Setup};
using TestStrokeClass = qv::ClassOf<kTestStrokeInfo>;

// ---- a test medium: keeps the five settings ------------------------------------------

struct TestMedia {
  Qv_Object header;
  IPTR value[5];
};
constexpr ULONG kMediaSetters[] = {Qv_SetMediaSize, Qv_SetMediaPressure, Qv_SetMediaSquash, Qv_SetMediaAngle,
                                   Qv_SetMediaSoftness};
constexpr ULONG kMediaGetters[] = {Qv_GetMediaSize, Qv_GetMediaPressure, Qv_GetMediaSquash, Qv_GetMediaAngle,
                                   Qv_GetMediaSoftness};

IPTR DoTestMedia(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<TestMedia *>(object);
  for (int i = 0; i < 5; ++i) {
    if (id == kMediaSetters[i]) return self->value[i] = args[0];
    if (id == kMediaGetters[i]) return self->value[i];
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}
constexpr qv::ClassInfo kTestMediaInfo{.Name = "TestMedia",
                                       .Super = "Root",
                                       .ClassID = 0x7FE20000,
                                       .InstanceSize = sizeof(TestMedia),
                                       .Do = DoTestMedia};
using TestMediaClass = qv::ClassOf<kTestMediaInfo>;

// A second paint mode to switch a layer to.
constexpr qv::ClassInfo kOtherModeInfo{.Name = "OtherMode",
                                       .Super = "StandinPaintMode",
                                       .ClassID = 0x7FE30000,
                                       .InstanceSize = sizeof(Qv_Object),
                                       .Do = Qv_DoPassThroughMethod};
using OtherModeClass = qv::ClassOf<kOtherModeInfo>;

// ---- the fixture ---------------------------------------------------------------------

std::vector<float> Pixels(const Qv_Image *image) {
  std::vector<float> out;
  for (ULONG y = 0; y < image->height; ++y)
    for (ULONG x = 0; x < image->width; ++x) {
      if (image->depth == 96)
        out.insert(out.end(), {image->fdata_r[y][x], image->fdata_g[y][x], image->fdata_b[y][x]});
      else
        out.insert(out.end(), {float(image->data_r[y][x]), float(image->data_g[y][x]), float(image->data_b[y][x])});
    }
  return out;
}

std::vector<float> Coverage(const Qv_Image *layer) {
  std::vector<float> out;
  for (ULONG y = 0; y < layer->height; ++y)
    for (ULONG x = 0; x < layer->width; ++x)
      out.push_back(layer->depth == 32 ? layer->fdata_single[y][x] : float(layer->data_single[y][x]));
  return out;
}

class History : public imgtest::ImageClassFixture {
 protected:
  void SetUp() override {
    ImageClassFixture::SetUp();
    Qv_GlobalData *gd = Qv_GetGlobalData();
#define QV_INIT_ACTION(Name) ASSERT_EQ(Qv_Init##Name##Class(gd), 1u);
    QV_HISTORY_TEST_ACTIONS(QV_INIT_ACTION)
#undef QV_INIT_ACTION
    ASSERT_EQ(TestStrokeClass::Init(gd), 1u);
    ASSERT_EQ(TestMediaClass::Init(gd), 1u);
    ASSERT_EQ(standin::RegisterPaintMode(), 1u);
    ASSERT_EQ(OtherModeClass::Init(gd), 1u);
    ASSERT_EQ(Qv_InitRootModeClass(gd), 1u);
    ASSERT_EQ(Qv_InitNegativeModeClass(gd), 1u);
    ASSERT_EQ(Qv_InitAdjustModeClass(gd), 1u);
    ASSERT_EQ(Qv_InitGaussianBlurModeClass(gd), 1u);
    ASSERT_EQ(Qv_InitBumpMapModeClass(gd), 1u);
    std::strcpy(Qv_ImageBase->DefaultModeName, "StandinPaint");
    Qv_ImageBase->UndoBudget = 0;
    Qv_ImageBase->AutoRedo = 1;
    Qv_ImageBase->GlobalGradient.opacity = 255;
  }
  void TearDown() override {
    for (Qv_Image *image : images_) Qv_DisposeImageObject(image);
    for (ULONG media : media_) Qv_DisposeObject(media);
    for (const std::string &path : files_) std::remove(path.c_str());
    Qv_CleanupBumpMapModeClass();
    Qv_CleanupGaussianBlurModeClass();
    Qv_CleanupAdjustModeClass();
    Qv_CleanupNegativeModeClass();
    Qv_CleanupRootModeClass();
    OtherModeClass::Cleanup();
    standin::UnregisterPaintMode();
    TestMediaClass::Cleanup();
    TestStrokeClass::Cleanup();
#define QV_CLEANUP_ACTION(Name) Qv_Cleanup##Name##Class();
    QV_HISTORY_TEST_ACTIONS(QV_CLEANUP_ACTION)
#undef QV_CLEANUP_ACTION
    ImageClassFixture::TearDown();
  }

  // A grey image of the depth with one red paint layer, current.
  Qv_Image *Image(ULONG depth) {
    Qv_Image *image = NewImage(QvImageKind_Image, kW, kH, depth);
    if (!image) return nullptr;
    images_.push_back(image);
    Qv_RenderRectangle(image, 0, 0, kW - 1, kH - 1, 255, kGrey | kGrey << 8 | kGrey << 16);
    Qv_CopyImageToUndoData(image, 0, 0, kW - 1, kH - 1, 0, 0);
    auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, kW, kH, 8));
    if (!layer) return nullptr;
    Qv_DoImageMethod(layer, Qv_SetLayerColourRGB, kRed);
    Qv_FullProcessImage(image);
    return image;
  }
  static ULONG Box(ULONG x1, ULONG y1, ULONG x2, ULONG y2) { return x1 | y1 << 8 | x2 << 16 | y2 << 24; }
  // Records and performs a stroke on the image's current layer.
  static ULONG Stroke(Qv_Image *image, ULONG box, ULONG value = 255) {
    const ULONG stroke = Qv_CreateObject("TestStrokeAction");
    Qv_DoMethod(stroke, kSetStrokeBox, box);
    Qv_DoMethod(stroke, kSetStrokeValue, value);
    EXPECT_EQ(Qv_AddLayerAction(image->current_layer, stroke, 0), 1u);
    Qv_DoMethod(stroke, Qv_PerformAction);
    return stroke;
  }
  // Records and performs a polygon fill of the rectangle (a RootAction).
  static ULONG Polygon(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2) {
    const ULONG a = Qv_CreateObject("RootAction", Qv_SetActionQualifier, 1, Qv_SetActionFlags, QvActionStyle_Filled,
                                    QvTAG_Done);
    const LONG corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    for (const auto &c : corners) {
      TagItem tags[] = {{Qv_SetActionX, qv::ToWord(c[0])}, {Qv_SetActionY, qv::ToWord(c[1])}, {QvTAG_Done, 0}};
      Qv_DoMethod(a, Qv_AddActionPoint, tags);
    }
    EXPECT_EQ(Qv_AddLayerAction(image->current_layer, a, 0), 1u);
    Qv_DoMethod(a, Qv_PerformAction);
    return a;
  }
  static ULONG Count(ULONG list) { return ULONG(Qv_DoMethod(list, Qv_GetItemCount)); }
  // Records a barrier step on the image for each size of undo data it
  // claims to hold, oldest first; the steps.
  static std::vector<ULONG> Barriers(Qv_Image *image, std::initializer_list<uint64_t> held) {
    std::vector<ULONG> steps;
    for (uint64_t memory : held) {
      const ULONG e = Qv_CreateObject("TestStrokeAction");
      auto *s = reinterpret_cast<TestStroke *>(Qv_GetObjectInstance(e));
      s->memory = memory;
      s->flags = 1 | QvActionFlag_Barrier;
      EXPECT_EQ(Qv_AddImageAction(image, e, 0), 1u);
      steps.push_back(e);
    }
    return steps;
  }

 public:
  ULONG Media(Qv_Image *image) {
    const ULONG media = Qv_CreateObject("TestMedia");
    media_.push_back(media);
    for (int i = 0; i < 5; ++i) Qv_DoMethod(media, kMediaSetters[i], 10 + i);
    image->media = media;
    return media;
  }

 protected:
  std::string TempFile(const std::string &text = {}) {
    char name[] = "/tmp/vc_history_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    files_.push_back(name);
    if (!text.empty()) std::ofstream(name, std::ios::binary) << text;
    return name;
  }

  std::vector<Qv_Image *> images_;
  std::vector<ULONG> media_;
  std::vector<std::string> files_;
};

// ---- strokes: undo, redo and replay against painting once --------------------------

TEST_F(History, UndoRedoAndReplayGiveThePixelsOfPaintingOnce) {
  // Two ways to paint: a polygon fill (the stroke action) and the test stroke.
  const std::function<ULONG(Qv_Image *, int)> paints[] = {
      [](Qv_Image *image, int i) { return i ? Polygon(image, 6, 4, 20, 12) : Polygon(image, 2, 2, 9, 7); },
      [](Qv_Image *image, int i) { return i ? Stroke(image, Box(6, 4, 20, 12), 120) : Stroke(image, Box(2, 2, 9, 7), 200); },
  };
  for (const auto &paint : paints) {
    for (ULONG depth : {24u, 96u}) {
      SCOPED_TRACE(depth);
      Qv_Image *once = Image(depth);
      Qv_Image *edited = Image(depth);
      ASSERT_TRUE(once && edited);
      paint(once, 0);
      const std::vector<float> first_only = Pixels(once);
      paint(once, 1);
      const std::vector<float> both = Pixels(once);
      ASSERT_NE(first_only, both);

      paint(edited, 0);
      const ULONG second = paint(edited, 1);
      EXPECT_EQ(Pixels(edited), both);

      Qv__UndoHistoryAction(edited, 0, QvHistory_Replay);
      EXPECT_EQ(Pixels(edited), first_only) << "undo replays the layer without the stroke";
      EXPECT_EQ(Qv_DoMethod(edited->history2, Qv_GetFirstItem), second);
      EXPECT_EQ(edited->replay_needed.load(), 0u);

      EXPECT_EQ(Qv__RedoHistoryAction(edited), 1u);
      EXPECT_EQ(Pixels(edited), both);
      EXPECT_EQ(Qv_NewestAction(edited), second);
      EXPECT_EQ(Count(edited->history2), 0u);

      Qv_RedoAllLayerActions(edited->current_layer);
      EXPECT_EQ(Pixels(edited), both) << "a replay from the history paints the same";
    }
  }
}

// The box an image tells changed while it is listened to: the union of its
// data-change notices (empty when x1 > x2).
struct ToldBox {
  LONG x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  static void Hear(IPTR user, ULONG, ULONG, IPTR *values) {
    auto *box = reinterpret_cast<ToldBox *>(user);
    const LONG a = Qv_WordToLONG(values[2]), b = Qv_WordToLONG(values[3]);
    const LONG c = Qv_WordToLONG(values[4]), d = Qv_WordToLONG(values[5]);
    if (box->x1 > box->x2) {
      *box = {a, b, c, d};
      return;
    }
    box->x1 = std::min(box->x1, a), box->y1 = std::min(box->y1, b);
    box->x2 = std::max(box->x2, c), box->y2 = std::max(box->y2, d);
  }
  bool operator==(const ToldBox &) const = default;
};

std::ostream &operator<<(std::ostream &out, const ToldBox &b) {
  return out << "(" << b.x1 << ", " << b.y1 << ")-(" << b.x2 << ", " << b.y2 << ")";
}

// Undoing a stroke rebuilds the whole layer, but only the stroke's box is
// recomposited and redrawn: the box the image tells is exactly the pixels
// that changed, and the pixels on its edges (and everywhere) are those of
// painting the older strokes alone. The older stroke may lie under, over,
// beside or around the undone one, in the same rows or not.
TEST_F(History, UndoOfAStrokeTellsExactlyItsBoxAndGivesBackTheOldPixels) {
  struct Case {
    const char *name;
    ULONG older, older_value, newest, newest_value;
    ToldBox told;
  };
  const Case cases[] = {
      {"overlapping, past the older one's right and bottom edges", Box(2, 2, 9, 7), 200, Box(6, 4, 20, 12), 120,
       {6, 4, 20, 12}},
      {"left of the older one in its rows", Box(12, 3, 20, 10), 200, Box(1, 5, 4, 6), 120, {1, 5, 4, 6}},
      {"inside the older one, another value", Box(2, 2, 20, 12), 200, Box(5, 5, 8, 9), 90, {5, 5, 8, 9}},
      {"inside the older one, its value: nothing changes", Box(2, 2, 20, 12), 200, Box(5, 5, 8, 9), 200, {}},
      {"at the picture's corner", Box(4, 4, 10, 10), 200, Box(0, 0, 23, 15), 60, {0, 0, 23, 15}},
  };
  for (const Case &c : cases) {
    for (ULONG depth : {24u, 96u}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(depth);
      Qv_Image *older_only = Image(depth);
      Qv_Image *edited = Image(depth);
      ASSERT_TRUE(older_only && edited);
      Stroke(older_only, c.older, c.older_value);
      Stroke(edited, c.older, c.older_value);
      Stroke(edited, c.newest, c.newest_value);

      ToldBox told;
      const IPTR entry = Qv_AddCallBackNotify(Qv_GetImageHandle(edited), Qv_ImageDataModified, Qv_EveryValue,
                                              &ToldBox::Hear, IPTR(&told));
      Qv__UndoHistoryAction(edited, 0, QvHistory_Replay);
      Qv_RemoveNotify(Qv_GetImageHandle(edited), entry);
      EXPECT_EQ(told, c.told);
      EXPECT_EQ(Pixels(edited), Pixels(older_only));
      EXPECT_EQ(Coverage(edited->current_layer), Coverage(older_only->current_layer));

      // Redone, the stroke is back whole, and a second undo again tells
      // only its box (the first one left the layer's extent tight).
      ASSERT_EQ(Qv__RedoHistoryAction(edited), 1u);
      told = {};
      const IPTR again = Qv_AddCallBackNotify(Qv_GetImageHandle(edited), Qv_ImageDataModified, Qv_EveryValue,
                                              &ToldBox::Hear, IPTR(&told));
      Qv__UndoHistoryAction(edited, 0, QvHistory_Replay);
      Qv_RemoveNotify(Qv_GetImageHandle(edited), again);
      EXPECT_EQ(told, c.told) << "second undo";
      EXPECT_EQ(Pixels(edited), Pixels(older_only)) << "second undo";
    }
  }
}

// An undone or redone step is a finished edit: the root image tells its
// listeners (the thumbnails), as it does when a stroke's button is let go,
// since only the box the step changed is marked modified.
TEST_F(History, AnUndoneOrRedoneStepIsToldAsAFinishedEdit) {
  Qv_Image *root = NewImage(QvImageKind_Image, 4, 4, 24);
  ASSERT_NE(root, nullptr);
  Qv_Image *image = Image(24);
  ASSERT_NE(image, nullptr);
  Stroke(image, Box(2, 2, 9, 7), 200);
  Qv_ImageBase->RootImage = root;
  std::vector<IPTR> told;
  const IPTR entry = Qv_AddCallBackNotify(
      Qv_GetImageHandle(root), Qv_LayerEdited, Qv_EveryValue,
      [](IPTR user, ULONG, ULONG, IPTR *values) { reinterpret_cast<std::vector<IPTR> *>(user)->push_back(values[0]); },
      IPTR(&told));
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(told, std::vector<IPTR>{IPTR(image)}) << "undo";
  EXPECT_EQ(Qv__RedoHistoryAction(image), 1u);
  EXPECT_EQ(told, (std::vector<IPTR>{IPTR(image), IPTR(image)})) << "redo";
  Qv_RemoveNotify(Qv_GetImageHandle(root), entry);
  Qv_ImageBase->RootImage = nullptr;
  Qv_DisposeImageObject(root);
}

TEST_F(History, UndoStopsAtStepsThatForbidItAndTakesLinkedStepsTogether) {
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  const ULONG a = Stroke(image, Box(1, 1, 4, 4));
  const ULONG b = Stroke(image, Box(5, 5, 8, 8));
  const ULONG c = Stroke(image, Box(9, 9, 12, 12));
  // c goes with the step before it.
  Qv_DoMethod(c, Qv_SetActionFlags, 2 | QvActionFlag_UndoWithNext);
  const ULONG before = Count(image->history);
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(Count(image->history), before - 2);
  EXPECT_EQ(Qv_NewestAction(image), a);
  EXPECT_EQ(Qv_DoMethod(image->history2, Qv_GetFirstItem), b) << "the last undone is first to redo";

  // A step that can no longer be undone stays, and so does all older.
  Qv_DoMethod(a, Qv_SetActionUndoable, 0);
  EXPECT_EQ(Qv__UndoHistoryAction(image, a, QvHistory_Replay), 0u);
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(Qv_NewestAction(image), a);

  // One redo brings back the steps undone together.
  EXPECT_EQ(Qv__RedoHistoryAction(image), 1u);
  EXPECT_EQ(Qv_NewestAction(image), c) << "c comes back with b";
  EXPECT_EQ(Count(image->history2), 0u);

  // A no-undo entry on the way stops the whole step.
  Qv_DoMethod(a, Qv_SetActionUndoable, 1);
  Qv_DoMethod(a, Qv_SetActionFlags, 2 | QvActionFlag_NoUndo);
  Qv_DoMethod(b, Qv_SetActionFlags, 2 | QvActionFlag_UndoWithNext);
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(Qv_NewestAction(image), c);
}

// An effect applied to the image goes into its committed pixels once:
// every replay of the layer (undoing a later stroke, a fill, or asking for
// one) starts at the effect and keeps its result, undoing it gives back the
// pixels from before it, and a redo applies it once more. Brightness +10
// adds trunc(10 x 255 / 100) = 25 to the grey.
TEST_F(History, AnAppliedEffectStaysAppliedOnceThroughReplays) {
  constexpr UBYTE kBrighter = kGrey + 25;
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  const ULONG mode = Qv_CreateObject("AdjustMode");
  ASSERT_NE(mode, 0u);
  Qv_DoMethod(mode, Qv_SetModeRequester, 1);
  Qv_DoMethod(mode, Qv_SetAdjustBrightness, 10);
  const ULONG effect = Qv_CreateObject("ApplyModeAction", Qv_SetActionImage, image);
  Qv_DoMethod(effect, Qv_SetFillActionOperand, mode);
  ASSERT_EQ(Qv_AddImageAction(image, effect, 0), 1u);
  ASSERT_EQ(Qv_DoMethod(effect, Qv_PerformAction), 1u);
  ASSERT_EQ(image->undo_g[0][0], kBrighter);

  const std::function<void()> replays[] = {
      [&] {
        Stroke(image, Box(2, 2, 5, 5));
        Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
      },
      [&] {
        Qv_DoImageMethod(image, Qv_FillLayer, image->current_layer);
        Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
      },
      [&] { Qv_RedoAllLayerActions(image->current_layer); },
  };
  for (size_t i = 0; i < std::size(replays); ++i) {
    SCOPED_TRACE(i);
    replays[i]();
    EXPECT_EQ(Qv_NewestAction(image), effect);
    EXPECT_EQ(image->undo_g[0][0], kBrighter) << "committed";
    EXPECT_EQ(image->data_g[0][0], kBrighter) << "shown";
  }
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(image->undo_g[0][0], kGrey) << "the pixels from before the effect";
  EXPECT_EQ(image->data_g[7][9], kGrey);
  ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
  EXPECT_EQ(image->undo_g[0][0], kBrighter) << "a redo applies it once";
  Qv_RedoAllLayerActions(image->current_layer);
  EXPECT_EQ(image->undo_g[0][0], kBrighter);
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  EXPECT_EQ(image->undo_g[0][0], kGrey);
}

// Undo and redo on one thread while another records strokes: each side
// holds the image as the history asks, and every step ends in one list.
TEST_F(History, UndoAndRecordingOnTwoThreadsKeepEveryStep) {
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  for (int i = 0; i < 4; ++i) Stroke(image, Box(i, i, i + 3, i + 3));
  const ULONG before = Count(image->history);
  constexpr int kRounds = 40;
  std::thread painter([&] {
    for (int i = 0; i < kRounds; ++i) {
      Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
      ASSERT_TRUE(locked);
      Stroke(image, Box(i % 20, i % 12, i % 20 + 2, i % 12 + 2));
    }
  });
  for (int i = 0; i < kRounds; ++i) {
    Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
    Qv__RedoHistoryAction(image);
  }
  painter.join();
  while (Qv__RedoHistoryAction(image)) {
  }
  EXPECT_EQ(Count(image->history), before + kRounds);
  EXPECT_EQ(image->record_hold.load(), 0u);
  EXPECT_EQ(image->notify_hold.load(), 0);
  EXPECT_EQ(image->redraw_enable.load(), 1u);
}

// ---- the undo budget -------------------------------------------------------------------

TEST_F(History, TheBudgetReleasesTheOldestSnapshotsFirstIn64Bits) {
  EXPECT_EQ(Qv__HistoryBudgetBytes(2, 40000, 40000, 96), 2ull * 40000 * 40000 * 12);
  EXPECT_EQ(Qv__HistoryBudgetBytes(1, 70000, 70000, 24), 70000ull * 70000 * 3);

  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  constexpr uint64_t kGB = 1ull << 30;
  struct Case {
    std::vector<uint64_t> held;  // oldest first
    uint64_t budget;
    std::vector<bool> kept;      // oldest first
  };
  const Case cases[] = {
      {{3 * kGB, 3 * kGB, 3 * kGB}, 5 * kGB, {false, false, true}},
      {{3 * kGB, 3 * kGB, 3 * kGB}, 6 * kGB, {false, true, true}},
      {{5 * kGB, 1, 5 * kGB}, 0, {true, true, true}},  // no budget: nothing goes
      {{kGB, 0, 4 * kGB + 1}, 4 * kGB, {false, true, false}},
  };
  for (const Case &c : cases) {
    const ULONG list = Qv_CreateObject("ListTree");
    std::vector<ULONG> entries;
    for (uint64_t held : c.held) {
      const ULONG e = Qv_CreateObject("TestStrokeAction");
      reinterpret_cast<TestStroke *>(Qv_GetObjectInstance(e))->memory = held;
      Qv_DoMethod(list, Qv_AddHead, e);
      entries.push_back(e);
    }
    Qv__ApplyUndoBudget(list, c.budget);
    for (size_t i = 0; i < entries.size(); ++i)
      EXPECT_EQ(Qv_DoMethod(entries[i], Qv_GetActionUndoable) != 0, c.kept[i]) << "entry " << i;
    Qv_DisposeObject(list);
  }

  // Through recording: a budget of one image-sized buffer and two steps of
  // that size keep the newer when a third barrier is recorded.
  Qv_ImageBase->UndoBudget = 1;
  const uint64_t size = uint64_t(kW) * kH * 3;
  const std::vector<ULONG> steps = Barriers(image, {size, size, 0});
  EXPECT_EQ(Qv_DoMethod(steps[0], Qv_GetActionUndoable), 0u);
  EXPECT_EQ(Qv_DoMethod(steps[1], Qv_GetActionUndoable), 1u);
  EXPECT_EQ(image->undo_budget, size);
}

// The layers a whole-image step keeps for later rebuilds count against the
// undo budget: a long run of inversions between strokes holds a bounded
// number of layer copies, undo stops where the budget ended it, and what
// it undoes and redoes paints as before.
TEST_F(History, KeptLayerCopiesCountAgainstTheUndoBudget) {
  // An inversion undone by inverting again rounds in the last place.
  const auto Near = [](const std::vector<float> &got, const std::vector<float> &want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
      if (std::abs(got[i] - want[i]) > 1e-5f) return false;
    return true;
  };
  for (ULONG depth : {24u, 96u}) {
    SCOPED_TRACE(depth);
    Qv_ImageBase->UndoBudget = 1;
    Qv_Image *image = Image(depth);
    ASSERT_TRUE(image);
    Stroke(image, Box(2, 2, 9, 7), 200);
    constexpr int kSteps = 12;
    std::vector<std::vector<float>> after;  // the picture after each stroke
    for (int i = 0; i < kSteps; ++i) {
      Qv_DoImageMethod(image, Qv_InvertImage);
      Stroke(image, Box(1 + i % 5, 9, 6 + i % 7, 12), 100 + 10 * i);
      after.push_back(Pixels(image));
    }
    const ULONG history = image->history;
    int keeping = 0;
    uint64_t kept = 0;
    for (ULONG e = ULONG(Qv_DoMethod(history, Qv_GetFirstItem)); e;
         e = ULONG(Qv_DoMethod(history, Qv_GetNextItem, e))) {
      const uint64_t bytes = Qv_DoMethod(e, Qv_GetActionKeptSize);
      keeping += bytes != 0;
      kept += bytes;
    }
    // A copy of the one paint layer is a third of an image-sized buffer:
    // the budget's buffer, the copies in use and those of the step it
    // ended.
    EXPECT_LE(keeping, 5) << "steps still keeping layer copies";
    uint64_t stored = 0, held = 0;
    Qv__GetHistorySizes(history, &stored, &held);
    EXPECT_GE(held - stored, kept) << "the copies are counted as held";

    int undone = 0;
    while (undone <= 2 * kSteps && Qv_HistoryUndoEnd(image) == QvUndoEnd_None) {
      Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
      ++undone;
      if (undone % 2 == 0 && undone / 2 < kSteps) {
        EXPECT_TRUE(Near(Pixels(image), after[size_t(kSteps - 1 - undone / 2)])) << "after " << undone << " undos";
      }
    }
    EXPECT_LT(undone, 2 * kSteps) << "the budget ends undo";
    EXPECT_EQ(Qv_HistoryUndoEnd(image), ULONG(QvUndoEnd_Budget));
    while (Qv__RedoHistoryAction(image) == QvHistoryStep_Done) {
    }
    EXPECT_TRUE(Near(Pixels(image), after.back()));
    Qv_RedoAllLayerActions(image->current_layer);
    EXPECT_TRUE(Near(Pixels(image), after.back())) << "a replay paints the same";
  }
}

// Undo that cannot take the newest step back knows why: the budget let its
// snapshot go, or a layer was added after it; the picture as it was opened
// is no loss. Each cause is told once per image.
TEST_F(History, UndoKnowsWhyItStopsShortOfTheOpenedPicture) {
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  Stroke(image, Box(1, 1, 4, 4));
  EXPECT_EQ(Qv_HistoryUndoEnd(image), ULONG(QvUndoEnd_None));
  Qv_ImageBase->UndoBudget = 1;
  const uint64_t size = uint64_t(kW) * kH * 3;
  Barriers(image, {size, size, 0});
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Qv_HistoryUndoEnd(image), ULONG(QvUndoEnd_None));
    Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  }
  EXPECT_EQ(Qv_HistoryUndoEnd(image->current_layer), ULONG(QvUndoEnd_Budget)) << "asked through a layer";
  EXPECT_EQ(Qv_TakeUndoEndToTell(image, QvUndoEnd_Budget), ULONG(QvUndoEnd_Budget));
  EXPECT_EQ(Qv_TakeUndoEndToTell(image, QvUndoEnd_Budget), ULONG(QvUndoEnd_None)) << "told once";

  Qv_ImageBase->UndoBudget = 0;
  Qv_Image *layered = Image(24);
  ASSERT_TRUE(layered);
  Stroke(layered, Box(1, 1, 4, 4));
  Stroke(layered, Box(5, 5, 8, 8));
  ASSERT_NE(Qv_DoImageMethod(layered, Qv_NewLayer, 1, kW, kH, 8), 0u);
  EXPECT_EQ(Qv_HistoryUndoEnd(layered), ULONG(QvUndoEnd_LayersChanged));
  EXPECT_EQ(Qv_TakeUndoEndToTell(layered, QvUndoEnd_LayersChanged), ULONG(QvUndoEnd_LayersChanged));
  EXPECT_EQ(Qv_TakeUndoEndToTell(layered, QvUndoEnd_Budget), ULONG(QvUndoEnd_Budget)) << "each cause once";

  // The marker of the picture as it was opened is where undo starts.
  const ULONG loaded = Qv_CreateObject("TestStrokeAction");
  Qv_DoMethod(loaded, Qv_SetActionFlags, 1 | QvActionFlag_NoUndo);
  ASSERT_EQ(Qv_AddImageAction(layered, loaded, 0), 1u);
  EXPECT_EQ(Qv_HistoryUndoEnd(layered), ULONG(QvUndoEnd_None));
}

// A step takes the cause of its ended undo with it when it is disposed,
// whether a single step or a group of them: a long session keeps no word
// for the steps it dropped.
TEST_F(History, ADisposedStepTakesTheCauseOfItsEndedUndoWithIt) {
  ASSERT_EQ(Qv_InitActionGroupClass(Qv_GetGlobalData()), 1u);
  const auto stroke = [] {
    const ULONG e = Qv_CreateObject("TestStrokeAction");
    reinterpret_cast<TestStroke *>(Qv_GetObjectInstance(e))->memory = 64;
    return e;
  };
  const ULONG group = Qv_CreateObject("ActionGroup");
  ASSERT_NE(group, 0u);
  Qv_DoMethod(group, Qv_AddTail, stroke());
  for (const ULONG step : {stroke(), group}) {
    Qv_ReleaseUndoData(step, 0, QvUndoEnd_Released);
    ASSERT_EQ(Qv_UndoEndOf(step), ULONG(QvUndoEnd_Released));
    Qv_DisposeObject(step);
    EXPECT_EQ(Qv_UndoEndOf(step), ULONG(QvUndoEnd_Other)) << "the cause is kept after its step went";
  }
  Qv_CleanupActionGroupClass();
}

// ---- whole-image steps between strokes ----------------------------------------------

// A turn, a scale, a depth change, a crop, an inversion, an applied effect
// or a button between two strokes: taking back the later stroke rebuilds
// the layer from what the step made of the earlier one, and the steps
// after go back and forth whole.
TEST_F(History, StrokesBeforeAWholeImageStepStayAsTheStepLeftThem) {
  constexpr ULONG kTurnFlags = QvTransform_WithLayers | QvTransform_Quiet;
  struct Case {
    const char *what;
    std::vector<TagItem> tags;
    std::vector<LONG> corners;  // a crop's; none for a transform
    // A step the image's own method records and performs; it returns it.
    std::function<ULONG(Qv_Image *)> made;
    // How far a float picture may come back from the step's undo: an
    // inversion undone by inverting again rounds in the last place.
    float undone_within = 0;
    // A step that adds a layer leaves the steps before it no undo.
    bool adds_layer = false;
  };
  const Case cases[] = {
      {"quarter turn", {{Qv_SetActionRotation, 90}, {Qv_SetTransformActionFlags, kTurnFlags}}, {}},
      {"quarter turn back", {{Qv_SetActionRotation, ULONG(-90)}, {Qv_SetTransformActionFlags, kTurnFlags}}, {}},
      {"half turn", {{Qv_SetActionRotation, 180}, {Qv_SetTransformActionFlags, kTurnFlags}}, {}},
      {"30 degrees", {{Qv_SetActionRotation, 30}, {Qv_SetTransformActionFlags, kTurnFlags | QvTransform_Smooth}}, {}},
      {"scale",
       {{Qv_SetTransformActionWidth, 2 * kW}, {Qv_SetTransformActionHeight, kH + 5},
        {Qv_SetTransformActionFlags, kTurnFlags}},
       {}},
      {"depth", {{Qv_SetTransformActionFlags, 0}}, {}},
      {"crop", {{Qv_SetActionQualifier, 1}}, {3, 2, 20, 2, 20, 14, 3, 14}},
      {"invert image", {}, {},
       [](Qv_Image *image) {
         Qv_DoImageMethod(image, Qv_InvertImage);
         return Qv_NewestAction(image);
       },
       1e-6f},
      // As OK in an effect's requester leaves it: the mode bound to the
      // current layer, the step recorded on the image.
      {"applied effect", {}, {},
       [](Qv_Image *image) {
         const ULONG step = Qv_CreateObject("ApplyModeAction", Qv_SetActionImage, image);
         const ULONG mode = Qv_CreateObject("AdjustMode");
         Qv_AddImageAction(image, step, 0);
         Qv_DoMethod(mode, Qv_SetModeRequester, 1);
         Qv_DoMethod(mode, Qv_SetModeImage, image->current_layer);
         Qv_DoMethod(mode, Qv_SetAdjustBrightness, 10);
         Qv_DoMethod(step, Qv_SetFillActionOperand, mode);
         Qv_DoMethod(step, Qv_PerformAction);
         return step;
       }},
      // A button away from both strokes; the later stroke goes on the
      // first layer again, as when it is picked in the layers panel.
      {"button", {}, {},
       [](Qv_Image *image) {
         Qv_Image *painted = image->current_layer;
         const ULONG step = Qv_CreateObject("ButtonAction", QvTAG_Done);
         for (const auto &[x, y] : {std::pair{12, 3}, {22, 3}, {22, 9}, {12, 9}}) {
           TagItem point[] = {{Qv_SetActionX, qv::ToWord(x)}, {Qv_SetActionY, qv::ToWord(y)}, {QvTAG_Done, 0}};
           Qv_DoMethod(step, Qv_AddActionPoint, point);
         }
         Qv_AddImageAction(image, step, 0);
         Qv_DoMethod(step, Qv_PerformAction);
         Qv_DoImageMethod(image, Qv_SetCurrentLayer, painted);
         return step;
       },
       0, true},
  };
  for (ULONG depth : {24u, 96u}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << depth << " " << c.what);
      Qv_Image *image = Image(depth);
      ASSERT_TRUE(image);
      const std::vector<float> blank = Pixels(image);
      const ULONG first = Stroke(image, Box(2, 2, 9, 7), 200);
      const std::vector<float> stroked = Pixels(image);
      ULONG step = 0;
      if (c.made) {
        step = c.made(image);
        ASSERT_NE(step, first) << "no step was recorded";
      } else {
        std::vector<TagItem> tags = c.tags;
        if (std::string(c.what) == "depth") tags[0].ti_Data = depth == 24 ? QvTransform_ToFloat : QvTransform_To8Bit;
        tags.insert(tags.begin(), {Qv_SetActionImage, reinterpret_cast<IPTR>(image)});
        tags.push_back({QvTAG_Done, 0});
        step = Qv_CreateObjectA(c.corners.empty() ? "TransformAction" : "CropAction", tags.data());
        for (size_t i = 0; i + 1 < c.corners.size(); i += 2) {
          TagItem point[] = {{Qv_SetActionX, qv::ToWord(c.corners[i])},
                             {Qv_SetActionY, qv::ToWord(c.corners[i + 1])},
                             {QvTAG_Done, 0}};
          Qv_DoMethod(step, Qv_AddActionPoint, point);
        }
        ASSERT_EQ(Qv_AddImageAction(image, step, 0), 1u);
        ASSERT_EQ(Qv_DoMethod(step, Qv_PerformAction), 1u);
      }
      const std::vector<float> stepped = Pixels(image);
      const ULONG later = Stroke(image, Box(1, 9, 6, 12), 120);
      const std::vector<float> done = Pixels(image);
      ASSERT_NE(done, stepped);

      ASSERT_EQ(Qv__UndoHistoryAction(image, later, QvHistory_Replay), 1u);
      EXPECT_EQ(Pixels(image), stepped) << "the earlier stroke stays as the step left it";
      const auto near = [&c](const std::vector<float> &got, const std::vector<float> &want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
          if (std::abs(got[i] - want[i]) > c.undone_within) return false;
        return true;
      };
      ASSERT_EQ(Qv__UndoHistoryAction(image, step, QvHistory_Replay), 1u);
      EXPECT_TRUE(near(Pixels(image), stroked)) << "the stroke, without the step";
      if (c.adds_layer) {
        EXPECT_EQ(Qv_DoMethod(first, Qv_GetActionUndoable), 0u);
      } else {
        ASSERT_EQ(Qv__UndoHistoryAction(image, first, QvHistory_Replay), 1u);
        EXPECT_TRUE(near(Pixels(image), blank)) << "the picture before the stroke";
        ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
      }
      for (int i = 0; i < 2; ++i) ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
      EXPECT_EQ(Pixels(image), done);
      Qv_RedoAllLayerActions(image->current_layer);
      EXPECT_EQ(Pixels(image), done) << "a replay after the redone step paints the same";
    }
  }
}

// A button whose settings or box are changed after it was made: taking
// back a later stroke rebuilds the painted layer from its kept copy and
// leaves the button as it now shows. A float picture shows the button in
// its colour as an 8-bit one does.
TEST_F(History, AButtonChangedAfterItWasMadeStaysAsChangedThroughRebuilds) {
  struct Case {
    const char *what;
    std::function<void(ULONG)> change;
  };
  const Case cases[] = {
      {"colour", [](ULONG button) { Qv_DoMethod(button, Qv_SetButtonColour, 0x20C040); }},
      {"softness", [](ULONG button) { Qv_DoMethod(button, Qv_SetButtonBevel, 2); }},
      {"box", [](ULONG button) {
         LONG xy[8] = {6, 0, 22, 0, 22, 15, 6, 15};
         Qv__WriteActionPoints(button, xy, 4);
         Qv_DoMethod(button, Qv_ComputeActionBox);
       }},
  };
  std::map<std::string, std::vector<float>> shown_in_bytes;
  for (ULONG depth : {24u, 96u}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << depth << " " << c.what);
      Qv_Image *image = Image(depth);
      ASSERT_TRUE(image);
      Qv_Image *painted = image->current_layer;
      Stroke(image, Box(2, 2, 9, 7), 200);
      const ULONG button = Qv_CreateObject("ButtonAction", QvTAG_Done);
      LONG xy[8] = {10, 1, 23, 1, 23, 15, 10, 15};
      Qv__WriteActionPoints(button, xy, 4);
      ASSERT_EQ(Qv_AddImageAction(image, button, 0), 1u);
      ASSERT_EQ(Qv_DoMethod(button, Qv_PerformAction), 1u);
      const std::vector<float> made = Pixels(image);
      c.change(button);
      const std::vector<float> changed = Pixels(image);
      ASSERT_NE(changed, made) << "the change shows";
      // A float picture shows the button as an 8-bit one does.
      std::vector<float> &bytes = shown_in_bytes[c.what];
      if (depth == 24) bytes = changed;
      else
        for (size_t i = 0; i < changed.size() && i < bytes.size(); ++i)
          ASSERT_NEAR(changed[i] * 255.0f, bytes[i], 1.5f) << "at " << i / 3 % kW << "," << i / 3 / kW;
      Qv_DoImageMethod(image, Qv_SetCurrentLayer, painted);
      const ULONG later = Stroke(image, Box(1, 9, 6, 12), 120);
      ASSERT_NE(Pixels(image), changed);
      ASSERT_EQ(Qv__UndoHistoryAction(image, later, QvHistory_Replay), 1u);
      EXPECT_EQ(Pixels(image), changed) << "the button as it was changed, the earlier stroke kept";
      ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
      Qv_RedoAllLayerActions(painted);
      ASSERT_EQ(Qv__UndoHistoryAction(image, later, QvHistory_Replay), 1u);
      EXPECT_EQ(Pixels(image), changed) << "the same after a redo, a replay and an undo";
    }
  }
}

// ---- collapses ---------------------------------------------------------------------------

TEST_F(History, UndoOfAFixOrAFlattenGivesBackTheLayersAndTheBase) {
  for (ULONG depth : {24u, 96u}) {
    for (ULONG method : {ULONG(Qv_FixLayer), ULONG(Qv_FlattenImage)}) {
      SCOPED_TRACE(testing::Message() << depth << " " << std::hex << method);
      Qv_Image *image = Image(depth);
      ASSERT_TRUE(image);
      Qv_Image *layer = image->current_layer;
      Stroke(image, Box(3, 3, 10, 9), 255);
      const std::vector<float> shown = Pixels(image), coverage = Coverage(layer);
      Qv_DoImageMethod(image, method, 0);
      EXPECT_EQ(Pixels(image), shown) << "baking changes nothing on screen";
      const ULONG collapse = Qv_NewestAction(image);
      ASSERT_EQ(Qv_GetObjectClassID(collapse), QvClassID_CollapseAction);
      if (method == Qv_FlattenImage) {
        EXPECT_EQ(first_layer(image), nullptr);
      } else {
        EXPECT_EQ(Coverage(layer), std::vector<float>(kW * kH, 0.0f)) << "the fix empties the layer";
      }
      ASSERT_EQ(Qv__UndoHistoryAction(image, collapse, QvHistory_Replay), 1u);
      EXPECT_EQ(first_layer(image), layer);
      EXPECT_EQ(Coverage(layer), coverage);
      EXPECT_EQ(Pixels(image), shown);
      // The base beneath the layer is the grey from before.
      const float grey = depth == 96 ? kGrey / 255.0f : float(kGrey);
      EXPECT_FLOAT_EQ(depth == 96 ? image->fundo_r[5][5] : float(image->undo_r[5][5]), grey);
    }
  }
}

// Pixels a medium wrote straight into the image (a smudge) wait, with the
// compositor stopped, for the next step: it fixes them first, so the step
// shows, the edit stays and is committed, and paint put on the layer
// meanwhile is baked with it rather than dropped.
TEST_F(History, PixelsEditedInTheImageAreFixedWithTheLayersByTheNextStep) {
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  Qv_Image *layer = image->current_layer;
  image->data_b[2][2] = 200;
  image->restore_pending = 1;
  Qv_RenderRectangle(layer, 12, 2, 14, 4, 255, 0xFFFFFF);
  Qv_ModifiedLayer(layer, 12, 2, 14, 4);
  Stroke(image, Box(3, 8, 6, 10), 255);
  EXPECT_EQ(image->restore_pending, 0u);
  EXPECT_EQ(image->data_b[2][2], 200) << "the edit was lost";
  EXPECT_EQ(image->undo_b[2][2], 200) << "the edit was not committed";
  for (const auto &[x, y] : {std::pair{13, 3}, std::pair{4, 9}}) {
    SCOPED_TRACE(testing::Message() << x << "," << y);
    EXPECT_EQ(image->data_r[y][x], 255);
    EXPECT_EQ(image->data_g[y][x], 0);
  }
  EXPECT_EQ(image->undo_r[3][13], 255) << "the layer's paint was dropped by the fix";
}

// Spans beyond 65535 columns are saved and written back whole.
TEST_F(History, AFixOfAnImageWiderThan65535ColumnsUndoes) {
  constexpr LONG kWide = 70000;
  Qv_Image *image = NewImage(QvImageKind_Image, kWide, 2, 24);
  ASSERT_NE(image, nullptr);
  images_.push_back(image);
  Qv_RenderRectangle(image, 0, 0, kWide - 1, 1, 255, kGrey * 0x010101u);
  Qv_CopyImageToUndoData(image, 0, 0, kWide - 1, 1, 0, 0);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, kWide, 2, 8));
  ASSERT_NE(layer, nullptr);
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
  Qv_DoImageMethod(layer, Qv_SetLayerColourRGB, kRed);
  Qv_RenderRectangle(layer, kWide - 10, 0, kWide - 1, 1, 255, 0xFFFFFF);
  Qv_ModifiedImageData(layer, kWide - 10, 0, kWide - 1, 1);
  Qv_DoImageMethod(image, Qv_FixLayer, 0);
  EXPECT_EQ(image->undo_r[1][kWide - 5], 255);
  EXPECT_EQ(image->undo_g[1][kWide - 5], 0);
  EXPECT_EQ(image->undo_r[1][kWide - 20], kGrey);
  ASSERT_EQ(Qv__UndoHistoryAction(image, Qv_NewestAction(image), QvHistory_Replay), 1u);
  EXPECT_EQ(image->undo_r[1][kWide - 5], kGrey);
  EXPECT_EQ(image->undo_g[1][kWide - 5], kGrey);
}

// ---- history files ----------------------------------------------------------------------

TEST_F(History, ASavedHistoryReplaysOnAFreshImageToTheSamePixels) {
  for (ULONG depth : {24u, 96u}) {
    SCOPED_TRACE(depth);
    Qv_Image *original = Image(depth);
    ASSERT_TRUE(original);
    Stroke(original, Box(1, 2, 8, 9), 180);
    Stroke(original, Box(5, 0, 22, 6), 90);
    Qv_DoImageMethod(original->current_layer, Qv_SetLayerColourRGB, 0x00FF00);
    Stroke(original, Box(10, 8, 20, 15), 255);
    Polygon(original, 3, 10, 12, 14);  // a stroke action with its points
    Qv_FullProcessImage(original);
    const std::string path = TempFile();
    ASSERT_EQ(Qv_SaveImageActions(original, path.c_str()), 1u);

    Qv_Image *fresh = Image(depth);
    ASSERT_TRUE(fresh);
    const ULONG undone = Stroke(fresh, Box(0, 0, 3, 3));
    Qv__UndoHistoryAction(fresh, undone, QvHistory_Replay);
    ASSERT_EQ(Count(fresh->history2), 1u);
    ASSERT_EQ(Qv_LoadImageActions(fresh, path.c_str()), 1u);
    Qv_FullProcessImage(fresh);
    EXPECT_EQ(Pixels(fresh), Pixels(original));
    EXPECT_EQ(Count(fresh->history), Count(original->history));
    EXPECT_EQ(Count(fresh->history2), 0u) << "loading a history clears the redo list";
  }
}

// A step that made or moved a layer is read back as such: replayed, it
// deletes no layer.
TEST_F(History, AStepThatMadeOrMovedALayerIsReadBackWithoutDeletingOne) {
  for (ULONG kind : {ULONG(QvLayerStep_Added), ULONG(QvLayerStep_Moved)}) {
    SCOPED_TRACE(kind);
    Qv_Image *original = Image(24);
    ASSERT_TRUE(original);
    Stroke(original, Box(1, 2, 8, 9));
    const ULONG step = Qv_CreateObject("DisposeImageAction", Qv_SetActionLayer, original->current_layer,
                                       Qv_SetDisposeActionKind, kind, QvTAG_Done);
    ASSERT_EQ(Qv_AddLayerAction(original->current_layer, step, 0), 1u);
    const std::string path = TempFile();
    ASSERT_EQ(Qv_SaveImageActions(original, path.c_str()), 1u);

    Qv_Image *fresh = Image(24);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(Qv_LoadImageActions(fresh, path.c_str()), 1u);
    EXPECT_EQ(Qv_DoMethod(Qv_NewestAction(fresh), Qv_GetDisposeActionKind), kind);
    EXPECT_TRUE(fresh->current_layer && fresh->current_layer->owner == fresh) << "the layer was deleted";
  }
}

TEST_F(History, DamagedHistoriesAreRefusedWithNothingChanged) {
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  Stroke(image, Box(2, 2, 6, 6));
  const std::string good = TempFile();
  ASSERT_EQ(Qv_SaveImageActions(image, good.c_str()), 1u);
  std::string text;
  {
    std::ifstream in(good, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_NE(text.find("TestStrokeAction"), std::string::npos);
  std::string many = "ListTree\n{\n";
  for (ULONG i = 0; i <= QvHistory_MaxEntries; ++i) many += "ColourAction\n{\n}\n";
  many += "}\n";
  const struct {
    const char *what;
    std::string text;
  } cases[] = {
      {"unknown class", "ListTree\n{\nNoSuchAction\n{\n}\n}\n"},
      {"a class that is no action", "ListTree\n{\nGroup\n{\n}\n}\n"},
      {"a list that is no history", "Group\n{\nColourAction\n{\n}\n}\n"},
      {"a point that is no point", "ListTree\n{\nColourAction\n{\nColourAction\n{\n}\n}\n}\n"},
      {"a name that is no identifier", "ListTree\n{\n../Evil\n{\n}\n}\n"},
      {"too many entries", many},
      {"cut text", text.substr(0, text.size() / 2)},
      // Numbers too large for a coordinate are read as 2^31 - 1 (or its
      // negative); a line to such a point would step across 2^31 pixels.
      {"a point far beyond the image",
       "ListTree\n{\nRootAction\n{\nQv_SetActionFlags,\t4,\nPointAction\n{\nQv_SetActionX,\t1,\n"
       "Qv_SetActionY,\t1,\n}\nPointAction\n{\nQv_SetActionX,\t99999999999999999999,\n"
       "Qv_SetActionY,\t3,\n}\n}\n}\n"},
      {"a point far before the image",
       "ListTree\n{\nRootAction\n{\nQv_SetActionFlags,\t4,\nPointAction\n{\nQv_SetActionX,\t2,\n"
       "Qv_SetActionY,\t-99999999999999999999,\n}\n}\n}\n"},
      {"empty", ""},
  };
  const std::vector<float> pixels = Pixels(image);
  const ULONG newest = Qv_NewestAction(image);
  const ULONG count = Count(image->history);
  for (const auto &c : cases) {
    EXPECT_EQ(Qv_LoadImageActions(image, TempFile(c.text).c_str()), 0u) << c.what;
    EXPECT_EQ(Count(image->history), count) << c.what;
    EXPECT_EQ(Qv_NewestAction(image), newest) << c.what;
    EXPECT_EQ(Pixels(image), pixels) << c.what;
  }
  EXPECT_EQ(Qv_LoadImageActions(image, "/nonexistent/history"), 0u);
  EXPECT_EQ(Qv_LoadImageActions(image, good.c_str()), 1u) << "the good file loads";
}

// ---- state and image actions: perform, undo, redo --------------------------------------

TEST_F(History, EveryStateAndImageActionPerformsUndoesAndRedoes) {
  struct Case {
    const char *name;
    // Makes, records and performs the step; returns it.
    std::function<ULONG(History *, Qv_Image *)> make;
    // What the image shows after the step (true) or before it (false).
    std::function<void(Qv_Image *, bool)> check;
  };
  const Case cases[] = {
      {"ColourAction",
       [](History *, Qv_Image *image) {
         Qv_DoImageMethod(image->current_layer, Qv_SetLayerColourRGB, 0xFF0000);
         return Qv_NewestAction(image);
       },
       [](Qv_Image *image, bool done) {
         const Qv_Image *layer = image->current_layer;
         EXPECT_EQ(layer->pending_colour[2], done ? 255 : 0);
         EXPECT_EQ(layer->pending_colour[0], done ? 0 : 255);
         EXPECT_EQ(layer->colour[0], done ? 0 : 255) << "the layer shows the colour";
       }},
      {"MediaSettingsAction",
       [](History *h, Qv_Image *image) {
         h->Media(image);
         const ULONG a = Qv_CreateObject("MediaSettingsAction");
         Qv_AddImageAction(image, a, 0);
         for (int i = 0; i < 5; ++i) Qv_DoMethod(a, kMediaSetters[i], 100 + i);
         Qv_DoMethod(a, Qv_PerformAction);
         return a;
       },
       [](Qv_Image *image, bool done) {
         for (int i = 0; i < 5; ++i)
           EXPECT_EQ(Qv_DoMethod(image->media, kMediaGetters[i]), IPTR(done ? 100 + i : 10 + i)) << i;
       }},
      {"ModeAction",
       [](History *, Qv_Image *image) {
         Qv_Image *layer = image->current_layer;
         const ULONG unknown = Qv_CreateObject("ModeAction", Qv_SetActionLayer, layer);
         Qv_DoMethod(unknown, Qv_SetLayerMode, "Nothing");
         EXPECT_EQ(Qv_DoMethod(unknown, Qv_PerformAction), 0u) << "no class, no mode";
         Qv_DisposeObject(unknown);
         Qv_DoImageMethod(layer, Qv_SetLayerMode, "Other");
         return Qv_NewestAction(image);
       },
       [](Qv_Image *image, bool done) {
         EXPECT_STREQ(image->current_layer->mode_name, done ? "Other" : "StandinPaint");
       }},
      {"PositionAction",
       [](History *, Qv_Image *image) {
         Qv_Image *layer = image->current_layer;
         const ULONG refused = Qv_CreateObject("PositionAction", Qv_SetActionLayer, layer,
                                               Qv_SetPositionActionMode, 1, Qv_SetActionX, 5);
         EXPECT_EQ(Qv_DoMethod(refused, Qv_PerformAction), 0u) << "mode 1 places nothing";
         EXPECT_EQ(layer->pos.x, 0);
         Qv_DisposeObject(refused);
         const ULONG a = Qv_CreateObject("PositionAction", Qv_SetActionLayer, layer, Qv_SetPositionActionMode, 0,
                                         Qv_SetActionX, 3, Qv_SetActionY, 2, Qv_SetActionWidth, kW,
                                         Qv_SetActionHeight, kH);
         Qv_AddLayerAction(layer, a, 0);
         Qv_DoMethod(a, Qv_PerformAction);
         return a;
       },
       [](Qv_Image *image, bool done) {
         EXPECT_EQ(image->current_layer->pos.x, done ? 3 : 0);
         EXPECT_EQ(image->current_layer->pos.y, done ? 2 : 0);
       }},
      {"ApplyModeAction",
       [](History *, Qv_Image *image) {
         const ULONG a = Qv_CreateObject("ApplyModeAction", Qv_SetActionImage, image);
         Qv_DoMethod(a, Qv_SetFillActionOperand, Qv_CreateObject("NegativeMode"));
         Qv_AddImageAction(image, a, 0);
         Qv_DoMethod(a, Qv_PerformAction);
         return a;
       },
       [](Qv_Image *image, bool done) { EXPECT_EQ(image->undo_g[3][3], done ? 255 - kGrey : kGrey); }},
      {"FillImageAction",
       [](History *, Qv_Image *image) {
         Qv_DoImageMethod(image, Qv_FillLayer, image->current_layer);
         return Qv_NewestAction(image);
       },
       [](Qv_Image *image, bool done) {
         EXPECT_EQ(image->current_layer->data_single[3][3], done ? 255 : 0);
         EXPECT_EQ(image->data_r[3][3], done ? 255 : kGrey);
       }},
      {"InvertImageAction",
       [](History *, Qv_Image *image) {
         Qv_DoImageMethod(image, Qv_InvertImage);
         return Qv_NewestAction(image);
       },
       [](Qv_Image *image, bool done) { EXPECT_EQ(image->undo_g[3][3], done ? 255 - kGrey : kGrey); }},
      {"DisposeImageAction",
       [](History *, Qv_Image *image) {
         Stroke(image, Box(0, 0, 5, 5));
         Qv_DoImageMethod(image, Qv_DisposeLayer, image->current_layer);
         return Qv_NewestAction(image);
       },
       [](Qv_Image *image, bool done) {
         EXPECT_EQ(first_layer(image) == nullptr, done);
         if (!done) {
           EXPECT_EQ(first_layer(image)->data_single[2][2], 255) << "the layer comes back painted";
         }
         EXPECT_EQ(image->data_r[2][2], done ? kGrey : 255);
       }},
      {"DisposeImageAction",  // an image layer: its pixels are not in the history
       [](History *, Qv_Image *image) {
         auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 2, kW, kH, 24));
         EXPECT_NE(layer, nullptr);
         Qv_DoImageMethod(image, Qv_DisposeLayer, layer);
         return Qv_NewestAction(image);
       },
       [](Qv_Image *image, bool done) {
         int image_layers = 0;
         for (Qv_Image *l = first_layer(image); l; l = next_layer(l)) image_layers += l->kind == QvImageKind_ImageLayer;
         EXPECT_EQ(image_layers, done ? 0 : 1);
       }},
      {"CollapseAction",
       [](History *, Qv_Image *image) {
         Stroke(image, Box(0, 0, 5, 5));
         Qv_DoImageMethod(image, Qv_FixLayer, 0);
         return Qv_NewestAction(image);
       },
       [](Qv_Image *image, bool done) {
         EXPECT_EQ(image->undo_r[2][2], done ? 255 : kGrey);
         EXPECT_EQ(image->current_layer->data_single[2][2], done ? 0 : 255);
         EXPECT_EQ(image->data_r[2][2], 255);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Qv_Image *image = Image(24);
    ASSERT_TRUE(image);
    const ULONG action = c.make(this, image);
    ASSERT_NE(action, 0u);
    EXPECT_EQ(Qv_GetObjectClassID(action), Qv_FindClassFromName(c.name)->ClassID);
    {
      SCOPED_TRACE("performed");
      c.check(image, true);
    }
    ASSERT_EQ(Qv__UndoHistoryAction(image, action, QvHistory_Replay), 1u);
    {
      SCOPED_TRACE("undone");
      c.check(image, false);
    }
    ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
    SCOPED_TRACE("redone");
    c.check(image, true);
  }
}

}  // namespace
