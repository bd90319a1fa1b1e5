// Painting, in one run, each figure a ratio against a reference run in the
// same process:
//
//   BrushDab/8, /32   dabs per second of a 100-pixel soft brush (softness 8:
//                     a 116 x 116 brush) on a 24-megapixel paint layer of
//                     8-bit or float coverage, beside one-thread memcpy of
//                     the dab's bytes (the brush's size at the layer's
//                     depth): dab_vs_memcpy = one dab / one copy. single:
//                     dabs sent one by one; segment: the dabs of long
//                     segments, painted in row bands on the worker pool.
//   StrokeToScreen    a 60-pixel segment of that brush on the paint layer of
//                     a 24-megapixel 8-bit image shown in a 1920 x 1080 view:
//                     the element painted, its rows recomposited (the
//                     layer's notice) and redrawn in the view; frame_ratio =
//                     that time / 16 ms.
//   Rotate7           Qv__RotateImage of a 24-megapixel 8-bit RGB image by
//                     7 degrees (nearest pixel, and 4 x 4 supersampled)
//                     beside libvips rotating the same pixels: in process
//                     through its C API when built with it (one thread and
//                     its default), and the `vips rotate` command (package
//                     libvips-tools; one thread and default, process start
//                     and its memory-mapped files included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/ImageView.h"
#include "Vls/lib/compose/canvas.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/imagebase.h"
#include "bench/timing.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "media/mediaengine.h"
#include "media/classes.h"
#include "modes/classes.h"
#include "shell/classes.h"

#ifdef VC_BENCH_LIBVIPS
#include <vips/vips.h>
#endif

namespace {

using benchtiming::Best;

constexpr ULONG kW = 6000, kH = 4000;  // 24 megapixels
constexpr ULONG kViewW = 1920, kViewH = 1080;

double BestMemcpy(size_t bytes, int reps = 200) {
  std::vector<char> from(bytes, 1), to(bytes, 0);
  return Best(reps, [&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  });
}

// The object system, the image classes and the mode and media classes.
struct Classes {
  std::vector<Qv_ClassRegistration> rows;
  Classes() {
    setenv("VELLICHROME_BACKEND", "headless", 1);
    Qv_Init();
    Qv_InitImageClass(Qv_GetGlobalData());
    Qv_InitImageViewClass(Qv_GetGlobalData());
#define BENCH_NAME(Name) #Name,
    static const char *const kNames[] = {QV_MODE_CLASSES(BENCH_NAME) QV_MEDIA_CLASSES(BENCH_NAME) "BlurMode",
                                         "GaussianBlurMode"};
#undef BENCH_NAME
    ULONG count = 0;
    const Qv_ClassRegistration *table = Qv_GetApplicationClassTable(&count);
    for (ULONG i = 0; i < count; ++i)
      for (const char *name : kNames)
        if (std::strcmp(table[i].Name, name) == 0) rows.push_back(table[i]);
    Qv_RunClassInits(rows.data(), ULONG(rows.size()), Qv_GetGlobalData(), FALSE);
  }
  ~Classes() {
    Qv_RunClassCleanups(rows.data(), ULONG(rows.size()));
    Qv_CleanupImageViewClass();
    Qv_CleanupImageClass();
    Qv_CleanUp();
  }
};

Qv_Image *NewRecord(ULONG kind, ULONG w, ULONG h, ULONG depth, ULONG flags = 0) {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, kind, QvTAG_Done));
  if (image && !Qv_AllocImage(image, w, h, depth, flags)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  return image;
}

void Draw(ULONG medium, ULONG op, Qv_Image *image, Qv_Image *layer, ULONG button, ULONG flags, LONG x0, LONG y0,
          LONG x1 = 0, LONG y1 = 0) {
  Qv_MediaDrawMsg msg{op, image, layer, button, flags, x0, y0, x1, y1, 0, 0, nullptr};
  Qv_DoMethod(medium, Qv_DrawMedia, &msg);
}

ULONG SoftBrush() {
  const ULONG medium = Qv_CreateObject("RootMedia");
  Qv_DoMethod(medium, Qv_SetMediaSoftness, 8);
  Qv_DoMethod(medium, Qv_SetMediaSize, 100);
  Qv_DoMethod(medium, Qv_SetMediaPressure, 30);
  return medium;
}

void BrushDab(benchmark::State &state) {
  const ULONG depth = ULONG(state.range(0));
  Classes classes;
  Qv_Image *layer = NewRecord(QvImageKind_PaintLayer, kW, kH, depth);
  const ULONG medium = SoftBrush();
  const Qv_Image *brush = reinterpret_cast<const Qv_Image *>(Qv_DoMethod(medium, Qv_GetMediaBrushImage));
  const size_t dab_bytes = size_t(brush->width) * brush->height * (depth == 8 ? 1 : 4);
  constexpr int kDabs = 400;
  LONG row = 200;
  double single = 1e30, segment = 1e30;
  for (auto _ : state) {
    single = std::min(single, Best(5, [&] {
                        for (int i = 0; i < kDabs; ++i)
                          Draw(medium, Qv_MediaDab, nullptr, layer, 1, 0, 100 + (i * 13) % 5800, row);
                        row = row % 3600 + 150;
                      }));
    // A segment down and across: a dab every 100 / 24 = 4 pixels of its
    // 3800 rows.
    segment = std::min(segment, Best(5, [&] {
                         Draw(medium, Qv_MediaLine, nullptr, layer, 1, QvMediaDraw_Continue, 100, 100, 1700, 3900);
                       }));
  }
  Draw(medium, Qv_MediaDab, nullptr, layer, 0, 0, 0, 0);
  const double copy = BestMemcpy(dab_bytes);
  state.counters["brush_side"] = double(brush->width);
  state.counters["single_dabs_per_s"] = kDabs / single;
  constexpr int kSegmentDabs = (3900 - 100 + 3) / 4;
  state.counters["segment_dabs_per_s"] = kSegmentDabs / segment;
  state.counters["memcpy_dabs_per_s"] = 1.0 / copy;
  state.counters["single_vs_memcpy"] = (single / kDabs) / copy;
  state.counters["segment_vs_memcpy"] = (segment / kSegmentDabs) / copy;
  Qv_DisposeObject(medium);
  Qv_DisposeImageObject(layer);
}

// A 24-megapixel 8-bit image with a painted "Paint" layer, shown at 100 %
// in a 1920 x 1080 view drawn by this thread.
void StrokeToScreen(benchmark::State &state) {
  Classes classes;
  Qv_InitGraphicsBackend("headless");
  Window *window = OpenWindowTags(nullptr, QvWA_Left, 0, QvWA_Top, 0, QvWA_InnerWidth, kViewW, QvWA_InnerHeight,
                                  kViewH, QvWA_Title, "View", QvTAG_Done);
  Qv_SyncWindow(window);
  Qv_DrawInfo di{};
  Qv_InitDrawInfo(&di);
  di.window = window;
  di.rp = window->RPort;
  di.lock = Qv_AllocSemaphore();
  di.windowTask = FindTask(nullptr);
  Qv_Image *image = NewRecord(QvImageKind_Image, kW, kH, 24);
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, kW, kH, 8));
  std::strcpy(layer->mode_name, "Paint");
  layer->colour[0] = layer->pending_colour[0] = 200;
  Qv_FullProcessImage(image);
  Qv_ImageView *view = Qv_ImageViewFromHandle(Qv_CreateObject("ImageView", Qv_ImageViewImage, image));
  Qv_DoMethod(view->head.handle, Qv_SetDrawInfo, &di);
  Qv_DoImageViewMethod(view, Qv_SetImageViewZoom, 100, 1);
  Qv_DoImageViewMethod(view, Qv_AskObjectSize);
  Qv_DoImageViewMethod(view, Qv_SetObjectBox, 0, 0, kViewW, kViewH);
  image->current_view = view;
  const ULONG medium = SoftBrush();
  const LONG half = LONG(Qv_DoMethod(medium, Qv_GetMediaWidth)) / 2 + 10;

  double best = 1e30;
  LONG x = 100, y = 100;
  for (auto _ : state) {
    best = std::min(best, Best(40, [&] {
                      Draw(medium, Qv_MediaLine, image, layer, 1, QvMediaDraw_Continue, x, y, x + 60, y + 7);
                      Qv_RedrawImageView(view, x - half, y - half, x + 60 + half, y + 7 + half);
                      x += 60;
                      if (x > LONG(kViewW) - 200) x = 100, y += 60;
                      if (y > LONG(kViewH) - 200) y = 100;
                    }));
  }
  Draw(medium, Qv_MediaDab, image, layer, 0, 0, 0, 0);
  state.counters["stroke_ms"] = best * 1e3;
  state.counters["frame_ratio"] = best / 0.016;
  Qv_DisposeObject(medium);
  Qv_DisposeObject(view->head.handle);
  Qv_DisposeImageObject(image);
  Qv_FreeSemaphore(di.lock);
  Qv_CleanupDrawInfo(&di);
  CloseWindow(window);
  cleanup_graphics();
}

void FillPattern(Qv_Image *image) {
  UBYTE **planes[3] = {image->undo_r, image->undo_g, image->undo_b};
  for (int c = 0; c < 3; ++c)
    for (ULONG y = 0; y < kH; ++y)
      for (ULONG x = 0; x < kW; ++x) planes[c][y][x] = UBYTE((x * (c + 1) + y * 3) & 255);
  Qv_FullProcessImage(image);
}

int Run(const std::string &command) { return std::system(command.c_str()); }

// The same pixels as a PPM file, for the vips command.
bool WritePpm(const Qv_Image *image, const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%u %u\n255\n", unsigned(kW), unsigned(kH));
  std::vector<UBYTE> row(size_t(kW) * 3);
  for (ULONG y = 0; y < kH; ++y) {
    for (ULONG x = 0; x < kW; ++x)
      row[x * 3] = image->data_r[y][x], row[x * 3 + 1] = image->data_g[y][x], row[x * 3 + 2] = image->data_b[y][x];
    std::fwrite(row.data(), 1, row.size(), f);
  }
  return std::fclose(f) == 0;
}

#ifdef VC_BENCH_LIBVIPS
// libvips's rotate of interleaved RGB bytes, computed into memory.
double VipsRotate(const std::vector<UBYTE> &rgb, int threads) {
  vips_concurrency_set(threads);
  return Best(3, [&] {
    VipsImage *in = vips_image_new_from_memory(rgb.data(), rgb.size(), int(kW), int(kH), 3, VIPS_FORMAT_UCHAR);
    VipsImage *out = nullptr;
    if (in && vips_rotate(in, &out, 7.0, nullptr) == 0) {
      size_t size = 0;
      void *pixels = vips_image_write_to_memory(out, &size);
      benchmark::DoNotOptimize(pixels);
      g_free(pixels);
      g_object_unref(out);
    }
    if (in) g_object_unref(in);
  });
}
#endif

void Rotate7(benchmark::State &state) {
  Classes classes;
  auto turn = [&](ULONG flags) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
      Qv_Image *image = NewRecord(QvImageKind_Image, kW, kH, 24);
      FillPattern(image);
      const double start = benchtiming::Now();
      Qv__RotateImage(image, 700, flags | QvRotate_NoProgress);
      best = std::min(best, benchtiming::Now() - start);
      Qv_DisposeImageObject(image);
    }
    return best;
  };
  double nearest = 1e30, smooth = 1e30;
  for (auto _ : state) {
    nearest = std::min(nearest, turn(0));
    smooth = std::min(smooth, turn(QvRotate_Smooth));
  }
  state.counters["ours_nearest_s"] = nearest;
  state.counters["ours_smooth_s"] = smooth;

  Qv_Image *image = NewRecord(QvImageKind_Image, kW, kH, 24);
  FillPattern(image);
#ifdef VC_BENCH_LIBVIPS
  std::vector<UBYTE> rgb(size_t(kW) * kH * 3);
  for (ULONG y = 0; y < kH; ++y)
    for (ULONG x = 0; x < kW; ++x) {
      UBYTE *p = &rgb[(size_t(y) * kW + x) * 3];
      p[0] = image->data_r[y][x], p[1] = image->data_g[y][x], p[2] = image->data_b[y][x];
    }
  if (VIPS_INIT("bench_painting") == 0) {
    const double one = VipsRotate(rgb, 1), all = VipsRotate(rgb, 0);
    state.counters["vips_api_1thread_s"] = one;
    state.counters["vips_api_default_s"] = all;
    state.counters["nearest_vs_vips_api_default"] = nearest / all;
    state.counters["smooth_vs_vips_api_default"] = smooth / all;
    state.counters["smooth_vs_vips_api_1thread"] = smooth / one;
  }
#endif
  // The command, on libvips's own memory-mapped format.
  const std::string base = "/tmp/vc_bench_rotate_" + std::to_string(getpid());
  if (WritePpm(image, base + ".ppm") && Run("vips copy " + base + ".ppm " + base + ".v") == 0) {
    const std::string rotate = "vips rotate " + base + ".v " + base + "-out.v 7";
    const double one = Best(3, [&] { Run("VIPS_CONCURRENCY=1 " + rotate); });
    const double all = Best(3, [&] { Run(rotate); });
    state.counters["vips_cmd_1thread_s"] = one;
    state.counters["vips_cmd_default_s"] = all;
    state.counters["nearest_vs_vips_cmd_default"] = nearest / all;
    state.counters["smooth_vs_vips_cmd_default"] = smooth / all;
    state.counters["smooth_vs_vips_cmd_1thread"] = smooth / one;
  } else {
    std::fprintf(stderr, "the vips command is needed (package libvips-tools)\n");
  }
  for (const char *suffix : {".ppm", ".v", "-out.v"}) std::remove((base + suffix).c_str());
  Qv_DisposeImageObject(image);
}

}  // namespace

BENCHMARK(BrushDab)->Arg(8)->Arg(32)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(StrokeToScreen)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(Rotate7)->Iterations(1)->Unit(benchmark::kMillisecond);
