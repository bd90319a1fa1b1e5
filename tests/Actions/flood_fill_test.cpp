// Flood fill: the region against a plain breadth-first search on random
// mazes (8-bit and float pictures, one and three channels), single pixels,
// the whole image and the tolerance's edge; the coverage of core and
// fringe; a work list that cannot grow; and the step on real images:
// adding and removing coverage, the selection's limit, the selection as
// target, undo and redo through the history.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "Actions/action_testutil.h"
#include "Vls/Actions/classes.h"
#include "Vls/Actions/floodfill.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "Vls/lib/record/selection.h"

namespace {

// A picture of w x h values per channel, as rows.
template <class T>
struct Planes {
  LONG w, h;
  std::vector<std::vector<T>> data[3];
  std::vector<const T *> rows[3];
  Planes(LONG w_, LONG h_) : w(w_), h(h_) {
    for (int c = 0; c < 3; ++c) data[c].assign(size_t(h), std::vector<T>(size_t(w), T(0)));
  }
  Qv_FloodPicture<T> Picture(int channels) {
    Qv_FloodPicture<T> p;
    p.channels = channels, p.width = w, p.height = h;
    for (int c = 0; c < channels; ++c) {
      rows[c].clear();
      for (auto &row : data[c]) rows[c].push_back(row.data());
      p.planes[c] = rows[c].data();
    }
    return p;
  }
};

// Level v (0..255) as the channel type.
template <class T>
T Level(int v) {
  if constexpr (sizeof(T) == 1)
    return T(v);
  else
    return float(v) / 255.0f;
}

// A random maze on a grid of odd size: walls (level 200) and corridors
// (level 10 +- 3 per channel), the corridors a spanning tree of the cells.
std::vector<std::vector<int>> Maze(LONG w, LONG h, unsigned seed) {
  std::vector<std::vector<int>> m(size_t(h), std::vector<int>(size_t(w), 200));
  std::mt19937 rng(seed);
  std::vector<std::pair<LONG, LONG>> stack{{1, 1}};
  m[1][1] = 10;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    std::vector<std::pair<LONG, LONG>> next;
    for (auto [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
      const LONG nx = x + dx, ny = y + dy;
      if (nx > 0 && ny > 0 && nx < w - 1 && ny < h - 1 && m[size_t(ny)][size_t(nx)] == 200) next.push_back({nx, ny});
    }
    if (next.empty()) {
      stack.pop_back();
      continue;
    }
    auto [nx, ny] = next[rng() % next.size()];
    m[size_t((y + ny) / 2)][size_t((x + nx) / 2)] = 10;
    m[size_t(ny)][size_t(nx)] = 10;
    stack.push_back({nx, ny});
  }
  return m;
}

// The reference region: breadth-first over 4-neighbours whose largest
// channel difference from the seed is below the tolerance.
std::vector<bool> Reference(const std::vector<std::vector<int>> levels[3], int channels, LONG x, LONG y, int tol) {
  const LONG h = LONG(levels[0].size()), w = LONG(levels[0][0].size());
  std::vector<bool> in(size_t(w * h), false);
  auto near = [&](LONG px, LONG py) {
    int d = 0;
    for (int c = 0; c < channels; ++c)
      d = std::max(d, std::abs(levels[c][size_t(py)][size_t(px)] - levels[c][size_t(y)][size_t(x)]));
    return d < tol;
  };
  std::deque<std::pair<LONG, LONG>> queue{{x, y}};
  in[size_t(y * w + x)] = true;
  while (!queue.empty()) {
    auto [px, py] = queue.front();
    queue.pop_front();
    for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
      const LONG nx = px + dx, ny = py + dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || in[size_t(ny * w + nx)] || !near(nx, ny)) continue;
      in[size_t(ny * w + nx)] = true;
      queue.push_back({nx, ny});
    }
  }
  return in;
}

struct Scene {
  const char *name;
  LONG w, h;
  int channels;
  int tolerance;
  // Fills the levels of each channel.
  std::vector<std::vector<int>> (*levels)(LONG w, LONG h, int channel);
  LONG seed_x, seed_y;
};

std::vector<std::vector<int>> MazeLevels(LONG w, LONG h, int c) {
  auto m = Maze(w, h, 7);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      if (m[size_t(y)][size_t(x)] == 10) m[size_t(y)][size_t(x)] = 10 + int((x * 7 + y * 3 + c) % 7) - 3;
  return m;
}
std::vector<std::vector<int>> Uniform(LONG w, LONG h, int) { return {size_t(h), std::vector<int>(size_t(w), 77)}; }
std::vector<std::vector<int>> Island(LONG w, LONG h, int c) {
  std::vector<std::vector<int>> m(size_t(h), std::vector<int>(size_t(w), 0));
  m[3][4] = c == 1 ? 90 : 40;  // differs from its neighbours in one channel only
  return m;
}
// Columns whose level rises by one per column: with tolerance t from a
// seed at column 0, columns 0..t-1 are in.
std::vector<std::vector<int>> Ramp(LONG w, LONG h, int) {
  std::vector<std::vector<int>> m(size_t(h), std::vector<int>(size_t(w), 0));
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) m[size_t(y)][size_t(x)] = int(x) * 3;
  return m;
}
// Random noise: ragged regions whose runs stop and start everywhere.
std::vector<std::vector<int>> Noise(LONG w, LONG h, int c) {
  std::mt19937 rng(unsigned(11 + c));
  std::vector<std::vector<int>> m(size_t(h), std::vector<int>(size_t(w), 0));
  for (auto &row : m)
    for (int &v : row) v = int(rng() % 64);
  return m;
}

const Scene kScenes[] = {
    {"maze, colour", 61, 41, 3, 8, MazeLevels, 1, 1},
    {"maze, grey", 41, 61, 1, 8, MazeLevels, 1, 1},
    {"whole image", 17, 9, 3, 1, Uniform, 16, 8},
    {"single pixel", 9, 7, 3, 30, Island, 4, 3},
    {"tolerance edge", 20, 3, 1, 12, Ramp, 0, 1},
    {"ragged noise", 80, 60, 3, 40, Noise, 40, 30},
};

template <class T>
void CheckScenes() {
  for (const Scene &s : kScenes) {
    SCOPED_TRACE(s.name);
    std::vector<std::vector<int>> levels[3];
    Planes<T> planes(s.w, s.h);
    for (int c = 0; c < 3; ++c) {
      levels[c] = s.levels(s.w, s.h, c < s.channels ? c : 0);
      for (LONG y = 0; y < s.h; ++y)
        for (LONG x = 0; x < s.w; ++x) planes.data[c][size_t(y)][size_t(x)] = Level<T>(levels[c][size_t(y)][size_t(x)]);
    }
    const std::vector<bool> expected = Reference(levels, s.channels, s.seed_x, s.seed_y, s.tolerance);
    Qv_FloodRegion region;
    const Qv_FloodBox box{0, 0, s.w, s.h};
    ASSERT_EQ(Qv__GrowFloodRegion(planes.Picture(s.channels), box, nullptr, s.seed_x, s.seed_y, s.tolerance, 0,
                                  &region),
              Qv_FloodResult::Filled);
    LONG wrong = 0;
    for (LONG y = 0; y < s.h; ++y)
      for (LONG x = 0; x < s.w; ++x)
        wrong += (region.At(x, y) != Qv_FloodRegion::kOutside) != expected[size_t(y * s.w + x)];
    EXPECT_EQ(wrong, 0);
  }
}

TEST(FloodRegion, MatchesBreadthFirstSearch8Bit) { CheckScenes<UBYTE>(); }
TEST(FloodRegion, MatchesBreadthFirstSearchFloat) { CheckScenes<float>(); }

TEST(FloodRegion, BoxSelectionAndSeedOutside) {
  Planes<UBYTE> planes(10, 6);
  const Qv_FloodPicture<UBYTE> picture = planes.Picture(1);
  Qv_FloodRegion region;
  // A seed outside the box fills nothing.
  EXPECT_EQ(Qv__GrowFloodRegion(picture, {0, 0, 5, 6}, nullptr, 7, 2, 10, 0, &region), Qv_FloodResult::Empty);
  // The box bounds the region; a selection column of 0 is a wall.
  std::vector<UBYTE> selection(size_t(8 * 6), 255);
  for (LONG y = 0; y < 6; ++y) selection[size_t(y * 8 + 5)] = 0;
  ASSERT_EQ(Qv__GrowFloodRegion(picture, {2, 0, 10, 6}, selection.data(), 3, 2, 10, 0, &region),
            Qv_FloodResult::Filled);
  EXPECT_EQ(region.x1, 0);
  EXPECT_EQ(region.x2, 4);  // box columns 0..4 are image columns 2..6
  EXPECT_EQ(region.y1, 0);
  EXPECT_EQ(region.y2, 5);
}

TEST(FloodRegion, AWorkListThatCannotGrowReportsFailure) {
  Planes<UBYTE> planes(41, 41);
  auto maze = Maze(41, 41, 3);
  for (LONG y = 0; y < 41; ++y)
    for (LONG x = 0; x < 41; ++x) planes.data[0][size_t(y)][size_t(x)] = UBYTE(maze[size_t(y)][size_t(x)]);
  Qv_FloodRegion region;
  EXPECT_EQ(Qv__GrowFloodRegion(planes.Picture(1), {0, 0, 41, 41}, nullptr, 1, 1, 5, 2, &region),
            Qv_FloodResult::NoMemory);
  EXPECT_EQ(Qv__GrowFloodRegion(planes.Picture(1), {0, 0, 41, 41}, nullptr, 1, 1, 5, 0, &region),
            Qv_FloodResult::Filled);
}

TEST(FloodCoverage, CoreAndFringe) {
  struct Case {
    LONG tolerance, softness, d;
    int expected8;
    float expected_f;
  } cases[] = {
      {25, 30, 20, 160, 1.0f - 3.0f / 8.0f},  // hard 17, soft 8: 255 - floor(255 x 3 / 8)
      {25, 30, 17, 255, 1.0f},                // the core's edge
      {25, 30, 24, 255 - 255 * 7 / 8, 1.0f - 7.0f / 8.0f},
      {25, 0, 24, 255, 1.0f},                 // softness 0: a hard edge, all full
      {10, 100, 0, 255, 1.0f},                // the seed's own colour
      {10, 100, 5, 255 - 255 * 5 / 10, 0.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.tolerance << " " << c.softness << " " << c.d);
    const Qv_FloodEdge edge(c.tolerance, c.softness);
    EXPECT_EQ(Qv__FloodCoverage8(c.d, edge), c.expected8);
    EXPECT_FLOAT_EQ(Qv__FloodCoverageF(c.d, edge), c.expected_f);
  }
}

// ---- the step on real images -------------------------------------------------------------

constexpr ULONG kW = 24, kH = 16;

class FloodFillStep : public actiontest::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    ASSERT_EQ(Qv_InitFloodFillActionClass(Qv_GetGlobalData()), 1u);
    Qv_ImageBase->UndoBudget = 0;
  }
  void TearDown() override {
    // The images take their histories, and so the steps, with them.
    for (Qv_Image *image : images) Qv_DisposeImageObject(image);
    images.clear();
    WaitForPendingWork();
    Qv_CleanupFloodFillActionClass();
    ActionFixture::TearDown();
  }

  // An image of the depth, grey level 20, with a rectangle of level 180
  // at x 4..11, y 2..9 and one pixel of level 190 (distance 10) at (6, 4).
  template <class T>
  Qv_Image *Scene(ULONG depth) {
    Qv_Image *image = NewImageWithLayer(kW, kH, depth);
    if (!image) return nullptr;
    const bool colour = depth == 24 || depth == 96;
    for (auto planes : {Qv_DataPlanes<T>(*image), Qv_UndoPlanes<T>(*image)}) {
      planes = Qv_GreyAsColour(planes, colour);
      for (LONG y = 0; y < LONG(kH); ++y)
        for (LONG x = 0; x < LONG(kW); ++x) {
          const bool inside = x >= 4 && x <= 11 && y >= 2 && y <= 9;
          const int v = x == 6 && y == 4 ? 190 : inside ? 180 : 20;
          planes.r[y][x] = planes.g[y][x] = planes.b[y][x] = Level<T>(v);
        }
    }
    return image;
  }
  ULONG Fill(Qv_Image *image, LONG x, LONG y, ULONG qualifier, LONG tolerance, LONG softness, ULONG limit = 0) {
    const ULONG a = Qv_CreateObject("FloodFillAction", Qv_SetActionQualifier, qualifier, Qv_SetFloodFillTolerance,
                                    tolerance, Qv_SetFloodFillSoftness, softness, QvTAG_Done);
    if (!a) return 0;
    TagItem tags[] = {{Qv_SetActionX, qv::ToWord(x)}, {Qv_SetActionY, qv::ToWord(y)}, {QvTAG_Done, 0}};
    Qv_DoMethod(a, Qv_AddActionPoint, tags);
    Qv_DoMethod(a, Qv__SetFloodFillWorkLimit, limit);
    EXPECT_EQ(Qv_AddLayerAction(image->current_layer, a, 0), 1u);
    last_result_ = ULONG(Qv_DoMethod(a, Qv_PerformAction));
    return a;
  }
  static float Coverage(const Qv_Image *layer, LONG x, LONG y) {
    return layer->depth == 32 ? layer->fdata_single[y][x] * 255.0f : float(layer->data_single[y][x]);
  }
  // The coverage expected of a fill from inside the rectangle with the
  // tolerance and softness: the rectangle, the odd pixel by its distance.
  static float Expected(LONG x, LONG y, LONG tolerance, LONG softness, bool is_float) {
    if (!(x >= 4 && x <= 11 && y >= 2 && y <= 9)) return 0.0f;
    if (!(x == 6 && y == 4)) return 255.0f;
    if (10 >= tolerance) return 0.0f;
    const LONG hard = (100 - softness) * tolerance / 100, soft = tolerance - hard;
    if (10 <= hard) return 255.0f;
    return is_float ? 255.0f * (1.0f - float(10 - hard) / float(soft)) : float(255 - 255 * (10 - hard) / soft);
  }
  void ExpectLayer(const Qv_Image *layer, const std::function<float(LONG, LONG)> &expected) {
    LONG wrong = 0;
    for (LONG y = 0; y < LONG(kH); ++y)
      for (LONG x = 0; x < LONG(kW); ++x) wrong += std::abs(Coverage(layer, x, y) - expected(x, y)) > 0.01f;
    EXPECT_EQ(wrong, 0);
  }

  ULONG last_result_ = 0;
};

TEST_F(FloodFillStep, FillsUndoesAndRedoesAtEveryDepth) {
  struct Case {
    ULONG depth;
    LONG tolerance, softness;
  } cases[] = {{24, 25, 30}, {24, 25, 0}, {24, 11, 50}, {24, 8, 30}, {96, 25, 30}, {96, 25, 0}, {8, 25, 30}, {32, 11, 50}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " " << c.tolerance << " " << c.softness);
    const bool is_float = c.depth == 32 || c.depth == 96;
    Qv_Image *image = is_float ? Scene<float>(c.depth) : Scene<UBYTE>(c.depth);
    ASSERT_NE(image, nullptr);
    Qv_Image *layer = image->current_layer;
    Fill(image, 8, 7, 1, c.tolerance, c.softness);
    EXPECT_EQ(last_result_, 1u);
    auto filled = [&](LONG x, LONG y) { return Expected(x, y, c.tolerance, c.softness, is_float); };
    ExpectLayer(layer, filled);
    // The painted rows are marked for the compositor.
    EXPECT_LE(layer->span_first[5], 4);
    EXPECT_GE(layer->span_last[5], 11);
    Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
    ExpectLayer(layer, [](LONG, LONG) { return 0.0f; });
    EXPECT_EQ(Qv__RedoHistoryAction(image), 1u);
    ExpectLayer(layer, filled);
  }
}

TEST_F(FloodFillStep, SecondButtonRemovesAndOutsideTheLayerFillsNothing) {
  Qv_Image *image = Scene<UBYTE>(24);
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = image->current_layer;
  Fill(image, 0, 0, 1, 5, 0);  // the background: everything but the rectangle
  Fill(image, 15, 12, 2, 5, 0);
  ExpectLayer(layer, [](LONG, LONG) { return 0.0f; });
  Fill(image, 30, 3, 1, 5, 0);  // beyond the image
  ExpectLayer(layer, [](LONG, LONG) { return 0.0f; });
}

TEST_F(FloodFillStep, StaysInsideTheSelection) {
  Qv_Image *image = Scene<UBYTE>(24);
  ASSERT_NE(image, nullptr);
  Qv_Image *selection = Qv_LockSelection(image, QvImageLock_Exclusive);
  ASSERT_NE(selection, nullptr);
  // Columns 0..7 selected fully, column 8 half, the rest not.
  for (ULONG y = 0; y < kH; ++y)
    for (ULONG x = 0; x < kW; ++x) selection->data_single[y][x] = x < 8 ? 255 : x == 8 ? 128 : 0;
  Qv_UnlockSelection(image, QvImageLock_Exclusive);
  Fill(image, 5, 5, 1, 25, 0);
  ExpectLayer(image->current_layer, [](LONG x, LONG y) {
    const bool rect = x >= 4 && x <= 11 && y >= 2 && y <= 9;
    return !rect ? 0.0f : x < 8 ? 255.0f : x == 8 ? float((255 * 128 + 127) / 255) : 0.0f;
  });
}

TEST_F(FloodFillStep, FillsTheSelectionAsTargetAndUndoesIt) {
  Qv_Image *image = Scene<UBYTE>(24);
  ASSERT_NE(image, nullptr);
  Qv_Image *selection = Qv_LockSelection(image, QvImageLock_Exclusive);
  ASSERT_NE(selection, nullptr);
  Qv_UnlockSelection(image, QvImageLock_Exclusive);
  Qv_ImageBase->PaintTarget = QvTarget_Selection;
  const ULONG a = Fill(image, 5, 5, 1, 25, 0);
  Qv_ImageBase->PaintTarget = QvTarget_Layer;
  auto rect = [](LONG x, LONG y) { return x >= 4 && x <= 11 && y >= 2 && y <= 9 ? 255 : 0; };
  LONG wrong = 0;
  for (LONG y = 0; y < LONG(kH); ++y)
    for (LONG x = 0; x < LONG(kW); ++x) wrong += selection->data_single[y][x] != rect(x, y);
  EXPECT_EQ(wrong, 0);
  ExpectLayer(image->current_layer, [](LONG, LONG) { return 0.0f; });
  // Its saved pixels count as undo data.
  EXPECT_EQ(Qv_DoMethod(a, Qv_GetActionMemorySize), Qv_DoMethod(a, Qv_GetActionStoredSize) + 8 * 8);
  Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
  wrong = 0;
  for (LONG y = 0; y < LONG(kH); ++y)
    for (LONG x = 0; x < LONG(kW); ++x) wrong += selection->data_single[y][x] != 0;
  EXPECT_EQ(wrong, 0);
}

TEST_F(FloodFillStep, AFillThatCannotBeMadeLeavesTheLayerUnmarked) {
  Qv_Image *image = Scene<UBYTE>(24);
  ASSERT_NE(image, nullptr);
  Qv_Image *layer = image->current_layer;
  Fill(image, 0, 0, 1, 5, 0, 1);
  EXPECT_EQ(last_result_, 0u);
  ExpectLayer(layer, [](LONG, LONG) { return 0.0f; });
  for (ULONG y = 0; y < kH; ++y) EXPECT_GT(layer->span_first[y], layer->span_last[y]) << y;
}

}  // namespace
