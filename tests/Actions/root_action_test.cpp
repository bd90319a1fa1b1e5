// RootAction: strokes reach the medium as the point style says, names follow
// the flags, boxes and sizes follow the points, snapshots and stored text
// keep what the history needs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Actions/action_testutil.h"
#include "Qv/StoredText.h"
#include "Qv/main_class.h"
#include "Vls/lib/record/selection.h"

namespace {

using actiontest::ActionFixture;
using actiontest::Received;

using Points = std::vector<std::pair<LONG, LONG>>;

class RootActionTest : public ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    image = NewImageWithLayer(64, 48, 24);
    ASSERT_NE(image, nullptr);
    layer = image->current_layer;
    ASSERT_NE(layer, nullptr);
  }
  Qv_Image *image = nullptr;
  Qv_Image *layer = nullptr;
};

// What each style sends for the points (0,0) (10,0) (10,10), performed:
// segments as (x0, y0, x1, y1), or a curve, then the stroke's end.
TEST_F(RootActionTest, EachStyleSendsItsElementsAndEndsTheStroke) {
  struct Case {
    ULONG flags;
    Points points;
    std::vector<std::vector<LONG>> lines;  // expected line elements
    bool curve;                            // one curve element first
    bool ends;                             // a stroke end is sent
    ULONG draw_flags;
    bool segment_ends = false;             // an end follows every segment but the last
  };
  const Points tri = {{0, 0}, {10, 0}, {10, 10}};
  const Case cases[] = {
      {QvActionStyle_Freehand, tri, {{0, 0, 10, 0}, {10, 0, 10, 10}}, false, true, 0, true},
      {QvActionStyle_Line, tri, {{0, 0, 10, 0}, {10, 0, 10, 10}}, false, true, QvMediaDraw_Continue},
      {QvActionStyle_Closed, tri, {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 0}}, false, true, QvMediaDraw_Continue},
      {QvActionStyle_Curve, tri, {}, true, true, 0},
      // A curve of two points and an action without points are refused.
      {QvActionStyle_Curve, {{0, 0}, {10, 0}}, {}, false, false, 0},
      {QvActionStyle_Line, {}, {}, false, false, 0},
      {ULONG(QvActionStyle_Freehand) | QvActionFlag_Barrier, tri, {}, false, false, 0},
      {QvActionStyle_Plain, tri, {}, false, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags << " points " << c.points.size());
    const ULONG action = NewStroke(layer, c.flags, 1, c.points);
    ASSERT_NE(action, 0u);
    Received().clear();
    EXPECT_EQ(Qv_DoMethod(action, Qv_PerformAction), 1u);
    size_t k = 0;
    if (c.curve) {
      ASSERT_GE(Received().size(), 1u);
      const auto &e = Received()[k++];
      EXPECT_EQ(e.op, ULONG(Qv_MediaCurve));
      EXPECT_EQ(std::vector<LONG>({e.x0, e.y0, e.x1, e.y1, e.x2, e.y2}), std::vector<LONG>({0, 0, 10, 0, 10, 10}));
      EXPECT_EQ(e.target, layer);
    }
    for (const auto &line : c.lines) {
      ASSERT_LT(k, Received().size());
      const auto &e = Received()[k++];
      EXPECT_EQ(e.op, ULONG(Qv_MediaLine));
      EXPECT_EQ(std::vector<LONG>({e.x0, e.y0, e.x1, e.y1}), line);
      EXPECT_EQ(e.button, 1u);
      EXPECT_EQ(e.flags, c.draw_flags);
      EXPECT_EQ(e.target, layer);
      if (c.segment_ends && k < Received().size() && &line != &c.lines.back()) {
        EXPECT_EQ(Received()[k].op, 0u) << "the end after a segment";
        ++k;
      }
    }
    if (c.ends) {
      ASSERT_LT(k, Received().size());
      EXPECT_EQ(Received()[k].op, 0u);
      ++k;
    }
    EXPECT_EQ(Received().size(), k);
  }
}

TEST_F(RootActionTest, PreviewMarksItsElementsAndStartFlagsCarryOver) {
  const ULONG action = NewStroke(layer, QvActionStyle_Line, 2, {{1, 1}, {5, 5}});
  Qv_DoMethod(action, Qv_SetActionDrawFlags, 0x10);
  Qv_DoMethod(action, Qv_PreviewAction);
  ASSERT_EQ(Received().size(), 2u);
  EXPECT_EQ(Received()[0].flags, ULONG(0x10 | QvMediaDraw_Continue | QvMediaDraw_Preview));
  EXPECT_EQ(Received()[0].button, 2u);
}

TEST_F(RootActionTest, FreehandPointsDrawOneSegmentEachAsTheyArrive) {
  const ULONG action = NewStroke(layer, QvActionStyle_Freehand, 1, {});
  const Points points = {{3, 4}, {8, 4}, {8, 9}, {2, 9}};
  for (size_t i = 0; i < points.size(); ++i) {
    Received().clear();
    TagItem tags[] = {{Qv_SetActionX, qv::ToWord(points[i].first)}, {Qv_SetActionY, qv::ToWord(points[i].second)},
                      {QvTAG_Done, 0}};
    EXPECT_NE(Qv_DoMethod(action, Qv_AddActionPointAndDraw, tags), 0u);
    if (i == 0) {
      ASSERT_EQ(Received().size(), 1u);  // the stroke's end alone
      EXPECT_EQ(Received()[0].op, 0u);
      continue;
    }
    ASSERT_EQ(Received().size(), 2u);
    EXPECT_EQ(Received()[0].op, ULONG(Qv_MediaLine));
    EXPECT_EQ(std::vector<LONG>({Received()[0].x0, Received()[0].y0, Received()[0].x1, Received()[0].y1}),
              std::vector<LONG>({points[i - 1].first, points[i - 1].second, points[i].first, points[i].second}));
    EXPECT_EQ(Received()[1].op, 0u);
  }
}

// A freehand stroke drawn point by point, and the same step performed again
// (a redo or a rebuild), send the medium the same elements in the same
// order, pen pressure and stroke ends included: a medium that keeps stroke
// state paints the same both times.
TEST_F(RootActionTest, AFreehandStrokePerformedAgainSendsWhatItsDrawingSent) {
  const ULONG action = NewStroke(layer, QvActionStyle_Freehand, 1, {});
  const Points points = {{3, 4}, {3, 4}, {8, 4}, {8, 9}, {2, 9}};
  Received().clear();
  for (size_t i = 0; i < points.size(); ++i) {
    TagItem tags[] = {{Qv_SetActionX, qv::ToWord(points[i].first)}, {Qv_SetActionY, qv::ToWord(points[i].second)},
                      {Qv_SetActionPressure, Qv_ActionPressureWord(LONG(40 * i))}, {QvTAG_Done, 0}};
    ASSERT_NE(Qv_DoMethod(action, Qv_AddActionPointAndDraw, tags), 0u);
  }
  auto elements = [] {
    std::vector<std::vector<LONG>> found;
    for (const auto &e : Received())
      found.push_back({LONG(e.op), LONG(e.button), LONG(e.flags), e.x0, e.y0, e.x1, e.y1, e.pressure});
    return found;
  };
  const auto drawn = elements();
  ASSERT_FALSE(drawn.empty());
  Received().clear();
  EXPECT_EQ(Qv_DoMethod(action, Qv_PerformAction), 1u);
  const auto performed = elements();
  // The drawing's first point only ended the (empty) stroke.
  ASSERT_EQ(drawn.front()[0], 0);
  EXPECT_EQ(performed, std::vector<std::vector<LONG>>(drawn.begin() + 1, drawn.end()));
}

// The pen's pressure: the tablet word's top byte reaches the medium; a
// point without pressure sends no tablet data (full pressure).
TEST_F(RootActionTest, PressureMapsFromTheTabletWordToTheMedium) {
  struct Case {
    LONG pen;          // pressure of the input, -1 mouse
    ULONG word;        // the point's pressure word
    LONG medium_sees;  // -1: no tablet data
  };
  const Case cases[] = {{-1, 0, -1}, {0, 0, -1}, {1, 0x01010101u, 1}, {128, 0x80808080u, 128},
                        {255, 0xFFFFFFFFu, 255}, {400, 0xFFFFFFFFu, 255}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pen);
    EXPECT_EQ(Qv_ActionPressureWord(c.pen), c.word);
    const ULONG action = NewStroke(layer, QvActionStyle_Line, 1, {{0, 0}, {4, 4}}, Qv_ActionPressureWord(c.pen));
    Received().clear();
    Qv_DoMethod(action, Qv_PerformAction);
    ASSERT_EQ(Received().size(), 2u);
    EXPECT_EQ(Received()[0].pressure, c.medium_sees);
  }
}

// Symmetry N draws exactly N copies of a segment, each turned by 360 / N
// degrees about the image centre (32, 24), each end at its own distance.
TEST_F(RootActionTest, SymmetryDrawsExactlyNTurnedCopies) {
  for (ULONG n : {1u, 3u, 4u, 6u, 7u, 10u, 12u}) {
    SCOPED_TRACE(n);
    const ULONG action = NewStroke(layer, QvActionStyle_Line, 1, {{42, 24}, {32, 4}});
    Qv_DoMethod(action, Qv_SetActionSymmetry, n);
    Received().clear();
    Qv_DoMethod(action, Qv_PerformAction);
    ASSERT_EQ(Received().size(), n + 1);
    for (ULONG k = 0; k < n; ++k) {
      const auto &e = Received()[k];
      const double turn = 2.0 * M_PI * k / n;
      // (42, 24) is 10 right of the centre, (32, 4) 20 above it.
      EXPECT_NEAR(e.x0, 32 + 10 * std::cos(turn), 1.0);
      EXPECT_NEAR(e.y0, 24 + 10 * std::sin(turn), 1.0);
      EXPECT_NEAR(e.x1, 32 + 20 * std::cos(turn - M_PI / 2), 1.0);
      EXPECT_NEAR(e.y1, 24 + 20 * std::sin(turn - M_PI / 2), 1.0);
      EXPECT_NEAR(std::hypot(e.x0 - 32, e.y0 - 24), 10.0, 1.5);
    }
  }
}

TEST_F(RootActionTest, FlagsNameTheStepByTheQualifierSetFirst) {
  struct Case {
    ULONG qualifier, flags;
    const char *name;
  };
  const Case cases[] = {{1, QvActionStyle_Freehand, "Freehand"}, {2, QvActionStyle_Freehand, "Freehand (Second Colour)"},
                        {1, QvActionStyle_Line, "Line"},         {1, QvActionStyle_Curve, "Curve"},
                        {2, QvActionStyle_Closed, "Outline (Second Colour)"},
                        {1, QvActionStyle_Filled, "Filled Shape"}, {1, 0x402, "RootAction"}};
  for (const Case &c : cases) {
    const ULONG action = NewStroke(layer, c.flags, c.qualifier, {});
    EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(action, Qv_GetActionName)), c.name) << c.flags;
  }
  // A qualifier set afterwards keeps the name chosen before it.
  const ULONG action = NewStroke(layer, QvActionStyle_Line, 1, {});
  Qv_DoMethod(action, Qv_SetActionQualifier, 2);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(action, Qv_GetActionName)), "Line");
}

TEST_F(RootActionTest, BoxAndSizesFollowThePoints) {
  const ULONG empty = NewStroke(layer, QvActionStyle_Line, 1, {});
  Qv_DoMethod(empty, Qv_ComputeActionBox);
  const auto *box = reinterpret_cast<const LONG *>(Qv_DoMethod(empty, Qv_GetActionBox));
  EXPECT_EQ(std::vector<LONG>(box, box + 4), std::vector<LONG>({64, 48, 1 - 64, 1 - 48}));
  EXPECT_EQ(Qv_DoMethod(empty, Qv_GetActionStoredSize), 4u);

  const ULONG action = NewStroke(layer, QvActionStyle_Line, 1, {{5, 7}, {-3, 20}, {30, 9}});
  Qv_DoMethod(action, Qv_ComputeActionBox);
  box = reinterpret_cast<const LONG *>(Qv_DoMethod(action, Qv_GetActionBox));
  EXPECT_EQ(std::vector<LONG>(box, box + 4), std::vector<LONG>({-3, 7, 34, 14}));
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionStoredSize), 3u * 44 + 4);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionMemorySize), 3u * 44 + 4);

  EXPECT_EQ(Qv_DoMethod(action, Qv_MoveActionPoints, 2, -1), 1u);
  EXPECT_EQ(std::vector<LONG>(box, box + 4), std::vector<LONG>({-1, 6, 34, 14}));
  // One box word through its setter.
  Qv_DoMethod(action, Qv_SetActionWidth, 99);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(action, Qv_GetActionWidth)), 99);
}

TEST_F(RootActionTest, SnapshotsCountTheirBytesAndReleaseEndsUndo) {
  Qv_Image *big = NewImageWithLayer(100, 100, 24);
  ASSERT_NE(big, nullptr);
  const ULONG action = NewStroke(big->current_layer, QvActionStyle_Line, 1, {});
  const IPTR before = Qv_DoMethod(action, Qv_GetActionMemorySize);
  ASSERT_EQ(Qv_DoMethod(action, Qv_TakeActionSnapshot, 0), 1u);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionMemorySize), before + 30000);
  auto *first = reinterpret_cast<Qv_Image *>(Qv_DoMethod(action, Qv_GetActionSnapshot));
  ASSERT_EQ(Qv_DoMethod(action, Qv_TakeActionSnapshot, 0), 1u);  // replaces the first
  EXPECT_NE(reinterpret_cast<Qv_Image *>(Qv_DoMethod(action, Qv_GetActionSnapshot)), nullptr);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionMemorySize), before + 30000);
  (void)first;

  // Restoring the snapshot brings the pixels back.
  const UBYTE old = big->data_r[10][10];
  big->data_r[10][10] = UBYTE(old + 77);
  EXPECT_EQ(Qv_DoMethod(action, Qv_RestoreActionSnapshot), 1u);
  EXPECT_EQ(big->data_r[10][10], old);

  EXPECT_EQ(Qv_DoMethod(action, Qv_ReleaseObjectMemory, 0), 30000u);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionUndoable), 0u);
  EXPECT_EQ(Qv_DoMethod(action, Qv_GetActionSnapshot), 0u);
  EXPECT_EQ(Qv_DoMethod(action, Qv_ReleaseObjectMemory, 0), 0u);
  EXPECT_EQ(Qv_DoMethod(action, Qv_RestoreActionSnapshot), 0u);
}

// The history's contract: undo asks for a replay, redo performs again, and
// the stored text brings back the qualifier, the flags and the points.
TEST_F(RootActionTest, UndoRedoAndStoredTextKeepTheStep) {
  const ULONG action = NewStroke(layer, QvActionStyle_Closed, 2, {{1, 2}, {30, 2}, {30, 40}}, 0x80808080u);
  const ULONG before = image->replay_needed;
  EXPECT_EQ(Qv_DoMethod(action, Qv_UndoAction), 1u);
  EXPECT_EQ(image->replay_needed, before + 1);
  Received().clear();
  EXPECT_EQ(Qv_DoMethod(action, Qv_RedoAction), 1u);
  EXPECT_EQ(Received().size(), 4u);  // three segments and the end

  ULONG size = 0;
  STRPTR text = Qv_StoreObjectToBuffer(action, &size, 0);
  ASSERT_NE(text, nullptr);
  const std::string stored(text, size);
  const ULONG copy = Qv_CreateObjectsFromString(text);
  Qv_FreeStoredObjectBuffer(text);
  ASSERT_NE(copy, 0u) << stored;
  actions.push_back(copy);
  EXPECT_EQ(Qv_DoMethod(copy, Qv_GetActionQualifier), 2u);
  EXPECT_EQ(Qv_DoMethod(copy, Qv_GetActionFlags), ULONG(QvActionStyle_Closed));
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(copy, Qv_GetActionName)), "Outline (Second Colour)");
  Qv_DoMethod(copy, Qv_SetActionLayer, layer);
  Received().clear();
  Qv_DoMethod(copy, Qv_PerformAction);
  ASSERT_EQ(Received().size(), 4u) << stored;
  EXPECT_EQ(std::vector<LONG>({Received()[1].x0, Received()[1].y0, Received()[1].x1, Received()[1].y1}),
            std::vector<LONG>({30, 2, 30, 40}));
  EXPECT_EQ(Received()[0].pressure, 128);
}

}  // namespace

namespace {

int CountPixels(const Qv_Image *record, LONG w, LONG h, int lo, int hi) {
  int n = 0;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) n += record->data_single[y][x] >= lo && record->data_single[y][x] <= hi;
  return n;
}

// Filled actions: rectangles at whole pixels, other shapes with smooth
// edges, the second button erasing, and the selection as a paint target.
TEST_F(RootActionTest, FilledStepsPaintTheirTarget) {
  const ULONG rect = NewStroke(layer, QvActionStyle_Filled, 1, {{2, 2}, {10, 2}, {10, 8}, {2, 8}});
  Qv_DoMethod(rect, Qv_PerformAction);
  EXPECT_EQ(CountPixels(layer, 64, 48, 255, 255), 8 * 6);  // columns 2..9, rows 2..7
  EXPECT_EQ(CountPixels(layer, 64, 48, 1, 254), 0);
  EXPECT_EQ(layer->data_single[2][2], 255);
  EXPECT_EQ(layer->data_single[2][10], 0);

  const ULONG diamond = NewStroke(layer, QvActionStyle_Filled, 1, {{40, 10}, {50, 20}, {40, 30}, {30, 20}});
  Qv_DoMethod(diamond, Qv_PerformAction);
  EXPECT_GT(CountPixels(layer, 64, 48, 1, 254), 0);  // smooth edges
  EXPECT_EQ(layer->data_single[20][40], 255);

  // The second button removes coverage; the step's own opacity stays.
  const ULONG erase = NewStroke(layer, QvActionStyle_Filled, 2, {{0, 0}, {64, 0}, {64, 48}, {0, 48}});
  Qv_DoMethod(erase, Qv_PerformAction);
  EXPECT_EQ(CountPixels(layer, 64, 48, 0, 0), 64 * 48);
  EXPECT_EQ(reinterpret_cast<const Qv_Gradient *>(Qv_DoMethod(erase, Qv_GetActionGradient))->opacity, 255);

  // Paint target 2 fills the image's selection instead of the layer.
  const ULONG select = NewStroke(layer, QvActionStyle_Filled, 1, {{4, 4}, {8, 4}, {8, 6}, {4, 6}});
  Qv_DoMethod(select, Qv_SetActionPaintTarget, QvTarget_Selection);
  Qv_DoMethod(select, Qv_PerformAction);
  EXPECT_EQ(CountPixels(layer, 64, 48, 1, 255), 0);
  ASSERT_NE(image->selection, nullptr);
  EXPECT_EQ(CountPixels(image->selection, 64, 48, 255, 255), 4 * 2);
}

std::vector<std::pair<ULONG, IPTR>> g_notices;

void OnNotice(IPTR, ULONG, ULONG attribute, IPTR *values) { g_notices.push_back({attribute, values[0]}); }

// The history row: selecting makes the step the layer's edited action and
// tells the image base's root image once; selecting again does nothing.
TEST_F(RootActionTest, SelectingTheRowEditsTheStep) {
  Qv_Image *saved_root = Qv_ImageBase->RootImage;
  Qv_ImageBase->RootImage = image;
  const ULONG root = Qv_GetImageHandle(image);
  Qv_AddCallBackNotify(root, Qv_ActionSelected, Qv_EveryValue, OnNotice, 0);
  Qv_AddCallBackNotify(root, Qv_ActionDeselected, Qv_EveryValue, OnNotice, 0);
  g_notices.clear();

  const ULONG first = NewStroke(layer, QvActionStyle_Line, 1, {{1, 1}, {9, 9}});
  const ULONG second = NewStroke(layer, QvActionStyle_Line, 1, {{2, 2}, {7, 3}});
  ASSERT_TRUE(Qv_DoMethod(image->history, Qv_AddHead, first) && Qv_DoMethod(image->history, Qv_AddHead, second));

  EXPECT_EQ(Qv_DoMethod(first, Qv_SelectObject), first);
  EXPECT_EQ(layer->edited_action, first);
  EXPECT_EQ(Qv_DoMethod(first, Qv_SelectObject), 0u);
  // Selecting another row deselects the first.
  EXPECT_EQ(Qv_DoMethod(second, Qv_SelectObject), second);
  EXPECT_EQ(layer->edited_action, second);
  EXPECT_EQ(Qv_DoMethod(first, Qv_DeselectObject), 0u);
  EXPECT_EQ(Qv_DoMethod(second, Qv_DeselectObject), second);
  EXPECT_EQ(layer->edited_action, 0u);
  const std::vector<std::pair<ULONG, IPTR>> want = {{Qv_ActionSelected, first},
                                                    {Qv_ActionDeselected, first},
                                                    {Qv_ActionSelected, second},
                                                    {Qv_ActionDeselected, second}};
  EXPECT_EQ(g_notices, want);
  Qv_DoMethod(image->history, Qv_Remove, first);
  Qv_DoMethod(image->history, Qv_Remove, second);
  Qv_ImageBase->RootImage = saved_root;
}

}  // namespace

namespace {

// A step class built on RootAction the way every action class is: its
// RootAction part made by Qv_NewRootActionPart, everything else forwarded.
struct StepObject {
  Qv_Object header;
};

IPTR DoStep(Qv_Object *object, ULONG id, IPTR *args) {
  if (id == Qv_GetActionName) return reinterpret_cast<IPTR>("Step");
  return Qv_DoMethodA(object->SuperHandle, id, args);
}

constexpr qv::ClassInfo kStepInfo{.Name = "TestStepAction",
                                  .Super = "RootAction",
                                  .ClassID = 0x7E020000,
                                  .InstanceSize = sizeof(StepObject),
                                  .Do = DoStep,
                                  .MakeSuper = [](TagItem *) {
                                    return Qv_NewRootActionPart("Data/Images/ToolBar/Step", 0x401, "Step");
                                  }};
using StepClass = qv::ClassOf<kStepInfo>;

TEST_F(RootActionTest, ASubclassGetsItsPartWithFlagsAndIsTheTopObject) {
  ASSERT_EQ(StepClass::Init(Qv_GetGlobalData()), 1u);
  const ULONG step = Qv_CreateObject("TestStepAction", Qv_SetActionLayer, layer, QvTAG_Done);
  ASSERT_NE(step, 0u);
  EXPECT_EQ(Qv_DoMethod(step, Qv_GetActionFlags), 0x401u);
  EXPECT_EQ(reinterpret_cast<Qv_Image *>(Qv_DoMethod(step, Qv_GetActionLayer)), layer);
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(step, Qv_GetActionName)), "Step");
  // A plain step draws nothing; editing it makes the subclass object the
  // layer's edited action.
  Received().clear();
  EXPECT_EQ(Qv_DoMethod(step, Qv_PerformAction), 1u);
  EXPECT_TRUE(Received().empty());
  Qv_DoMethod(step, Qv_BeginActionEdit);
  EXPECT_EQ(layer->edited_action, step);
  Qv_DoMethod(step, Qv_EndActionEdit);
  EXPECT_EQ(layer->edited_action, 0u);
  Qv_DisposeObject(step);
  StepClass::Cleanup();
}

}  // namespace
