// The compositor on the worker pool gives what it gives on one thread, bit
// for bit, and its wide lines what the plain ones give: the compose scene
// made tall enough for many bands, with a projectively placed image layer
// and a paint layer whose mode is called on every worker; the pool's own
// rules (every index once, a worker for each processor allowed).
#include "Vls/compose_scene.h"

#include <sched.h>

#include <algorithm>
#include <cstring>

#include "host/exec/workers.h"
#include "Vls/lib/record/imagepos.h"

namespace composetest {
namespace {

constexpr int kTallWidth = 300, kTallHeight = 260;

class ComposeParallel : public ComposeFixture {
 protected:
  void TearDown() override {
    Qv_SetWorkerLimit(0);
    ComposeFixture::TearDown();
  }

  // Background, a moded paint layer, an image layer, and a second image
  // layer placed through a skewed projective transform.
  Qv_Image *TallScene(ULONG depth) {
    Qv_Image *image = Background(depth, kTallWidth, kTallHeight);
    if (!image || !PaintLayer(image, 200, NewMode()) || !ImageLayer(image)) return nullptr;
    Qv_Image *skewed = ImageLayer(image);
    if (!skewed) return nullptr;
    Qv_ImagePos &pos = skewed->pos;
    Qv_InitMatrixTransform(skewed, 40, 30, 250, 10, 20, 220, 280, 250, pos.matrix, pos.inverse);
    pos.flags |= QV_IMAGEPOS_PROJECTIVE;
    return image;
  }

  // The composite's three data planes as bytes.
  static std::vector<UBYTE> Snapshot(const Qv_Image *image) {
    const size_t element = image->depth == 96 ? sizeof(float) : 1;
    const size_t row = size_t(image->width) * element;
    std::vector<UBYTE> out;
    for (int ch = 0; ch < 3; ++ch)
      for (ULONG y = 0; y < image->height; ++y) {
        const void *p = image->depth == 96
                            ? static_cast<const void *>((ch == 0   ? image->fdata_r
                                                         : ch == 1 ? image->fdata_g
                                                                   : image->fdata_b)[y])
                            : static_cast<const void *>((ch == 0   ? image->data_r
                                                         : ch == 1 ? image->data_g
                                                                   : image->data_b)[y]);
        const auto *bytes = static_cast<const UBYTE *>(p);
        out.insert(out.end(), bytes, bytes + row);
      }
    return out;
  }

  std::vector<UBYTE> Composite(Qv_Image *image, ULONG workers, BOOL wide) {
    Qv_SetWorkerLimit(workers);
    Qv__SetComposeWidePaths(wide);
    // The data starts from a marker, so that a band left out shows.
    for (ULONG y = 0; y < image->height; ++y)
      for (int ch = 0; ch < 3; ++ch)
        for (ULONG x = 0; x < image->width; ++x) SetData(image, ch, int(x), int(y), 77);
    Qv_FullProcessImage(image);
    return Snapshot(image);
  }
};

TEST_F(ComposeParallel, PoolEqualsOneThreadAtBothDepths) {
  for (ULONG depth : {24u, 96u}) {
    Qv_Image *image = TallScene(depth);
    ASSERT_NE(image, nullptr);
    const std::vector<UBYTE> one = Composite(image, 1, TRUE);
    const std::vector<UBYTE> all = Composite(image, 0, TRUE);
    ASSERT_EQ(one.size(), all.size());
    EXPECT_EQ(std::memcmp(one.data(), all.data(), one.size()), 0) << "depth " << depth;
    // The marker is gone everywhere the layers or the undo rows reach.
    EXPECT_NE(Data(image, 0, kTallWidth - 1, kTallHeight - 1), 77.0);
  }
}

// The widest lines the processor runs (AVX2 here) against the plain loops;
// the scene has no Paint-line layer, the one line allowed to differ.
TEST_F(ComposeParallel, WideLinesEqualPlainOnThePool) {
  for (ULONG depth : {24u, 96u}) {
    Qv_Image *image = TallScene(depth);
    ASSERT_NE(image, nullptr);
    const std::vector<UBYTE> plain = Composite(image, 0, FALSE);
    const std::vector<UBYTE> wide = Composite(image, 0, TRUE);
    EXPECT_TRUE(plain == wide) << "depth " << depth;
  }
}

// The pool runs every index once, whatever the worker count, and a job
// asked for from inside a job runs on its caller.
TEST(WorkerPool, EveryIndexOnceAndNestedJobsInline) {
  for (ULONG limit : {1u, 3u, 0u}) {
    Qv_SetWorkerLimit(limit);
    std::vector<std::atomic<int>> hits(1000);
    std::atomic<int> nested_outside{0};
    auto inner = [&](ULONG, ULONG worker) {
      if (worker != 0) nested_outside.fetch_add(1);
    };
    auto outer = [&](ULONG i, ULONG worker) {
      hits[i].fetch_add(1);
      EXPECT_LT(worker, Qv_WorkerCount());
      if (i % 100 == 0) Qv_RunBandsWith(4, inner);
    };
    Qv_RunBandsWith(1000, outer);
    for (auto &h : hits) ASSERT_EQ(h.load(), 1);
    EXPECT_EQ(nested_outside.load(), 0);
  }
  Qv_SetWorkerLimit(0);
}

// Without a limit the pool has a worker for each processor the process may
// run on, not for each the machine has.
TEST(WorkerPool, AsManyWorkersAsProcessorsAllowed) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  Qv_SetWorkerLimit(0);
  EXPECT_EQ(Qv_WorkerCount(), std::min<ULONG>(ULONG(CPU_COUNT(&allowed)), QV_MAX_WORKERS));
}

}  // namespace
}  // namespace composetest
