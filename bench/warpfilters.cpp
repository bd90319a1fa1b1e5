// The flips, displace map and the whole-picture warps on a 24-megapixel
// picture (6000 x 4000, 8-bit colour), on every core (range 0) and on one
// thread (range 1):
//
//  - FlipX, FlipY beside vips_flip. Counter vs_vips: our time over
//    libvips's (the aim on every core: 1.0 or less).
//  - Displace (strength 20, BrightMap 0, the picture its own map) beside
//    vips_mapim with nearest reads of an index image made beforehand from
//    the same map (libvips is given the places; we work them out).
//  - SwirlLayer, SpherizeLayer, PolarMosaicLayer: the warp as a layer over
//    five painted layers, composited, beside one composite of the five
//    layers plus the bare warp of that picture. Counter vs_parts (the aim:
//    1.3 or less); below_ms and bare_ms the parts.
//
// Ours reads planar rows and writes planar rows; libvips reads an
// interleaved picture in memory and writes its result to memory, with its
// operation cache off. Every time is the best of its repetitions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "bench/rows.h"
#include "bench/scenes.h"
#include "bench/timing.h"
#include "host/exec/workers.h"
#include "modes/PolarMosaicMode.h"
#include "modes/SpherizeMode.h"
#include "modes/SwirlMode.h"
#include "modes/classes.h"
#include "modes/mapbands.h"
#include "modes/warpbands.h"

#include <vips/vips.h>

namespace {

using namespace qv::modes;

constexpr ULONG kWidth = 6000, kHeight = 4000;

#define BENCH_MODES(X)                                                                           \
  X(RootModeClass) X(MultiplyModeClass) X(ScreenModeClass) X(DarkenModeClass)                     \
  X(LightenModeClass) X(OverlayModeClass) X(SwirlModeClass) X(SpherizeModeClass)                  \
  X(PolarMosaicModeClass)
#define BENCH_MODE_ROW(Name) {#Name, &Qv_Init##Name, &Qv_Cleanup##Name},
const Qv_ClassRegistration kModes[] = {BENCH_MODES(BENCH_MODE_ROW)};
#undef BENCH_MODE_ROW

void Start() {
  static bool started = false;
  if (started) return;
  benchscene::StartImageSide(kModes, ULONG(std::size(kModes)));
  VIPS_INIT("bench_warpfilters");
  vips_cache_set_max(0);
  started = true;
}

UBYTE Sample(int c, ULONG x, ULONG y) { return UBYTE((c * 59 + x * 7 + y * 3 + ((x * y) >> 5)) & 255); }

// The picture: samples in the undo planes (read as the rows below), the
// output into the data planes.
Qv_Image *Picture() {
  static Qv_Image *image = nullptr;
  if (image) return image;
  image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, kWidth, kHeight, 24, 0)) return image = nullptr;
  benchrows::ForEachRow(kHeight, [](ULONG y) {
    for (ULONG x = 0; x < kWidth; ++x)
      image->undo_r[y][x] = Sample(0, x, y), image->undo_g[y][x] = Sample(1, x, y),
      image->undo_b[y][x] = Sample(2, x, y);
  });
  return image;
}

// The whole picture as one band with its rows.
struct WholeBand {
  Qv_ImageLock band{}, rows{};
  Qv_ModeBandMsg msg{};
  explicit WholeBand(Qv_Image *image) {
    band.image = rows.image = image;
    band.x2 = rows.x2 = LONG(kWidth) - 1, band.y2 = rows.y2 = LONG(kHeight) - 1;
    for (Qv_ImageLock *l : {&band, &rows})
      l->rows_r = image->undo_r, l->rows_g = image->undo_g, l->rows_b = image->undo_b;
    msg.band = &band;
    msg.out_r = image->data_r, msg.out_g = image->data_g, msg.out_b = image->data_b;
  }
};

void Report(benchmark::State &state, double seconds, double reference, const char *name) {
  state.SetIterationTime(seconds);
  state.counters["ms"] = seconds * 1e3;
  state.counters["ref_ms"] = reference * 1e3;
  state.counters[name] = seconds / reference;
}

// ---- against libvips -----------------------------------------------------------------

VipsImage *VipsPicture() {
  static std::vector<UBYTE> bytes;
  if (bytes.empty()) {
    bytes.resize(size_t(kWidth) * kHeight * 3);
    benchrows::ForEachRow(kHeight, [](ULONG y) {
      for (ULONG x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) bytes[(size_t(y) * kWidth + x) * 3 + size_t(c)] = Sample(c, x, y);
    });
  }
  return vips_image_new_from_memory(bytes.data(), bytes.size(), int(kWidth), int(kHeight), 3,
                                    VIPS_FORMAT_UCHAR);
}

template <class Make>
double VipsBest(bool one, Make make) {
  vips_concurrency_set(one ? 1 : int(Qv_WorkerCount()));
  VipsImage *in = VipsPicture();
  const double t = benchtiming::Best(3, [&] {
    VipsImage *out = make(in);
    size_t size = 0;
    void *mem = out ? vips_image_write_to_memory(out, &size) : nullptr;
    benchmark::DoNotOptimize(mem);
    g_free(mem);
    if (out) g_object_unref(out);
  });
  g_object_unref(in);
  return t;
}

template <class Ours, class Theirs>
void AgainstVips(benchmark::State &state, Ours ours, Theirs theirs) {
  Start();
  const bool one = state.range(0) == 1;
  Qv_Image *image = Picture();
  if (!image) return state.SkipWithError("no memory for the picture");
  for (auto _ : state) {
    Qv_SetWorkerLimit(one ? 1 : 0);
    const double t = benchtiming::Best(3, [&] { ours(image); });
    Qv_SetWorkerLimit(0);
    Report(state, t, VipsBest(one, theirs), "vs_vips");
  }
}

void BM_Flip(benchmark::State &state, bool vertical) {
  AgainstVips(
      state,
      [vertical](Qv_Image *image) {
        WholeBand whole(image);
        FlipBand(whole.msg, whole.rows, vertical);
      },
      [vertical](VipsImage *in) {
        VipsImage *out = nullptr;
        vips_flip(in, &out, vertical ? VIPS_DIRECTION_VERTICAL : VIPS_DIRECTION_HORIZONTAL, nullptr);
        return out;
      });
}

// Displace with the picture's green as its map; libvips reads the places
// from an index image made once beforehand.
constexpr Displace kDisplace{135, 20, 0, false};

VipsImage *DisplaceIndex() {
  static std::vector<uint16_t> places;
  if (places.empty()) {
    places.resize(size_t(kWidth) * kHeight * 2);
    const Step step = DisplaceStep(kDisplace);
    benchrows::ForEachRow(kHeight, [&](ULONG y) {
      for (ULONG x = 0; x < kWidth; ++x) {
        const LONG m = Sample(1, x, y);
        const size_t i = (size_t(y) * kWidth + x) * 2;
        places[i] = uint16_t(std::clamp<LONG>(LONG(x) + ((step.dx * m) >> 10), 0, kWidth - 1));
        places[i + 1] = uint16_t(std::clamp<LONG>(LONG(y) + ((step.dy * m) >> 10), 0, kHeight - 1));
      }
    });
  }
  return vips_image_new_from_memory(places.data(), places.size() * 2, int(kWidth), int(kHeight), 2,
                                    VIPS_FORMAT_USHORT);
}

void BM_Displace(benchmark::State &state) {
  Start();
  VipsImage *index = DisplaceIndex();
  VipsInterpolate *nearest = vips_interpolate_nearest_static();
  AgainstVips(
      state,
      // Displace works the band of rows it is given, as a layer's pass
      // hands them out: bands of 64 rows on the worker pool (one by one on
      // one thread).
      [](Qv_Image *image) {
        const WholeBand whole(image);
        MapPlanes map;
        map.width = LONG(kWidth), map.height = LONG(kHeight);
        for (int c = 0; c < 3; ++c) map.plane[c] = PlaneOf<UBYTE>(whole.rows, c);
        benchscene::ForEachBand(kHeight, [&](LONG y1, LONG y2) {
          Qv_ImageLock band = whole.band;
          band.y1 = y1, band.y2 = y2;
          Qv_ModeBandMsg msg = whole.msg;
          msg.band = &band;
          msg.out_r = image->data_r + y1, msg.out_g = image->data_g + y1, msg.out_b = image->data_b + y1;
          DisplaceBand(msg, whole.rows, map, kDisplace);
        });
      },
      [index, nearest](VipsImage *in) {
        VipsImage *out = nullptr;
        vips_mapim(in, &out, index, "interpolate", nearest, nullptr);
        return out;
      });
  g_object_unref(index);
}

BENCHMARK_CAPTURE(BM_Flip, X, false)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Flip, Y, true)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Displace)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- warps as layers over five layers ------------------------------------------------------

enum class Warp { Swirl, Spherize, PolarMosaic };

// The bare warp of the picture, every core.
double BareWarp(Warp warp) {
  Qv_Image *image = Picture();
  WholeBand whole(image);
  const LONG cx = LONG(kWidth / 2), cy = LONG(kHeight / 2);
  switch (warp) {
    case Warp::Swirl:
      return benchtiming::Best(3, [&] {
        SwirlTurns turns;  // made afresh, as the first pass of a swirl makes them
        Swirl swirl{30, cx, cy};
        MakeSwirlTurns(swirl, LONG(kWidth), LONG(kHeight), &turns);
        swirl.turns = &turns;
        SwirlBand(whole.msg, whole.rows, swirl);
      });
    case Warp::Spherize:
      return benchtiming::Best(3, [&] { SpherizeBand(whole.msg, whole.rows, Spherize{50, cx, cy, 0, true, true}); });
    default: {
      static PolarMeans means;
      return benchtiming::Best(3, [&] {
        BuildPolarMeans(whole.rows, 24, LONG(kWidth), LONG(kHeight),
                        PolarGridOf(5, 180, cx, cy, LONG(kWidth), LONG(kHeight)), &means);
        PolarMosaicBand(whole.msg, means);
      });
    }
  }
}

void BM_WarpLayer(benchmark::State &state, Warp warp) {
  Start();
  Qv_SetWorkerLimit(0);
  Qv_Image *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, kWidth, kHeight, 24, 0)) return state.SkipWithError("no memory");
  benchrows::ForEachRow(kHeight, [image](ULONG y) {
    for (ULONG x = 0; x < kWidth; ++x)
      image->undo_r[y][x] = Sample(0, x, y), image->undo_g[y][x] = Sample(1, x, y),
      image->undo_b[y][x] = Sample(2, x, y);
  });
  static const char *const kBelow[5] = {"Multiply", "Screen", "Darken", "Lighten", "Overlay"};
  for (int i = 0; i < 5; ++i)
    if (!benchscene::AddLayer(image, kBelow[i], i)) return state.SkipWithError("no memory for the layers");
  const char *name = warp == Warp::Swirl ? "Swirl" : warp == Warp::Spherize ? "Spherize" : "PolarMosaic";
  Qv_Image *top = benchscene::AddLayer(image, name, 5);
  if (!top || !top->mode) return state.SkipWithError("no warp layer");
  benchrows::ForEachRow(kHeight, [top](ULONG y) { std::memset(top->data_single[y], 255, kWidth); });
  if (warp == Warp::Swirl) Qv_DoMethod(top->mode, Qv_SetSwirlTwist, 30);
  if (warp == Warp::Spherize) {
    Qv_DoMethod(top->mode, Qv_SetSpherizeHorizontal, 1);
    Qv_DoMethod(top->mode, Qv_SetSpherizeVertical, 1);
  }
  for (auto _ : state) {
    Qv_SetWorkerLimit(state.range(0) == 1 ? 1 : 0);
    top->visible = 0;
    const double below = benchtiming::Best(3, [&] { Qv_FullProcessImage(image); });
    const double bare = BareWarp(warp);
    top->visible = 1;
    const double layered = benchtiming::Best(3, [&] { Qv_FullProcessImage(image); });
    Report(state, layered, below + bare, "vs_parts");
    state.counters["below_ms"] = below * 1e3;
    state.counters["bare_ms"] = bare * 1e3;
    Qv_SetWorkerLimit(0);
  }
  Qv_DisposeImageObject(image);
}

BENCHMARK_CAPTURE(BM_WarpLayer, Swirl, Warp::Swirl)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarpLayer, Spherize, Warp::Spherize)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WarpLayer, PolarMosaic, Warp::PolarMosaic)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
