// The median filters on a 24-megapixel picture (6000 x 4000, 8-bit colour)
// beside libvips's rank filter in the same process, each on one thread and
// on every core:
//
//  - RemoveNoise: the 3 x 3 median (threshold 0: every pixel compared)
//    beside vips_rank 3 3 4.
//  - Despeckle: radius 3, the exact 7 x 7 median, beside vips_rank 7 7 24.
//
// Counter vs_vips: our time over libvips's (the aim: 1.5 or less). Ours
// reads planar rows and writes planar rows; libvips reads the picture
// interleaved and writes its result to memory. Every time is the best of
// its repetitions.
#include "bench/filterbench.h"
#include "modes/medianbands.h"

namespace {

using namespace filterbench;

void Start() {
  static bool started = false;
  if (started) return;
  Qv_Init();
  Qv_InitImageClass(Qv_GetGlobalData());
  VIPS_INIT("bench_medianfilters");
  vips_cache_set_max(0);
  started = true;
}

VipsImage *Rank(VipsImage *in, int size) {
  VipsImage *out = nullptr;
  vips_rank(in, &out, size, size, size * size / 2, nullptr);
  return out;
}

void BM_RemoveNoise(benchmark::State &state) {
  AgainstVips(
      state, 24, Start,
      [](Qv_Image *image) {
        WholeBand whole(image);
        qv::modes::RemoveNoiseBand(whole.msg, whole.rows, 0);
      },
      [](VipsImage *in) { return Rank(in, 3); });
}

void BM_Despeckle(benchmark::State &state) {
  AgainstVips(
      state, 24, Start,
      [](Qv_Image *image) {
        WholeBand whole(image);
        qv::modes::DespeckleBand(whole.msg, whole.rows, {3, 0, true, true});
      },
      [](VipsImage *in) { return Rank(in, 7); });
}

BENCHMARK(BM_RemoveNoise)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Despeckle)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
