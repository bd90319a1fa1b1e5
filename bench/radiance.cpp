// Radiance pictures: loading and saving a 24-megapixel (6000 x 4000) float
// image through RadianceQVIO beside libvips on the same files, in the same
// run. libvips is reached through its `vips` command (package
// libvips-tools; its development files are not needed), so its figures
// include starting the program, about 30 ms:
//
//   load: QVIO_AutoLoadBufferA of vips.hdr   vs  `vips copy vips.hdr out.v`
//         (libvips's own run-length file, read whole and written to
//         libvips's memory-mapped format); LoadBesideVips reports
//         load_vs_vips, the ratio of the best runs (aim: at most 1.0)
//   save: QVIO_SaveBufferA of the float image vs  `vips copy image.v out.hdr`
//         (the same pixels as floats in libvips's memory-mapped format;
//         libvips writes run-length scanlines, we write plain ones)
//
//   build/bench/bin/bench_radiance --benchmark_filter=.
//
// The ratios of our time to libvips's are what count; BM_FreshPlanes is the
// cost of merely filling a new float image of that size. Needs about 1.5 GB of
// memory and 1 GB in the temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Qv/main.h"
#include "bench/timing.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000;

struct Scene {
  QVIO_ImageBuffer *image = nullptr;
  std::string ours, vipsFile, vipsNative, vipsOut, vipsCopy;

  Scene() {
    Qv_GlobalData *gd = Qv_Init();
    QVIO_InitLibraryClasses(gd);
    QVIO_Init(gd);
    image = QVIO_AllocBuffer(kWidth, kHeight, 96, 0, QVIO_BUF_RGBFLOAT, 0);
    if (!image) std::abort();
    const size_t stride = image->bytes_per_row / sizeof(float);
    // A smooth high-dynamic-range scene: runs where it is flat, detail
    // where it is not, values from 1e-3 to 1e3.
    for (ULONG y = 0; y < kHeight; ++y)
      for (ULONG x = 0; x < kWidth; ++x) {
        const float v = float(std::pow(10.0, 3.0 * std::sin(x * 0.001) * std::cos(y * 0.0013)));
        image->fred[y * stride + x] = v;
        image->fgreen[y * stride + x] = v * 0.5f;
        image->fblue[y * stride + x] = (x / 64 + y / 64) % 2 ? v * 0.25f : 0.0f;
      }
    const char *tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vc-bench-rad-" + std::to_string(::getpid());
    ours = base + "-ours.hdr";
    vipsFile = base + "-vips.hdr";
    vipsNative = base + ".v";
    vipsOut = base + "-vipsout.hdr";
    vipsCopy = base + "-copy.v";
    if (Save(ours) != QVIO_OK) std::abort();
    // libvips's own files of the same pixels.
    if (Run("vips copy " + ours + " " + vipsFile) != 0 || Run("vips rad2float " + ours + " " + vipsNative) != 0) {
      std::fprintf(stderr, "the vips command is needed (package libvips-tools)\n");
      std::abort();
    }
  }
  ~Scene() {
    for (const std::string *f : {&ours, &vipsFile, &vipsNative, &vipsOut, &vipsCopy}) std::remove(f->c_str());
    QVIO_FreeBuffer(image);
  }
  ULONG Save(const std::string &path) {
    QVIO_Header header{};
    header.buffer = image;
    ULONG flags = QVIO_LOAD_QUIET;
    return QVIO_SaveBufferA(&header, path.c_str(), "Radiance", 0, &flags);
  }
  static int Run(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
};

Scene &TheScene() {
  static Scene scene;
  return scene;
}

void BM_OurLoad(benchmark::State &state) {
  Scene &s = TheScene();
  for (auto _ : state) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(s.vipsFile.c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
    if (!b) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(b);
    QVIO_FreeBuffer(b);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_VipsLoad(benchmark::State &state) {
  Scene &s = TheScene();
  for (auto _ : state)
    if (Scene::Run("vips copy " + s.vipsFile + " " + s.vipsCopy) != 0) state.SkipWithError("vips failed");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// The two loads in one run, alternated: the ratio of the best of each.
void LoadBesideVips(benchmark::State &state) {
  Scene &s = TheScene();
  double ours = 1e30, vips = 1e30;
  for (auto _ : state) {
    ours = std::min(ours, benchtiming::Best(1, [&] {
      ULONG rc = 0;
      QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(s.vipsFile.c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
      if (!b) state.SkipWithError("load failed");
      QVIO_FreeBuffer(b);
    }));
    vips = std::min(vips, benchtiming::Best(1, [&] { Scene::Run("vips copy " + s.vipsFile + " " + s.vipsCopy); }));
  }
  state.counters["ours_s"] = ours;
  state.counters["vips_s"] = vips;
  state.counters["load_vs_vips"] = ours / vips;
}

// The floor of any load: a fresh float RGB buffer of the size, every byte
// written once (libvips's avg keeps no image, so it does not pay this).
void BM_FreshPlanes(benchmark::State &state) {
  for (auto _ : state) {
    QVIO_ImageBuffer *b = QVIO_AllocBuffer(kWidth, kHeight, 96, 0, QVIO_BUF_RGBFLOAT, 0);
    if (!b) state.SkipWithError("no memory");
    for (float *plane : {b->fred, b->fgreen, b->fblue}) std::memset(plane, 1, size_t(b->bytes_per_row) * kHeight);
    benchmark::DoNotOptimize(b->fred[0]);
    QVIO_FreeBuffer(b);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_OurSave(benchmark::State &state) {
  Scene &s = TheScene();
  for (auto _ : state)
    if (s.Save(s.vipsOut) != QVIO_OK) state.SkipWithError("save failed");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_VipsSave(benchmark::State &state) {
  Scene &s = TheScene();
  for (auto _ : state)
    if (Scene::Run("vips copy " + s.vipsNative + " " + s.vipsOut) != 0) state.SkipWithError("vips failed");
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

BENCHMARK(LoadBesideVips)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OurLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VipsLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FreshPlanes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OurSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_VipsSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
