// The canvas and transform steps on real images, 8-bit and float: crops and
// added space with several layers, undone and redone; placements of a
// layer on four corners (exact for the identity and whole-pixel moves,
// round trips, undo), of the selection; turns, scales and depth changes
// undone to the same pixels, and their snapshots held to the undo budget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Qv/LinkedList.h"
#include "Vls/Actions/classes.h"
#include "Vls/DepthRequester.h"
#include "Vls/Image.h"
#include "Vls/ProgressDisplay.h"
#include "Vls/ScaleRequester.h"
#include "Vls/lib/convert/scale.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/selection.h"
#include "tests/Vls/image_testutil.h"
#include "tests/support/standin_mode.h"

namespace {

#define QV_CANVAS_TEST_ACTIONS(X) \
  X(RootAction) X(PointAction) X(ColourAction) X(ModeAction) X(CollapseAction) X(CropAction) X(TransformAction)

constexpr LONG kW = 24, kH = 16;
constexpr ULONG kRed = 0x0000FF;

// The base pattern: a value per pixel and channel that tells every pixel apart.
UBYTE Pattern(LONG x, LONG y, int channel) { return UBYTE(20 + (x * 7 + y * 13 + channel * 50) % 200); }

float Value(const Qv_Image *image, bool base, int channel, LONG x, LONG y) {
  if (image->depth == 96) {
    float **planes[2][3] = {{image->fdata_r, image->fdata_g, image->fdata_b}, {image->fundo_r, image->fundo_g, image->fundo_b}};
    return planes[base][channel][y][x] * 255.0f;
  }
  UBYTE **planes[2][3] = {{image->data_r, image->data_g, image->data_b}, {image->undo_r, image->undo_g, image->undo_b}};
  return planes[base][channel][y][x];
}

// Every value of the shown (base false) or committed (base true) planes.
std::vector<float> Planes(const Qv_Image *image, bool base = false) {
  std::vector<float> out;
  for (LONG y = 0; y < LONG(image->height); ++y)
    for (LONG x = 0; x < LONG(image->width); ++x)
      for (int c = 0; c < 3; ++c) out.push_back(Value(image, base, c, x, y));
  return out;
}

// A paint layer's coverage (float for a float image's layer).
float CoverAt(const Qv_Image *layer, LONG x, LONG y) {
  return layer->depth == 32 ? layer->fdata_single[y][x] * 255.0f : float(layer->data_single[y][x]);
}

std::vector<float> Coverage(const Qv_Image *layer) {
  std::vector<float> out;
  for (LONG y = 0; y < LONG(layer->height); ++y)
    for (LONG x = 0; x < LONG(layer->width); ++x) out.push_back(CoverAt(layer, x, y));
  return out;
}

class CanvasActions : public imgtest::ImageClassFixture {
 protected:
  void SetUp() override {
    ImageClassFixture::SetUp();
    Qv_GlobalData *gd = Qv_GetGlobalData();
#define QV_INIT_ACTION(Name) ASSERT_EQ(Qv_Init##Name##Class(gd), 1u);
    QV_CANVAS_TEST_ACTIONS(QV_INIT_ACTION)
#undef QV_INIT_ACTION
    ASSERT_EQ(standin::RegisterPaintMode(), 1u);
    std::strcpy(Qv_ImageBase->DefaultModeName, "StandinPaint");
    Qv_ImageBase->UndoBudget = 0;
    Qv_ImageBase->AutoRedo = 1;
  }
  void TearDown() override {
    for (Qv_Image *image : images_) Qv_DisposeImageObject(image);
    standin::UnregisterPaintMode();
#define QV_CLEANUP_ACTION(Name) Qv_Cleanup##Name##Class();
    QV_CANVAS_TEST_ACTIONS(QV_CLEANUP_ACTION)
#undef QV_CLEANUP_ACTION
    ImageClassFixture::TearDown();
  }

  // The pattern as committed base of a new image of the depth, with a red
  // paint layer painted over (2..9, 3..7) and, with `image_layer`, an image
  // layer at (3, 2) below it; the paint layer is current.
  Qv_Image *Image(ULONG depth, bool image_layer = false, LONG w = kW, LONG h = kH) {
    Qv_Image *image = NewImage(QvImageKind_Image, w, h, depth);
    if (!image) return nullptr;
    images_.push_back(image);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x)
        Qv_RenderRectangle(image, x, y, x, y, 255, Pattern(x, y, 0) | Pattern(x, y, 1) << 8 | Pattern(x, y, 2) << 16);
    Qv_CopyImageToUndoData(image, 0, 0, w - 1, h - 1, 0, 0);
    if (image_layer) {
      auto *picture = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 2, 6, 5, depth));
      if (!picture) return nullptr;
      Qv_DoImageMethod(picture, Qv_MoveLayer, 3, 2, 6, 5);
    }
    auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 1, w, h, 8));
    if (!layer) return nullptr;
    Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
    Qv_DoImageMethod(layer, Qv_SetLayerColourRGB, kRed);
    Qv_RenderRectangle(layer, 2, 3, 9, 7, 255, 0xFFFFFF);
    Qv_ModifiedImageData(layer, 2, 3, 9, 7);
    Qv_FullProcessImage(image);
    return image;
  }

  // A step with four corner points (top-left, top-right, bottom-right,
  // bottom-left), recorded in the image's history.
  static ULONG Record(Qv_Image *image, const char *cls, const std::vector<LONG> &xy,
                      std::vector<TagItem> tags = {}) {
    tags.insert(tags.begin(), {Qv_SetActionImage, reinterpret_cast<IPTR>(image)});
    tags.push_back({QvTAG_Done, 0});
    const ULONG a = Qv_CreateObjectA(cls, tags.data());
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
      TagItem tags[] = {{Qv_SetActionX, qv::ToWord(xy[i])}, {Qv_SetActionY, qv::ToWord(xy[i + 1])}, {QvTAG_Done, 0}};
      Qv_DoMethod(a, Qv_AddActionPoint, tags);
    }
    EXPECT_EQ(Qv_AddImageAction(image, a, 0), 1u);
    return a;
  }
  static ULONG Crop(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, ULONG colour = 0) {
    return Record(image, "CropAction", {x1, y1, x2, y1, x2, y2, x1, y2},
                  {{Qv_SetActionQualifier, 1}, {Qv_SetCropActionFillColour, colour}});
  }
  static ULONG Transform(Qv_Image *image, const std::vector<LONG> &corners, ULONG target = QvTransformTarget_Layer) {
    return Record(image, "TransformAction", corners,
                  {{Qv_SetTransformActionFlags, QvTransform_FourCorner}, {Qv_SetTransformActionTarget, target}});
  }
  static ULONG WholeImageStep(Qv_Image *image, ULONG tag, IPTR value, ULONG tag2 = QvTAG_Skip, IPTR value2 = 0) {
    return Record(image, "TransformAction", {}, {{tag, value}, {tag2, value2}});
  }
  static Qv_Image *PaintLayer(Qv_Image *image) {
    for (Qv_Image *l = first_layer(image); l; l = next_layer(l))
      if (l->kind == QvImageKind_PaintLayer) return l;
    return nullptr;
  }
  static Qv_Image *PictureLayer(Qv_Image *image) {
    for (Qv_Image *l = first_layer(image); l; l = next_layer(l))
      if (l->kind == QvImageKind_ImageLayer) return l;
    return nullptr;
  }
  static std::string Name(ULONG action) { return reinterpret_cast<const char *>(Qv_DoMethod(action, Qv_GetActionName)); }

  std::vector<Qv_Image *> images_;
};

// ---- crop and added space ----------------------------------------------------------------

struct Canvas {
  LONG x, y, w, h;  // the new canvas in old pixels
};

TEST_F(CanvasActions, CropsAndAddedSpaceUndoAndRedoWithTheirLayers) {
  struct Case {
    const char *what;
    LONG x1, y1, x2, y2;  // the corners asked for
    ULONG colour;
    Canvas expect;        // what the canvas becomes
    const char *name;
  };
  const Case cases[] = {
      {"crop", 4, 3, 14, 11, 0, {4, 3, 10, 8}, "Crop"},
      {"shifted, same size", 5, 0, kW + 5, kH, 0, {5, 0, kW - 5, kH}, "Crop"},
      {"beyond two edges", 2, -4, kW - 3, kH + 6, 0, {2, 0, kW - 5, kH}, "Crop"},
      {"space, white", -10, -10, kW + 10, kH + 10, 0xFFFFFF, {-10, -10, kW + 20, kH + 20}, "Add Space"},
      {"space right, unfilled", 0, 0, kW + 6, kH, 0, {0, 0, kW + 6, kH}, "Add Space"},
  };
  for (ULONG depth : {24u, 96u}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << depth << " " << c.what);
      Qv_Image *image = Image(depth, true);
      ASSERT_TRUE(image);
      Qv_Image *paint = PaintLayer(image), *picture = PictureLayer(image);
      ASSERT_TRUE(paint && picture);
      const std::vector<float> shown = Planes(image), base = Planes(image, true);
      const std::vector<float> coverage = Coverage(paint);
      const ULONG crop = Crop(image, c.x1, c.y1, c.x2, c.y2, c.colour);
      auto check_done = [&] {
        const Canvas e = c.expect;
        ASSERT_EQ(LONG(image->width), e.w);
        ASSERT_EQ(LONG(image->height), e.h);
        ASSERT_EQ(LONG(paint->width), e.w) << "a paint layer is cropped with the image";
        EXPECT_EQ(picture->width, 6u) << "an image layer keeps its size";
        EXPECT_EQ(picture->pos.x, 3 - e.x);
        EXPECT_EQ(picture->pos.y, 2 - e.y);
        for (LONG y = 0; y < e.h; ++y)
          for (LONG x = 0; x < e.w; ++x) {
            const LONG ox = x + e.x, oy = y + e.y;
            const bool inside = ox >= 0 && oy >= 0 && ox < kW && oy < kH;
            const float old_cover = inside ? coverage[size_t(oy * kW + ox)] : 0.0f;
            ASSERT_EQ(CoverAt(paint, x, y), old_cover) << x << "," << y;
            for (int ch = 0; ch < 3; ++ch) {
              const float expect_base = inside ? float(Pattern(ox, oy, ch)) : (c.colour ? 255.0f : 0.0f);
              ASSERT_NEAR(Value(image, true, ch, x, y), expect_base, 1e-3) << x << "," << y;
            }
          }
        EXPECT_EQ(Name(crop), c.name);
        EXPECT_NE(Qv_DoMethod(crop, Qv_GetActionSnapshot), 0u);
      };
      ASSERT_EQ(Qv_DoMethod(crop, Qv_PerformAction), 1u);
      {
        SCOPED_TRACE("performed");
        check_done();
      }
      ASSERT_EQ(Qv__UndoHistoryAction(image, crop, QvHistory_Replay), 1u);
      EXPECT_EQ(Planes(image, true), base);
      EXPECT_EQ(Planes(image), shown);
      EXPECT_EQ(Coverage(paint), coverage);
      EXPECT_EQ(picture->pos.x, 3);
      EXPECT_EQ(picture->pos.y, 2);
      ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
      SCOPED_TRACE("redone");
      check_done();
    }
  }
}

TEST_F(CanvasActions, ACropThatChangesNothingOrWasNeverSetUpLeavesTheImage) {
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  const std::vector<float> base = Planes(image, true);
  const ULONG own = Crop(image, 0, 0, kW, kH);
  EXPECT_EQ(Qv_DoMethod(own, Qv_PerformAction), 1u) << "the image's own corners: done, nothing to do";
  EXPECT_EQ(Qv_DoMethod(own, Qv_GetActionSnapshot), 0u);

  const ULONG unset = Record(image, "CropAction", {2, 2, 10, 2, 10, 8, 2, 8});
  EXPECT_EQ(Qv_DoMethod(unset, Qv_PerformAction), 0u) << "no button: refused";
  const ULONG outside = Crop(image, kW + 2, 0, kW + 9, 5);
  EXPECT_EQ(Qv_DoMethod(outside, Qv_PerformAction), 0u) << "nothing of the image inside";
  EXPECT_EQ(image->width, ULONG(kW));
  EXPECT_EQ(image->height, ULONG(kH));
  EXPECT_EQ(Planes(image, true), base);
}

// ---- four-corner placements ---------------------------------------------------------------

// The corners of the layer's rectangle turned by `degrees` about its centre
// and moved by (dx, dy), rounded to whole pixels.
std::vector<LONG> Turned(double degrees, LONG dx = 0, LONG dy = 0) {
  const double a = degrees * M_PI / 180.0, cx = (kW - 1) / 2.0, cy = (kH - 1) / 2.0;
  const double corners[4][2] = {{0, 0}, {kW - 1, 0}, {kW - 1, kH - 1}, {0, kH - 1}};
  std::vector<LONG> out;
  for (const auto &p : corners) {
    const double x = p[0] - cx, y = p[1] - cy;
    out.push_back(LONG(std::lround(cx + x * std::cos(a) - y * std::sin(a))) + dx);
    out.push_back(LONG(std::lround(cy + x * std::sin(a) + y * std::cos(a))) + dy);
  }
  return out;
}

TEST_F(CanvasActions, PlacingALayerKeepsWholePixelMovesExactAndComesBack) {
  for (ULONG depth : {24u, 96u}) {
    SCOPED_TRACE(depth);
    Qv_Image *image = Image(depth);
    ASSERT_TRUE(image);
    Qv_Image *layer = PaintLayer(image);
    const std::vector<float> before = Planes(image);

    // The identity and a whole-pixel move are plain offsets, pixel for pixel.
    const ULONG same = Transform(image, Turned(0));
    ASSERT_EQ(Qv_DoMethod(same, Qv_PerformAction), 1u);
    EXPECT_FALSE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);
    EXPECT_EQ(Planes(image), before);

    const ULONG move = Transform(image, Turned(0, 3, 2));
    ASSERT_EQ(Qv_DoMethod(move, Qv_PerformAction), 1u);
    EXPECT_FALSE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);
    EXPECT_EQ(layer->pos.x, 3);
    EXPECT_EQ(layer->pos.y, 2);
    // The painted box (2..9, 3..7) is now (5..12, 5..9): red there, the base beside it.
    for (LONG x : {4L, 5L, 12L, 13L}) {
      const bool red = x >= 5 && x <= 12;
      EXPECT_FLOAT_EQ(Value(image, false, 0, x, 7), red ? 255.0f : float(Pattern(x, 7, 0))) << x;
      EXPECT_FLOAT_EQ(Value(image, false, 2, x, 7), red ? 0.0f : float(Pattern(x, 7, 2))) << x;
    }
    EXPECT_FLOAT_EQ(Value(image, false, 1, 8, 4), float(Pattern(8, 4, 1))) << "the row above the moved box";

    // A mirror keeps the corners' extent but is no plain offset.
    const ULONG mirror = Transform(image, {kW - 1, 0, 0, 0, 0, kH - 1, kW - 1, kH - 1});
    ASSERT_EQ(Qv_DoMethod(mirror, Qv_PerformAction), 1u);
    EXPECT_TRUE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);

    // Turned by 30 degrees, then the whole turn: the pixels of the start.
    const ULONG turn = Transform(image, Turned(30));
    ASSERT_EQ(Qv_DoMethod(turn, Qv_PerformAction), 1u);
    EXPECT_TRUE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);
    EXPECT_NE(Planes(image), before);
    const ULONG full = Transform(image, Turned(360));
    ASSERT_EQ(Qv_DoMethod(full, Qv_PerformAction), 1u);
    EXPECT_EQ(Planes(image), before);

    // Undo walks back through the turn, the mirror and the move.
    ASSERT_EQ(Qv__UndoHistoryAction(image, full, QvHistory_Replay), 1u);
    ASSERT_EQ(Qv__UndoHistoryAction(image, turn, QvHistory_Replay), 1u);
    ASSERT_EQ(Qv__UndoHistoryAction(image, mirror, QvHistory_Replay), 1u);
    EXPECT_EQ(layer->pos.x, 3);
    EXPECT_FALSE(layer->pos.flags & QV_IMAGEPOS_PROJECTIVE);
    ASSERT_EQ(Qv__UndoHistoryAction(image, move, QvHistory_Replay), 1u);
    EXPECT_EQ(layer->pos.x, 0);
    EXPECT_EQ(Planes(image), before);
  }
}

TEST_F(CanvasActions, PlacingTheSelectionIsNoBarrierAndUndoPutsItBack) {
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  ASSERT_NE(Qv_LockSelection(image, 1), nullptr);
  Qv_UnlockSelection(image, 1);
  const Qv_ImagePos start = image->selection_pos;
  const ULONG a = Transform(image, Turned(0, 4, 1), QvTransformTarget_Selection);
  EXPECT_EQ(Qv_DoMethod(a, Qv_GetActionFlags) & QvActionFlag_Barrier, 0u);
  EXPECT_EQ(Name(a), "Position");
  ASSERT_EQ(Qv_DoMethod(a, Qv_PerformAction), 1u);
  EXPECT_EQ(image->selection_pos.x, 4);
  EXPECT_EQ(image->selection_pos.y, 1);
  ASSERT_EQ(Qv__UndoHistoryAction(image, a, QvHistory_Replay), 1u);
  EXPECT_EQ(image->selection_pos.x, start.x);
  EXPECT_EQ(image->selection_pos.y, start.y);
  EXPECT_EQ(image->selection_pos.flags, start.flags);
}

// ---- whole-image steps ---------------------------------------------------------------------

TEST_F(CanvasActions, TurnsScalesAndDepthChangesUndoToTheSamePixels) {
  struct Case {
    const char *what;
    ULONG tag;
    IPTR value;
    ULONG tag2;
    IPTR value2;
    bool snapshot;  // kept for the undo
    std::function<void(Qv_Image *before, Qv_Image *image)> check;
  };
  const Case cases[] = {
      {"quarter turn", Qv_SetActionRotation, 90, QvTAG_Skip, 0, false,
       [](Qv_Image *, Qv_Image *image) {
         EXPECT_EQ(image->width, ULONG(kH));
         EXPECT_EQ(image->height, ULONG(kW));
       }},
      {"30 degrees", Qv_SetActionRotation, 30, QvTAG_Skip, 0, true,
       [](Qv_Image *, Qv_Image *image) { EXPECT_GT(image->width, ULONG(kW)); }},
      {"scale", Qv_SetTransformActionWidth, 2 * kW, Qv_SetTransformActionHeight, 3 * kH, true,
       [](Qv_Image *, Qv_Image *image) {
         EXPECT_EQ(image->width, ULONG(2 * kW));
         EXPECT_EQ(image->height, ULONG(3 * kH));
       }},
      {"depth", Qv_SetTransformActionFlags, QvTransform_ToFloat, QvTAG_Skip, 0, true,
       [](Qv_Image *, Qv_Image *image) { EXPECT_EQ(image->depth, 96u); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Qv_Image *image = Image(24);
    ASSERT_TRUE(image);
    const std::vector<float> shown = Planes(image), base = Planes(image, true);
    const ULONG a = WholeImageStep(image, c.tag, c.value, c.tag2, c.value2);
    EXPECT_NE(Qv_DoMethod(a, Qv_GetActionFlags) & QvActionFlag_Barrier, 0u);
    ASSERT_EQ(Qv_DoMethod(a, Qv_PerformAction), 1u);
    c.check(nullptr, image);
    EXPECT_EQ(Qv_DoMethod(a, Qv_GetActionSnapshot) != 0, c.snapshot);
    ASSERT_EQ(Qv__UndoHistoryAction(image, a, QvHistory_Replay), 1u);
    ASSERT_EQ(image->depth, 24u);
    ASSERT_EQ(image->width, ULONG(kW));
    ASSERT_EQ(image->height, ULONG(kH));
    EXPECT_EQ(Planes(image, true), base);
    EXPECT_EQ(Planes(image), shown);
    ASSERT_EQ(Qv__RedoHistoryAction(image), 1u);
    c.check(nullptr, image);
  }
}

TEST_F(CanvasActions, AQuarterTurnMovesEveryPixelExactly) {
  Qv_Image *image = Image(96);
  ASSERT_TRUE(image);
  const ULONG a = WholeImageStep(image, Qv_SetActionRotation, 90);
  ASSERT_EQ(Qv_DoMethod(a, Qv_PerformAction), 1u);
  ASSERT_EQ(image->width, ULONG(kH));
  // Counter-clockwise as shown: the old top row becomes the left column, read upwards.
  std::vector<float> got, expect;
  for (LONG x = 0; x < kW; ++x) {
    got.push_back(std::round(Value(image, true, 1, 0, kW - 1 - x)));
    expect.push_back(Pattern(x, 0, 1));
  }
  EXPECT_EQ(got, expect);
}

TEST_F(CanvasActions, SnapshotsOfCanvasStepsCountAgainstTheUndoBudget) {
  Qv_ImageBase->UndoBudget = 1;  // one buffer of the image's size when a step is recorded
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  // A row added (snapshot: kW x kH), then the image scaled one row taller
  // (snapshot: kW x (kH + 1)); the budget at each recording holds both.
  const ULONG first = Crop(image, 0, 0, kW, kH + 1, 0);
  ASSERT_EQ(Qv_DoMethod(first, Qv_PerformAction), 1u);
  const ULONG second = WholeImageStep(image, Qv_SetTransformActionWidth, kW, Qv_SetTransformActionHeight, kH + 2);
  ASSERT_EQ(Qv_DoMethod(second, Qv_PerformAction), 1u);
  EXPECT_EQ(Qv_DoMethod(first, Qv_GetActionUndoable), 1u);
  // A third barrier: one buffer of kW x (kH + 2) holds the newer snapshot
  // but not both, so the older goes.
  const ULONG third = WholeImageStep(image, Qv_SetActionRotation, 90);
  EXPECT_NE(third, 0u);
  EXPECT_EQ(Qv_DoMethod(first, Qv_GetActionUndoable), 0u);
  EXPECT_EQ(Qv_DoMethod(first, Qv_GetActionSnapshot), 0u);
  EXPECT_EQ(Qv_DoMethod(second, Qv_GetActionUndoable), 1u);
  EXPECT_EQ(Qv__UndoHistoryAction(image, first, QvHistory_Replay), 0u) << "released: no longer undoable";
}

// A progress window whose Cancel the user pressed at once.
Qv_ProgressDisplay *BeginCancelled(ULONG, CONST_STRPTR, CONST_STRPTR) {
  static Qv_ProgressDisplay display{};
  return &display;
}
LONG StepCancelled(Qv_ProgressDisplay *, LONG, LONG, CONST_STRPTR) { return 0; }
void EndCancelled(Qv_ProgressDisplay *) {}

// A scale or depth change stopped in its progress window changed nothing,
// so it leaves no step behind: the history's newest step is the one made
// before, and undo takes that back.
TEST_F(CanvasActions, AStoppedScaleOrDepthChangeLeavesNoStepAndUndoTakesBackTheOneBefore) {
  Qv_Image *image = Image(24);
  ASSERT_TRUE(image);
  ASSERT_EQ(Qv__ScaleImageRecorded(image, 2 * kW, 2 * kH, QvScale_Smooth), 1u);
  const ULONG scaled = Qv_NewestAction(image);
  ASSERT_NE(scaled, 0u);
  const Qv_ImageHooks saved = Qv_GetImageHooks();
  Qv_ImageHooks hooks = saved;
  hooks.BeginProgressDisplay = BeginCancelled, hooks.SetProgressDisplay = StepCancelled;
  hooks.EndProgressDisplay = EndCancelled;
  Qv_SetImageHooks(&hooks);
  EXPECT_EQ(Qv__ScaleImageRecorded(image, 3 * kW, 3 * kH, QvScale_Smooth), 0u);
  EXPECT_EQ(Qv_NewestAction(image), scaled) << "the stopped scale stayed in the history";
  EXPECT_EQ(Qv__ChangeImageDepthImage(image), 0u);
  EXPECT_EQ(Qv_NewestAction(image), scaled) << "the stopped depth change stayed in the history";
  Qv_SetImageHooks(&saved);
  EXPECT_EQ(image->width, ULONG(2 * kW));
  EXPECT_EQ(image->depth, 24u);
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);  // Edit > Undo: the newest step
  EXPECT_EQ(image->width, ULONG(kW));
  EXPECT_EQ(image->height, ULONG(kH));
}

}  // namespace
