// Tone modes on a 24-megapixel image (6000 x 4000), each beside libvips on
// the same pixels in the same run (libvips's C API, in process, on all its
// threads; our bands on the worker pool):
//
//  - AdjustMatrix: AdjustMode with hue 30 and saturation -40 on a float
//    picture (the 3x3 colour matrix per pixel) beside vips_recomb with the
//    same 3x3 matrix. Counter vs_vips: our time over libvips's.
//  - AdjustMatrix8: the same settings on an 8-bit picture (integer HSV and
//    the tables) beside vips_recomb of the 8-bit picture.
//  - Equalize: AutoEqualizeMode bound afresh (so its measurement of the
//    picture runs) and applied, beside vips_hist_equal.
// Both sides write their whole result to memory. Every time is the best of
// its repetitions.
#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "bench/timing.h"
#include "host/exec/workers.h"
#include "modes/AdjustMode.h"
#include "modes/RootMode.h"
#include "modes/classes.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000;
constexpr LONG kRows = 64;

const Qv_ClassRegistration kModes[] = {
    {"RootMode", &Qv_InitRootModeClass, &Qv_CleanupRootModeClass},
    {"AdjustMode", &Qv_InitAdjustModeClass, &Qv_CleanupAdjustModeClass},
    {"AutoEqualizeMode", &Qv_InitAutoEqualizeModeClass, &Qv_CleanupAutoEqualizeModeClass},
};

void Start() {
  static bool started = false;
  if (started) return;
  Qv_Init();
  Qv_InitImageClass(Qv_GetGlobalData());
  Qv_RunClassInits(kModes, ULONG(std::size(kModes)), Qv_GetGlobalData(), FALSE);
  VIPS_INIT("bench_tonemodes");
  started = true;
}

template <class Fill>
void ForEachRow(Fill fill) {
  auto band = [&](ULONG index, ULONG) {
    for (ULONG y = index * kRows; y < std::min<ULONG>(kHeight, (index + 1) * kRows); ++y) fill(y);
  };
  Qv_RunBandsWith((kHeight + kRows - 1) / kRows, band);
}

// The picture, and the same pixels interleaved for libvips.
struct Scene {
  Qv_Image *image = nullptr;
  VipsImage *vips = nullptr;
  std::vector<UBYTE> bytes;
  std::vector<float> floats;
};

int Channel(int c, ULONG x, ULONG y) {
  return c == 0 ? int(x % 251) : c == 1 ? int(y % 241) : int((x + 2 * y) % 233 + 11);
}

Scene *SceneOf(ULONG depth) {
  static Scene scenes[2];
  Scene &s = scenes[depth == 96];
  if (s.image) return &s;
  Start();
  s.image = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!s.image || !Qv_AllocImage(s.image, kWidth, kHeight, depth, 0)) return nullptr;
  const size_t n = size_t(kWidth) * kHeight * 3;
  depth == 96 ? s.floats.resize(n) : s.bytes.resize(n);
  ForEachRow([&](ULONG y) {
    for (ULONG x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        const int v = Channel(c, x, y);
        const size_t at = (size_t(y) * kWidth + x) * 3 + size_t(c);
        if (depth == 96) {
          float *planes[3] = {s.image->fundo_r[y], s.image->fundo_g[y], s.image->fundo_b[y]};
          planes[c][x] = s.floats[at] = float(v) / 255.0f;
        } else {
          UBYTE *planes[3] = {s.image->undo_r[y], s.image->undo_g[y], s.image->undo_b[y]};
          planes[c][x] = s.bytes[at] = UBYTE(v);
        }
      }
  });
  s.vips = depth == 96 ? vips_image_new_from_memory(s.floats.data(), n * sizeof(float), int(kWidth),
                                                    int(kHeight), 3, VIPS_FORMAT_FLOAT)
                       : vips_image_new_from_memory(s.bytes.data(), n, int(kWidth), int(kHeight), 3,
                                                    VIPS_FORMAT_UCHAR);
  return &s;
}

// The mode over the whole picture: one pass, its bands on the worker pool,
// from the undo planes into the image data, as the apply-mode command does.
void Apply(Qv_Image *image, ULONG mode) {
  Qv_ModePass pass{};
  pass.image = image, pass.frame = image->frame;
  pass.x2 = LONG(kWidth) - 1, pass.y2 = LONG(kHeight) - 1;
  pass.whole_image = 1;
  IPTR words[2] = {reinterpret_cast<IPTR>(&pass), 0};
  if (!Qv_DoMethodA(mode, Qv_GetModeBandCall, words) || !pass.func) return;
  auto band = [&](ULONG index, ULONG) {
    const LONG y1 = LONG(index) * kRows, y2 = std::min<LONG>(LONG(kHeight) - 1, y1 + kRows - 1);
    Qv_ImageLock lock{};
    lock.image = image, lock.frame = image->frame;
    lock.x1 = 0, lock.x2 = LONG(kWidth) - 1, lock.y1 = y1, lock.y2 = y2;
    Qv_ModeBandMsg msg{};
    msg.band = &lock, msg.pass = &pass;
    if (image->depth == 96) {
      lock.frows_r = image->fundo_r, lock.frows_g = image->fundo_g, lock.frows_b = image->fundo_b;
      msg.fout_r = image->fdata_r + y1, msg.fout_g = image->fdata_g + y1, msg.fout_b = image->fdata_b + y1;
    } else {
      lock.rows_r = image->undo_r, lock.rows_g = image->undo_g, lock.rows_b = image->undo_b;
      msg.out_r = image->data_r + y1, msg.out_g = image->data_g + y1, msg.out_b = image->data_b + y1;
    }
    pass.func(pass.part, &msg);
  };
  Qv_RunBandsWith((kHeight + kRows - 1) / kRows, band);
  Qv_EndModePass(&pass);
}

// libvips's result written to memory, as ours is.
double VipsTime(VipsImage *(*make)(VipsImage *)) {
  return benchtiming::Best(3, [&] {
    VipsImage *out = make(nullptr);
    if (!out) return;
    size_t size = 0;
    void *mem = vips_image_write_to_memory(out, &size);
    benchmark::DoNotOptimize(mem);
    g_free(mem);
    g_object_unref(out);
  });
}

VipsImage *g_in = nullptr;
VipsImage *g_matrix = nullptr;

VipsImage *Recomb(VipsImage *) {
  VipsImage *out = nullptr;
  return vips_recomb(g_in, &out, g_matrix, nullptr) == 0 ? out : nullptr;
}

VipsImage *HistEqual(VipsImage *) {
  VipsImage *out = nullptr;
  return vips_hist_equal(g_in, &out, nullptr) == 0 ? out : nullptr;
}

void Report(benchmark::State &state, double ours, double theirs) {
  state.SetIterationTime(ours);
  state.counters["ms"] = ours * 1e3;
  state.counters["vips_ms"] = theirs * 1e3;
  state.counters["vs_vips"] = ours / theirs;
}

void BM_AdjustMatrix(benchmark::State &state, ULONG depth) {
  Scene *s = SceneOf(depth);
  const ULONG mode = Qv_CreateObject("AdjustMode");
  if (!s || !s->vips || !mode) return state.SkipWithError("no scene");
  Qv_DoMethod(mode, Qv_SetModeRequester, 1);
  Qv_DoMethod(mode, Qv_SetAdjustHue, 30);
  Qv_DoMethod(mode, Qv_SetAdjustSaturation, ULONG(-40));
  // The same 3x3 matrix for libvips, as a column-vector matrix (its rows
  // are our columns).
  qv::modes::AdjustSettings settings;
  settings.hue = 30, settings.saturation = -40;
  static qv::modes::AdjustTables built;
  qv::modes::BuildAdjust(settings, &built);
  g_matrix = vips_image_new_matrix(3, 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) *VIPS_MATRIX(g_matrix, c, r) = built.matrix[c][r];
  g_in = s->vips;
  for (auto _ : state) {
    const double ours = benchtiming::Best(3, [&] { Apply(s->image, mode); });
    Report(state, ours, VipsTime(&Recomb));
  }
  g_object_unref(g_matrix);
  Qv_DisposeObject(mode);
}

void BM_Equalize(benchmark::State &state) {
  Scene *s = SceneOf(24);
  const ULONG mode = Qv_CreateObject("AutoEqualizeMode");
  if (!s || !s->vips || !mode) return state.SkipWithError("no scene");
  Qv_DoMethod(mode, Qv_SetModeRequester, 1);
  g_in = s->vips;
  for (auto _ : state) {
    const double ours = benchtiming::Best(3, [&] {
      Qv_DoMethod(mode, Qv_SetModeImage, s->image);  // measures afresh
      Apply(s->image, mode);
    });
    Report(state, ours, VipsTime(&HistEqual));
  }
  Qv_DisposeObject(mode);
}

}  // namespace

BENCHMARK_CAPTURE(BM_AdjustMatrix, Float, 96)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AdjustMatrix, Byte, 24)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Equalize)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
