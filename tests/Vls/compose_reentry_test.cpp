// A mode that asks for the composite below its layer while the compositor
// runs (the compositor runs again on the same thread), and composites of
// one image from two threads, which `processing` serialises.
#include <atomic>
#include <thread>

#include "Vls/compose_scene.h"
#include "Vls/lib/compose/below.h"

namespace composetest {
namespace {

// What the hook of the top paint layer saw below it.
struct Neighbourhood {
  int calls = 0;
  int failures = 0;
  bool outputs_ok = true;
  std::vector<int> seen;  // green of (x1, y - 1), (x1, y), (x1, y + 1) per band
};

// Reads rows y-1..y+1 over the band's columns through the spare lock, the
// way a blur does, before writing any output.
void ReadNeighbourhood(void *user, Qv_ModeBandMsg *msg) {
  auto *n = static_cast<Neighbourhood *>(user);
  ++n->calls;
  Qv_ImageLock *lock = msg->below;
  const Qv_ImageLock *band = msg->band;
  lock->x1 = band->x1, lock->x2 = band->x2;
  lock->y1 = band->y1 - 1, lock->y2 = band->y2 + 1;
  if (!Qv_GetImageDataBelowLayer(lock)) {
    ++n->failures;
    return;
  }
  for (LONG y = lock->y1; y <= lock->y2; ++y) n->seen.push_back(lock->rows_g[y][band->x1]);
  // The band still points at this layer's row after the nested composite.
  n->outputs_ok = n->outputs_ok && msg->band == band && msg->out_g && msg->out_g[0];
  Qv_FreeImageLock(lock);
}

TEST_F(ComposeFixture, ModeReadsTheCompositeBelowItsLayer) {
  Scene s = Build(24, 256);
  ASSERT_TRUE(s.layer);
  // A second paint layer above the scene's, whose mode reads below.
  Neighbourhood n;
  const ULONG reader = NewMode(ReadNeighbourhood, &n);
  auto *top = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(s.image, Qv_NewLayer, QvImageKind_PaintLayer, kWidth, kHeight, 8));
  ASSERT_NE(top, nullptr);
  top->mode = reader;
  std::strcpy(top->mode_name, "StandinPaint");
  top->colour[1] = 99;
  for (int y = 0; y < kHeight; ++y) top->data_single[y][20] = 255;
  Qv_ModifiedLayer(top, 20, 0, 20, kHeight - 1);

  Qv_FullProcessImage(s.image);
  ASSERT_EQ(n.calls, kHeight);
  EXPECT_EQ(n.failures, 0);
  EXPECT_TRUE(n.outputs_ok);
  ASSERT_EQ(n.seen.size(), size_t(3 * kHeight));
  for (int y = 0; y < kHeight; ++y)
    for (int k = 0; k < 3; ++k) {
      const int row = std::clamp(y - 1 + k, 0, kHeight - 1);  // edge rows repeat
      EXPECT_NEAR(n.seen[size_t(3 * y + k)], Expected(1, 20, row, 256, false), 2.5)
          << "band " << y << " row " << row;
    }
  // The nested composites did not disturb the outer one: column 20 has the
  // top colour, its neighbours the scene.
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_EQ(s.image->data_g[y][20], 99);
    EXPECT_NEAR(Data(s.image, 1, 21, y), Expected(1, 21, y, 256, false), 2.5);
  }
}

// Two threads composite the same image over and over while the mode checks
// that no other thread is inside the compositor with it.
struct Exclusion {
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> bands{0};
};

void CheckAlone(void *user, Qv_ModeBandMsg *) {
  auto *e = static_cast<Exclusion *>(user);
  if (e->inside.fetch_add(1) != 0) e->overlaps.fetch_add(1);
  std::this_thread::yield();
  e->inside.fetch_sub(1);
  e->bands.fetch_add(1);
}

TEST_F(ComposeFixture, ProcessingSerialisesThreads) {
  Scene s = Build(24, 128);
  ASSERT_TRUE(s.layer);
  Exclusion e;
  IPTR words[2] = {reinterpret_cast<IPTR>(&CheckAlone), reinterpret_cast<IPTR>(&e)};
  Qv_DoMethodA(s.mode, standin::kSetBandHook, words);
  auto work = [&] {
    for (int i = 0; i < 20; ++i) Qv_FullProcessImage(s.image);
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(e.overlaps.load(), 0);
  EXPECT_EQ(e.bands.load(), 2 * 20 * kHeight);
  for (int x = 0; x < kWidth; ++x)
    EXPECT_NEAR(Data(s.image, 0, x, 4), Expected(0, x, 4, 128, false), 2.5) << x;
}

}  // namespace
}  // namespace composetest
