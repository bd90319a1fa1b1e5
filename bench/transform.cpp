// A 24-megapixel layer (6000 x 4000) placed by an affine matrix - turned by
// 10 degrees and scaled by 0.9 about its centre - beside libvips's
// vips_affine with bilinear interpolation on the same picture and matrix,
// written to memory. Every core on both sides, 8-bit and float colour.
//  - Step: the transform step performed (the layer's old area restored,
//    the placement set, the image recomposited through it: sampling and
//    mixing over the base), as the transform tool does after a drag.
//  - Sampling: the sampling lines alone over the whole picture, the part
//    of the step that is vips_affine's work.
// Counter vs_vips: our time over libvips's (one run of each, best of 3).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <vips/vips.h>

#include "Qv/classes.h"
#include "Qv/main.h"
#include "Vls/Actions/classes.h"
#include "Vls/Image.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/sampling.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "bench/rows.h"
#include "bench/timing.h"
#include "host/exec/workers.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000;
constexpr double kDegrees = 10.0, kScale = 0.9;

void StartImageSide() {
  static bool started = false;
  if (started) return;
  Qv_Init();
  Qv_GlobalData *gd = Qv_GetGlobalData();
  Qv_InitImageClass(gd);
  Qv_InitRootActionClass(gd);
  Qv_InitPointActionClass(gd);
  Qv_InitTransformActionClass(gd);
  VIPS_INIT("bench_transform");
  vips_cache_set_max(0);
  started = true;
}

UBYTE Sample(int c, ULONG x, ULONG y) { return UBYTE((c * 59 + x * 7 + y * 3 + ((x * y) >> 5)) & 255); }

// The corners of the turned and scaled layer: top-left, top-right,
// bottom-right, bottom-left.
std::vector<LONG> Corners() {
  const double a = kDegrees * M_PI / 180.0, cx = (kWidth - 1) / 2.0, cy = (kHeight - 1) / 2.0;
  const double corners[4][2] = {{0, 0}, {kWidth - 1, 0}, {kWidth - 1, kHeight - 1}, {0, kHeight - 1}};
  std::vector<LONG> out;
  for (const auto &p : corners) {
    const double x = (p[0] - cx) * kScale, y = (p[1] - cy) * kScale;
    out.push_back(LONG(std::lround(cx + x * std::cos(a) - y * std::sin(a))));
    out.push_back(LONG(std::lround(cy + x * std::sin(a) + y * std::cos(a))));
  }
  return out;
}

// A grey image of the depth with one image layer of its size holding the
// samples; the layer is current.
struct Scene {
  Qv_Image *image = nullptr, *layer = nullptr;
  ULONG step = 0;
};

Scene *MakeScene(ULONG depth) {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image || !Qv_AllocImage(image, kWidth, kHeight, depth, 0)) return nullptr;
  Qv_RenderRectangle(image, 0, 0, kWidth - 1, kHeight - 1, 255, 0x808080);
  Qv_CopyImageToUndoData(image, 0, 0, kWidth - 1, kHeight - 1, 0, 0);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, 2, kWidth, kHeight, depth));
  if (!layer) return nullptr;
  benchrows::ForEachRow(kHeight, [&](ULONG y) {
    for (ULONG x = 0; x < kWidth; ++x) {
      if (depth == 96) {
        layer->fdata_r[y][x] = Sample(0, x, y) / 255.0f;
        layer->fdata_g[y][x] = Sample(1, x, y) / 255.0f;
        layer->fdata_b[y][x] = Sample(2, x, y) / 255.0f;
      } else {
        layer->data_r[y][x] = Sample(0, x, y), layer->data_g[y][x] = Sample(1, x, y);
        layer->data_b[y][x] = Sample(2, x, y);
      }
    }
  });
  Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
  auto *scene = new Scene{image, layer, 0};
  scene->step = Qv_CreateObject("TransformAction", Qv_SetActionImage, image, Qv_SetActionLayer, layer,
                                Qv_SetTransformActionFlags, QvTransform_FourCorner, QvTAG_Done);
  const std::vector<LONG> xy = Corners();
  for (size_t i = 0; i < xy.size(); i += 2)
    Qv_DoMethod(scene->step, Qv_AddActionPoint,
                std::vector<TagItem>{{Qv_SetActionX, qv::ToWord(xy[i])}, {Qv_SetActionY, qv::ToWord(xy[i + 1])},
                                     {QvTAG_Done, 0}}
                    .data());
  Qv_DoMethod(scene->step, Qv_PerformAction);  // the placement the sampling run reads
  return scene;
}

Scene *SceneOf(ULONG depth) {
  static Scene *scenes[2] = {};
  Scene *&s = scenes[depth == 96];
  if (!s) s = MakeScene(depth);
  return s;
}

// The sampling lines over every row of the image, through the layer's
// placement, on the worker pool.
void SampleWhole(const Scene &s) {
  const Qv_Image *l = s.layer;
  Qv_Image *im = s.image;
  const double *inverse = l->pos.inverse;
  const LONG w = LONG(l->width), h = LONG(l->height);
  benchrows::ForEachRow(kHeight, [&](ULONG y) {
    const LONG row = LONG(y);
    if (im->depth == 96)
      Qv__TransformLayerLine32f(0, row, LONG(kWidth) - 1, row, w, h, &im->fdata_r[y], &im->fdata_g[y],
                                &im->fdata_b[y], l->fdata_r, l->fdata_g, l->fdata_b, 0, 0, 0, inverse);
    else
      Qv__TransformLayerLine(0, row, LONG(kWidth) - 1, row, w, h, &im->data_r[y], &im->data_g[y], &im->data_b[y],
                             l->data_r, l->data_g, l->data_b, 0, 0, 0, inverse);
  });
}

// The layer's pixels interleaved, as libvips reads them.
VipsImage *VipsPicture(bool fl) {
  static std::vector<UBYTE> bytes;
  static std::vector<float> floats;
  if (bytes.empty()) {
    bytes.resize(size_t(kWidth) * kHeight * 3);
    floats.resize(bytes.size());
    benchrows::ForEachRow(kHeight, [&](ULONG y) {
      for (ULONG x = 0; x < kWidth; ++x)
        for (int c = 0; c < 3; ++c) {
          const size_t i = (size_t(y) * kWidth + x) * 3 + size_t(c);
          bytes[i] = Sample(c, x, y);
          floats[i] = bytes[i] / 255.0f;
        }
    });
  }
  return fl ? vips_image_new_from_memory(floats.data(), floats.size() * 4, int(kWidth), int(kHeight), 3,
                                         VIPS_FORMAT_FLOAT)
            : vips_image_new_from_memory(bytes.data(), bytes.size(), int(kWidth), int(kHeight), 3,
                                         VIPS_FORMAT_UCHAR);
}

// vips_affine with the layer's own matrix (layer pixels -> image), the
// output the image's area, written to memory; the best of 3.
double VipsAffineBest(bool fl, const double *m) {
  vips_concurrency_set(int(Qv_WorkerCount()));
  VipsImage *in = VipsPicture(fl);
  VipsArrayInt *area = vips_array_int_newv(4, 0, 0, int(kWidth), int(kHeight));
  auto run = [&] {
    VipsImage *out = nullptr;
    vips_affine(in, &out, m[0], m[1], m[3], m[4], "interpolate", vips_interpolate_bilinear_static(), "odx", m[2],
                "ody", m[5], "oarea", area, nullptr);
    size_t size = 0;
    void *mem = out ? vips_image_write_to_memory(out, &size) : nullptr;
    benchmark::DoNotOptimize(mem);
    g_free(mem);
    if (out) g_object_unref(out);
  };
  const double t = benchtiming::Best(3, run);
  vips_area_unref(VIPS_AREA(area));
  g_object_unref(in);
  return t;
}

void Report(benchmark::State &state, double seconds, double reference) {
  state.SetIterationTime(seconds);
  state.counters["ms"] = seconds * 1e3;
  state.counters["ref_ms"] = reference * 1e3;
  state.counters["vs_vips"] = seconds / reference;
}

// range(0): depth 24 or 96.
void BM_TransformStep(benchmark::State &state) {
  StartImageSide();
  const ULONG depth = ULONG(state.range(0));
  Scene *s = SceneOf(depth);
  if (!s || !s->step) return state.SkipWithError("no memory for the picture");
  for (auto _ : state) {
    const double t = benchtiming::Best(3, [&] { Qv_DoMethod(s->step, Qv_PerformAction); });
    Report(state, t, VipsAffineBest(depth == 96, s->layer->pos.matrix));
  }
}
BENCHMARK(BM_TransformStep)->Arg(24)->Arg(96)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TransformSampling(benchmark::State &state) {
  StartImageSide();
  const ULONG depth = ULONG(state.range(0));
  Scene *s = SceneOf(depth);
  if (!s || !s->step) return state.SkipWithError("no memory for the picture");
  for (auto _ : state) {
    const double t = benchtiming::Best(3, [&] { SampleWhole(*s); });
    Report(state, t, VipsAffineBest(depth == 96, s->layer->pos.matrix));
  }
}
BENCHMARK(BM_TransformSampling)->Arg(24)->Arg(96)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
