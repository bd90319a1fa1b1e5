// Opening a 24-megapixel JPEG (6000 x 4000) as the user does, to the first
// drawn view: the file opened through the program's own open (the I/O
// library's JPEG class, the image record with its paint layer and undo
// planes, the view window on a headless screen) until the view's first
// redraw has written into its window. Beside it, the same file decoded
// alone by libjpeg-turbo on one thread into freshly allocated memory, in
// the same process. Each round times a decode and then an open; the rounds'
// ratios give the figure. Aim: at most 0.8. Reported:
//
//   open_s, decode_s     the best of the rounds, seconds
//   open_vs_decode       the median of the rounds' open / decode
//
// The file is written in the set-up by libjpeg (quality 90, a smooth
// gradient with fine detail, so the decoder has real work).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "bench/timing.h"
#include "host/windows/windows.h"
#include "shell/startup.h"

namespace {

constexpr ULONG kWidth = 6000, kHeight = 4000;

using benchtiming::Best;

bool WriteJpeg(const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(size_t(kWidth) * 3);
  for (ULONG y = 0; y < kHeight; ++y) {
    for (ULONG x = 0; x < kWidth; ++x) {
      row[x * 3 + 0] = JSAMPLE(x * 255 / kWidth);
      row[x * 3 + 1] = JSAMPLE(y * 255 / kHeight);
      row[x * 3 + 2] = JSAMPLE(((x ^ y) & 31) * 8);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

// The bare library call: the whole file into one fresh RGB buffer.
void DecodeAlone(const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) std::abort();
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
  auto *pixels = static_cast<JSAMPLE *>(std::malloc(stride * cinfo.output_height));
  if (!pixels) std::abort();
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {pixels + stride * cinfo.output_scanline};
    jpeg_read_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  benchmark::DoNotOptimize(pixels);
  std::free(pixels);
}

// The program's start-up on a headless screen, and the file.
struct Scene {
  std::string path;
  ULONG screen = 0;

  Scene() {
    setenv("VELLICHROME_BACKEND", "headless", 1);
    if (!Qv_StartProgram()) std::abort();
    Qv_InitGraphicsBackend("headless");
    screen = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
    Qv_DoMethod(screen, Qv_OpenObject);
    Qv_ImageBase->Screen = screen;
    const char *tmp = std::getenv("TMPDIR");
    path = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vc-bench-open-" + std::to_string(getpid()) + ".jpg";
    if (!WriteJpeg(path)) std::abort();
  }
  ~Scene() {
    std::remove(path.c_str());
    Qv_ImageBase->Screen = 0;
    Qv_DisposeObject(screen);
    Qv_StopProgram();
  }

  // Opens the file and waits until its view has drawn; the image is
  // closed again afterwards (outside the timing).
  Qv_Image *OpenToFirstView() {
    Qv_Image *image = Qv__LoadImage(path.c_str(), nullptr, 0, 0, QvTAG_Done);
    if (!image) std::abort();
    for (;;) {
      Qv_ImageView *view = image->current_view;
      if (view && __atomic_load_n(&view->bands_written, __ATOMIC_ACQUIRE) > 0) break;
      std::this_thread::yield();
    }
    return image;
  }
};

void OpenJpegToFirstView(benchmark::State &state) {
  Scene scene;
  double open = 1e30, decode = 1e30;
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      const double decoded = Best(1, [&] { DecodeAlone(scene.path); });
      Qv_Image *image = nullptr;
      const double opened = Best(1, [&] { image = scene.OpenToFirstView(); });
      Qv_DisposeImageObject(image);
      decode = std::min(decode, decoded);
      open = std::min(open, opened);
      ratios.push_back(opened / decoded);
    }
  }
  state.counters["open_s"] = open;
  state.counters["decode_s"] = decode;
  state.counters["open_vs_decode"] = benchtiming::Median(ratios);
}

}  // namespace

BENCHMARK(OpenJpegToFirstView)->Iterations(1)->Unit(benchmark::kMillisecond);
