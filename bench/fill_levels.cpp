// The flood fill and the levels mode on 24-megapixel pictures (6000 x 4000),
// each beside libvips on the same pixels in the same run (its C API, in
// process):
//
//  - FloodFill/Uniform (timed on the thread's own clock, as both run on it
//    alone): a flood fill step from the middle of a picture of
//    one colour (the whole picture is the region; the step grows it, makes
//    its coverage and adds it to the layer) beside vips_draw_flood filling
//    the same region of a memory image with an ink.
//  - FloodFill/Stripes: the same on a picture of one-pixel stripes joined at
//    the left edge (every row one run: the work list at its busiest).
//  - Levels: LevelsMode (master input 20..230, gamma 1.3; red output
//    10..245) applied to an 8-bit picture on the worker pool beside
//    vips_maplut with the same table (three bands, one table each).
// Counter vs_vips: our time over libvips's. Every time is the best of its
// repetitions.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <vector>

#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "bench/scenes.h"
#include "bench/timing.h"
#include "modes/LevelsMode.h"
#include "modes/RootMode.h"
#include "modes/classes.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000;

const Qv_ClassRegistration kClasses[] = {
    {"RootMode", &Qv_InitRootModeClass, &Qv_CleanupRootModeClass},
    {"LevelsMode", &Qv_InitLevelsModeClass, &Qv_CleanupLevelsModeClass},
    {"PointAction", &Qv_InitPointActionClass, &Qv_CleanupPointActionClass},
    {"RootAction", &Qv_InitRootActionClass, &Qv_CleanupRootActionClass},
    {"FloodFillAction", &Qv_InitFloodFillActionClass, &Qv_CleanupFloodFillActionClass},
};

void Start() {
  static bool started = false;
  if (started) return;
  benchscene::StartImageSide(kClasses, ULONG(std::size(kClasses)));
  VIPS_INIT("bench_fill_levels");
  started = true;
}

void Report(benchmark::State &state, double ours, double theirs) {
  state.SetIterationTime(ours);
  state.counters["ms"] = ours * 1e3;
  state.counters["vips_ms"] = theirs * 1e3;
  state.counters["vs_vips"] = ours / theirs;
}

// A picture of the level function in its committed planes, with a paint
// layer, and the same pixels interleaved for libvips.
struct Scene {
  Qv_Image *image = nullptr;
  std::vector<UBYTE> bytes;
};

template <class Level>
bool MakeScene(Scene *s, Level level) {
  Start();
  s->image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!s->image || !Qv_AllocImage(s->image, kWidth, kHeight, 24, 0)) return false;
  s->bytes.resize(size_t(kWidth) * kHeight * 3);
  benchscene::ForEachBand(kHeight, [&](LONG y1, LONG y2) {
    for (LONG y = y1; y <= y2; ++y)
      for (ULONG x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) {
          UBYTE *planes[3] = {s->image->undo_r[y], s->image->undo_g[y], s->image->undo_b[y]};
          planes[c][x] = s->bytes[(size_t(y) * kWidth + x) * 3 + size_t(c)] = level(c, x, ULONG(y));
        }
  });
  return Qv_DoImageMethod(s->image, Qv_NewLayer, QvImageKind_PaintLayer, kWidth, kHeight, 8) != 0;
}

// ---- flood fill ---------------------------------------------------------------------

UBYTE Uniform(int c, ULONG, ULONG) { return UBYTE(60 + c); }
// Odd rows are walls except at the left edge: one run per row.
UBYTE Stripes(int c, ULONG x, ULONG y) { return (y % 2 == 1 && x > 0) ? 250 : UBYTE(60 + c); }

void BM_FloodFill(benchmark::State &state, UBYTE (*level)(int, ULONG, ULONG)) {
  Scene s;
  if (!MakeScene(&s, level)) return state.SkipWithError("no scene");
  Qv_Image *layer = s.image->current_layer;
  const ULONG fill = Qv_CreateObject("FloodFillAction", Qv_SetActionQualifier, 1, Qv_SetActionLayer, layer,
                                     Qv_SetActionImage, s.image, Qv_SetFloodFillTolerance, 10,
                                     Qv_SetFloodFillSoftness, 30, QvTAG_Done);
  TagItem point[] = {{Qv_SetActionX, kWidth / 2}, {Qv_SetActionY, kHeight / 2}, {QvTAG_Done, 0}};
  if (!fill || !Qv_DoMethod(fill, Qv_AddActionPoint, point)) return state.SkipWithError("no step");

  VipsImage *vips = vips_image_new_from_memory_copy(s.bytes.data(), s.bytes.size(), int(kWidth), int(kHeight), 3,
                                                    VIPS_FORMAT_UCHAR);
  int round = 0;
  // Both fills run on this thread alone: timed on its own clock, so that a
  // loaded machine counts only the time each really ran.
  auto clock = [] { return benchtiming::NowOn(true); };
  for (auto _ : state) {
    const double ours = benchtiming::BestOn(clock, 5, [&] { Qv_DoMethod(fill, Qv_PerformAction); });
    // Each run fills the region with another ink, so the next starts afresh.
    const double theirs = benchtiming::BestOn(clock, 5, [&] {
      double ink[3] = {double(100 + round), 7, 9};
      ++round;
      vips_draw_flood(vips, ink, 3, int(kWidth / 2), int(kHeight / 2), nullptr);
    });
    Report(state, ours, theirs);
  }
  g_object_unref(vips);
  Qv_DisposeObject(fill);
  Qv_DisposeImageObject(s.image);
}

// ---- levels ---------------------------------------------------------------------------

UBYTE Ramps(int c, ULONG x, ULONG y) {
  return UBYTE(c == 0 ? x % 251 : c == 1 ? y % 241 : (x + 2 * y) % 233 + 11);
}

// The whole picture through the mode, in bands on the worker pool, from the
// undo planes into the data planes, as the apply-mode command does.
void Apply(Qv_Image *image, ULONG mode) {
  Qv_ModePass pass{};
  pass.image = image, pass.frame = image->frame;
  pass.x2 = LONG(kWidth) - 1, pass.y2 = LONG(kHeight) - 1;
  pass.whole_image = 1;
  IPTR words[2] = {reinterpret_cast<IPTR>(&pass), 0};
  if (!Qv_DoMethodA(mode, Qv_GetModeBandCall, words) || !pass.func) return;
  benchscene::ForEachBand(kHeight, [&](LONG y1, LONG y2) {
    Qv_ImageLock lock{};
    lock.image = image, lock.frame = image->frame;
    lock.x1 = 0, lock.x2 = LONG(kWidth) - 1, lock.y1 = y1, lock.y2 = y2;
    lock.rows_r = image->undo_r, lock.rows_g = image->undo_g, lock.rows_b = image->undo_b;
    Qv_ModeBandMsg msg{};
    msg.band = &lock, msg.pass = &pass;
    msg.out_r = image->data_r + y1, msg.out_g = image->data_g + y1, msg.out_b = image->data_b + y1;
    pass.func(pass.part, &msg);
  });
  Qv_EndModePass(&pass);
}

void BM_Levels(benchmark::State &state) {
  Scene s;
  const ULONG mode = (MakeScene(&s, Ramps), Qv_CreateObject("LevelsMode"));
  if (!s.image || !mode) return state.SkipWithError("no scene");
  Qv_DoMethod(mode, Qv_SetModeRequester, 1);
  const qv::modes::LevelsChannel master{20, 1.3f, 230, 0, 255}, red{0, 1, 255, 10, 245}, plain{};
  const qv::modes::LevelsChannel *channels[4] = {&master, &red, &plain, &plain};
  for (int c = 0; c < 4; ++c) {
    const float f[5] = {channels[c]->lo, channels[c]->gamma, channels[c]->hi, channels[c]->olo, channels[c]->ohi};
    for (int i : {2, 4, 0, 3, 1}) Qv_DoMethod(mode, Qv_LevelsChannelSetter(c, i), Qv_FloatToULONG(f[i]));
  }
  // The same table for libvips: 256 entries of three bands.
  std::vector<UBYTE> table(256 * 3);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) table[size_t(i * 3 + c)] = qv::modes::MapLevels<UBYTE>(UBYTE(i), master, *channels[c + 1]);
  VipsImage *lut = vips_image_new_from_memory(table.data(), table.size(), 256, 1, 3, VIPS_FORMAT_UCHAR);
  VipsImage *in = vips_image_new_from_memory(s.bytes.data(), s.bytes.size(), int(kWidth), int(kHeight), 3,
                                             VIPS_FORMAT_UCHAR);
  for (auto _ : state) {
    const double ours = benchtiming::Best(3, [&] { Apply(s.image, mode); });
    const double theirs = benchtiming::Best(3, [&] {
      VipsImage *out = nullptr;
      if (vips_maplut(in, &out, lut, nullptr) != 0) return;
      size_t size = 0;
      void *mem = vips_image_write_to_memory(out, &size);
      benchmark::DoNotOptimize(mem);
      g_free(mem);
      g_object_unref(out);
    });
    // Both wrote the same pixels.
    const ULONG y = kHeight / 3, x = kWidth / 5;
    if (s.image->data_r[y][x] != table[size_t(s.image->undo_r[y][x]) * 3]) state.SkipWithError("results differ");
    Report(state, ours, theirs);
  }
  g_object_unref(in);
  g_object_unref(lut);
  Qv_DisposeObject(mode);
  Qv_DisposeImageObject(s.image);
}

}  // namespace

BENCHMARK_CAPTURE(BM_FloodFill, Uniform, Uniform)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FloodFill, Stripes, Stripes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Levels)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
