// The native layered format's bandwidth: saving and loading a 10-layer
// 6000 x 4000 float image without compression, beside a plain write and
// read of the same bytes in the same process (row by row through stdio into
// freshly allocated planes, as any loader must). The ratio of the two
// figures is what counts; aim: at least half the plain bandwidth.
//
//   build/bench/bin/bench_io --benchmark_filter=.
//
// Needs about 3 GB of memory and 2.5 GB in the temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Qv/main.h"
#include "Vls/Image.h"
#include "Vls/lib/record/image.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000, kLayers = 10;

// The image: a float RGB base and ten float paint layers, every row touched.
struct Scene {
  Qv_Image *image = nullptr;
  std::vector<float **> planes;  // every plane the file holds (base r, g, b, then each coverage)
  std::string path, plainPath;
  uint64_t bytes = 0;

  Scene() {
    Qv_GlobalData *gd = Qv_Init();
    Qv_InitImageClass(gd);
    QVIO_InitLibraryClasses(gd);
    QVIO_Init(gd);
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    if (!image || !Qv_AllocImage(image, kWidth, kHeight, 96, QvImageFlag_NoUndo)) std::abort();
    planes = {image->fdata_r, image->fdata_g, image->fdata_b};
    for (ULONG i = 0; i < kLayers; ++i) {
      auto *layer = reinterpret_cast<Qv_Image *>(
          Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, kWidth, kHeight, 8));
      if (!layer || !layer->fdata_single) std::abort();
      planes.push_back(layer->fdata_single);
    }
    for (size_t p = 0; p < planes.size(); ++p)
      for (ULONG y = 0; y < kHeight; ++y)
        for (ULONG x = 0; x < kWidth; ++x) planes[p][y][x] = float((x + y + p) % 1000) / 1000.0f;
    bytes = uint64_t(planes.size()) * kWidth * kHeight * sizeof(float);
    const char *tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp == '/' ? tmp : "/tmp";
    path = folder + "/vc-bench-io-" + std::to_string(::getpid()) + ".vls";
    plainPath = folder + "/vc-bench-io-" + std::to_string(::getpid()) + ".raw";
  }
  ~Scene() {
    std::remove(path.c_str());
    std::remove(plainPath.c_str());
    Qv_DisposeImageObject(image);
    QVIO_Cleanup(nullptr);
  }
};

Scene &TheScene() {
  static Scene scene;
  return scene;
}

void BM_PlainWrite(benchmark::State &state) {
  Scene &s = TheScene();
  for (auto _ : state) {
    std::FILE *f = std::fopen(s.plainPath.c_str(), "wb");
    for (float **plane : s.planes)
      for (ULONG y = 0; y < kHeight; ++y) std::fwrite(plane[y], sizeof(float), kWidth, f);
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * s.bytes));
}

void BM_NativeSave(benchmark::State &state) {
  Scene &s = TheScene();
  for (auto _ : state) {
    QVIO_ImageBuffer buffer{};
    QVIO_Header header{};
    header.buffer = &buffer;
    buffer.source_image = s.image;
    buffer.width = kWidth, buffer.height = kHeight, buffer.depth = 96, buffer.type = QVIO_BUF_RGBFLOAT;
    ULONG quiet = QVIO_LOAD_QUIET;
    if (QVIO_SaveBufferA(&header, s.path.c_str(), "Vellichrome", 0, &quiet) != QVIO_OK) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations() * s.bytes));
}

void BM_PlainRead(benchmark::State &state) {
  Scene &s = TheScene();
  for (auto _ : state) {
    std::FILE *f = std::fopen(s.plainPath.c_str(), "rb");
    std::vector<float **> read;
    for (size_t p = 0; p < s.planes.size(); ++p) {
      read.push_back(Qv_AllocPlane32f(kWidth, kHeight));
      for (ULONG y = 0; y < kHeight; ++y)
        if (std::fread(read.back()[y], sizeof(float), kWidth, f) != kWidth) state.SkipWithError("short read");
    }
    std::fclose(f);
    for (float **plane : read) Qv_FreeImageData(plane);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * s.bytes));
}

void BM_NativeLoad(benchmark::State &state) {
  Scene &s = TheScene();
  for (auto _ : state) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(s.path.c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
    if (!b) state.SkipWithError("load failed");
    QVIO_FreeBuffer(b);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * s.bytes));
}

BENCHMARK(BM_PlainWrite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeSave)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NativeLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
