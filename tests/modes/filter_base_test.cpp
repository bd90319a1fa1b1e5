// The pieces every filter shares: the steps of the directional filters, the
// clamped row accessor, the per-thread running state and the rows a pass
// reads through the fake provider.
#include <thread>

#include "modes/filterkit.h"
#include "modes/modes_testutil.h"

namespace modetest {
namespace {

using namespace qv::modes;

TEST(FilterSteps, DirectionAndLightStepsByAngle) {
  // Expected from (a + 90) degrees: 1025 cos and sin, floored or ceiled;
  // the light step makes values strictly between 512 and 1024 into 1024.
  const struct {
    LONG angle;
    // Angle 0 turns to 90 degrees, whose cosine is in floating point a tiny positive number
    // instead of 0: floored it stays 0, ceiled it becomes 1. At 180 the residue is negative, hence
    // -1 floored and 0 ceiled. At 45 the second part is 724.78, which the light step lifts to
    // 1024, while -724.78 is below the lifted range.
    Step floor_dir, ceil_light, floor_light;
  } cases[] = {
      {0, {0, 1025}, {1, 1025}, {0, 1025}},
      {45, {-725, 724}, {-724, 1024}, {-725, 1024}},
      {90, {-1025, 0}, {-1025, 1}, {-1025, 0}},
      {135, {-725, -725}, {-724, -724}, {-725, -725}},
      {180, {-1, -1025}, {0, -1025}, {-1, -1025}},
      {270, {1025, -1}, {1025, 0}, {1025, -1}},
      {315, {724, 724}, {1024, 1024}, {1024, 1024}},
  };
  for (const auto &c : cases) {
    const Step d = DirectionStep(c.angle, StepRounding::Floor);
    const Step lc = LightStep(c.angle, StepRounding::Ceiling);
    const Step lf = LightStep(c.angle, StepRounding::Floor);
    EXPECT_EQ(d.dx, c.floor_dir.dx) << c.angle;
    EXPECT_EQ(d.dy, c.floor_dir.dy) << c.angle;
    EXPECT_EQ(lc.dx, c.ceil_light.dx) << c.angle;
    EXPECT_EQ(lc.dy, c.ceil_light.dy) << c.angle;
    EXPECT_EQ(lf.dx, c.floor_light.dx) << c.angle;
    EXPECT_EQ(lf.dy, c.floor_light.dy) << c.angle;
  }
  // Offsets round toward minus infinity; the reach covers the last sample.
  EXPECT_EQ(StepOffset(3, -1), -1);
  // 3 * 1025 = 3075, and 3075 / 1024 floors to 3.
  EXPECT_EQ(StepOffset(3, 1025), 3);
  EXPECT_EQ(StepOffset(1024, 1025), 1025);
  // Four steps of -1025 are -4100, which floors to -5 in units of 1024, so five columns are
  // needed, not four. One row is asked although 4 / 1024 floors to 0; that also covers the
  // opposite step, whose -4 floors to -1.
  const Reach r = StepReach({-1025, 1}, 4);
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.y, 1);
}

TEST(FilterRows, AccessorRepeatsTheEdgesOfWhatWasFetched) {
  std::vector<std::vector<UBYTE>> rows(6, std::vector<UBYTE>(8));
  std::vector<UBYTE *> ptrs;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) rows[y][x] = UBYTE(y * 10 + x);
    ptrs.push_back(rows[y].data());
  }
  // The window is columns 2..5 and rows 1..4, smaller than the buffer around it. The pointers are
  // indexed by picture row, so a read clamped to the buffer instead of the window would give 0
  // rather than 12 at the top left.
  PlaneRows<UBYTE> p{ptrs.data(), 2, 1, 5, 4};
  EXPECT_EQ(p.At(-3, -9), 12);
  EXPECT_EQ(p.At(9, 99), 45);
  EXPECT_EQ(p.At(3, 2), 23);
  std::vector<int> line(9);
  // Columns -1..7 make nine values: four times column 2, then 33 and 34, then three times column
  // 5.
  ReadClampedRow(p, 3, -1, 7, line.data());
  const int expected[] = {32, 32, 32, 32, 33, 34, 35, 35, 35};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(line[i], expected[i]) << i;
}

TEST(FilterRows, RunningStateBelongsToOneThreadPassAndPlane) {
  int owner = 0;
  RunningRows<ULONG> &a = ThreadRunningRows<ULONG>(&owner, 7, 0);
  // Pretends that row 4 was just finished over columns 1..9, so only row 5 over the same columns
  // may continue from it.
  a.last_row = 4, a.x1 = 1, a.x2 = 9;
  EXPECT_TRUE(ThreadRunningRows<ULONG>(&owner, 7, 0).Follows(5, 1, 9));
  EXPECT_FALSE(ThreadRunningRows<ULONG>(&owner, 7, 0).Follows(5, 2, 9));
  EXPECT_FALSE(ThreadRunningRows<ULONG>(&owner, 7, 1).Follows(5, 1, 9));
  EXPECT_FALSE(ThreadRunningRows<ULONG>(&owner, 8, 0).Follows(5, 1, 9));
  // The same key on another thread must find no state. The join keeps `owner` alive for as long as
  // the lambda uses it.
  std::thread([&] { EXPECT_FALSE(ThreadRunningRows<ULONG>(&owner, 7, 0).Follows(5, 1, 9)); })
      .join();
  // A new pass never continues the old one's rows.
  EXPECT_NE(NextPassSerial(), NextPassSerial());
}

TEST(FilterRows, PassRowsAreTheEnlargedPassCutToThePicture) {
  FakeRows fake(20, 10, false, [](int c, int x, int y) { return c + x + y; });
  ScopedFilterRows scope(&fake);
  Qv_Image image{};
  image.width = 20, image.height = 10, image.depth = 24;
  const struct {
    LONG x1, y1, x2, y2, rx, ry;
    // In the second case columns 5..8 grow by 2 to 3..10 and row 4 by 1 to 3..5; in the third the
    // reach of 300 is cut to the whole picture.
    FakeRows::Rect want;
  } cases[] = {
      {0, 0, 19, 9, 3, 2, {0, 0, 19, 9}},
      {5, 4, 8, 4, 2, 1, {3, 3, 10, 5}},
      {17, 8, 19, 9, 300, 300, {0, 0, 19, 9}},
  };
  for (const auto &c : cases) {
    Qv_ModePass pass{};
    pass.image = &image, pass.frame = 0;
    pass.x1 = c.x1, pass.y1 = c.y1, pass.x2 = c.x2, pass.y2 = c.y2;
    ASSERT_TRUE(FetchFilterRows(pass, {c.rx, c.ry}));
    // The fake keeps the rectangles of the earlier cases as well, so the last one belongs to this
    // fetch.
    const FakeRows::Rect got = fake.asked().back();
    EXPECT_EQ(got.x1, c.want.x1);
    EXPECT_EQ(got.y1, c.want.y1);
    EXPECT_EQ(got.x2, c.want.x2);
    EXPECT_EQ(got.y2, c.want.y2);
  }
  EXPECT_TRUE(fake.AllInside());
}

}  // namespace
}  // namespace modetest
