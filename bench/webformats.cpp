// The common picture formats beside the bare library calls, in one run:
//
//  - JPEG load of a 24-megapixel (6000 x 4000) photograph through the load
//    driver (identify over the class list, buffer, decode into planes)
//    beside libjpeg-turbo decoding the same file into a fresh RGB image;
//    aim: within 1.2 x.
//  - PNG save of a 3-megapixel photograph at compression level 6 beside
//    libpng writing the same rows at the same level; aim: within 1.1 x.
//  - GIF save of a 2-megapixel photograph (palette, diffusion and coding),
//    reported in megapixels a second.
//  - TIFF save (uncompressed, 8 bits a sample) of the 24-megapixel
//    photograph beside libtiff writing the same planes (each row
//    interleaved and written by TIFFWriteScanline); TIFFSaveBesideLibtiff
//    reports save_vs_libtiff, the ratio of the best runs; aim: within 1.1 x.
//
//   build/test/bin/bench_webformats   (or the release build's)
//
// The ratio of the paired figures is what counts; run on a quiet machine.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Qv/main.h"
#include "bench/timing.h"
#include "qvio/GIFQVIO.h"
#include "qvio/JPEGQVIO.h"
#include "qvio/PNGQVIO.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace {

std::string TempPath(const char *name) {
  const char *tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vc-bench-web-" + std::to_string(::getpid()) + "-" + name;
}

// A photograph's stand-in: smooth gradients with fine noise.
QVIO_ImageBuffer *Photo(ULONG width, ULONG height) {
  QVIO_ImageBuffer *b = QVIO_AllocBuffer(width, height, 24, 0, QVIO_BUF_RGB8PLANAR, 0);
  if (!b) std::abort();
  b->header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  b->header->buffer = b;
  ULONG seed = 1;
  for (ULONG y = 0; y < height; ++y)
    for (ULONG x = 0; x < width; ++x) {
      seed = seed * 1103515245 + 12345;
      const ULONG n = (seed >> 16) & 7, i = y * b->bytes_per_row + x;
      b->red[i] = UBYTE((x * 255 / width + n) & 0xFF);
      b->green[i] = UBYTE((y * 255 / height + n) & 0xFF);
      b->blue[i] = UBYTE(((x + y) * 200 / (width + height) + 3 * n) & 0xFF);
    }
  return b;
}

// The library started once, with a file of each kind made once.
struct World {
  QVIO_ImageBuffer *photo24 = nullptr, *photo3 = nullptr, *photo2 = nullptr;
  std::string jpegPath = TempPath("24mp.jpg"), pngOut = TempPath("out.png"), pngRef = TempPath("ref.png"),
              gifOut = TempPath("out.gif"), tiffOut = TempPath("out.tif"), tiffRef = TempPath("ref.tif");
  std::vector<UBYTE> rgb3;  // photo3 as interleaved rows, for libpng

  World() {
    Qv_GlobalData *gd = Qv_Init();
    QVIO_InitLibraryClasses(gd);
    QVIO_Init(gd);
    photo24 = Photo(6000, 4000);
    photo3 = Photo(2000, 1500);
    photo2 = Photo(1600, 1250);
    if (Save("JPEGQVIO", photo24, jpegPath) != QVIO_OK) std::abort();
    rgb3.resize(size_t(2000) * 1500 * 3);
    QVIO_GetBufferData(photo3, 0, 0, 2000, 1500, 2000 * 3, QVIO_PIX_RGB24, rgb3.data());
  }
  ~World() {
    for (const std::string &p : {jpegPath, pngOut, pngRef, gifOut, tiffOut, tiffRef}) std::remove(p.c_str());
  }
  static ULONG Save(const char *className, QVIO_ImageBuffer *b, const std::string &path) {
    const ULONG object = Qv_CreateObject(className);
    ULONG quiet = QVIO_LOAD_QUIET;
    b->header->file_name = const_cast<char *>(path.c_str());
    const ULONG rc = QVIO_SaveBufferA(b->header, path.c_str(), "", object, &quiet);
    Qv_DisposeObject(object);
    return rc;
  }
};

World &TheWorld() {
  static World world;
  return world;
}

void JPEGLoad(benchmark::State &state) {
  World &w = TheWorld();
  for (auto _ : state) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(w.jpegPath.c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
    if (!b) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(b);
    QVIO_FreeBuffer(b);
  }
  state.counters["MP/s"] = benchmark::Counter(24.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void JPEGLibjpeg(benchmark::State &state) {
  World &w = TheWorld();
  for (auto _ : state) {
    FILE *file = std::fopen(w.jpegPath.c_str(), "rb");
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
    UBYTE *image = static_cast<UBYTE *>(std::malloc(stride * cinfo.output_height));
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = image + stride * cinfo.output_scanline;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    benchmark::DoNotOptimize(image);
    std::free(image);
  }
  state.counters["MP/s"] = benchmark::Counter(24.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void PNGSave(benchmark::State &state) {
  World &w = TheWorld();
  for (auto _ : state)
    if (World::Save("PNGQVIO", w.photo3, w.pngOut) != QVIO_OK) state.SkipWithError("save failed");
  state.counters["MP/s"] = benchmark::Counter(3.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void PNGLibpng(benchmark::State &state) {
  World &w = TheWorld();
  for (auto _ : state) {
    FILE *file = std::fopen(w.pngRef.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, 2000, 1500, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (ULONG y = 0; y < 1500; ++y) png_write_row(png, w.rgb3.data() + size_t(y) * 2000 * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
  }
  state.counters["MP/s"] = benchmark::Counter(3.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void GIFSave(benchmark::State &state) {
  World &w = TheWorld();
  for (auto _ : state)
    if (World::Save("GIFQVIO", w.photo2, w.gifOut) != QVIO_OK) state.SkipWithError("save failed");
  state.counters["MP/s"] = benchmark::Counter(2.0 * state.iterations(), benchmark::Counter::kIsRate);
}

// libtiff alone: the planes' rows interleaved one by one and written with
// its default strips.
void WriteTiffAlone(const QVIO_ImageBuffer *b, const std::string &path) {
  TIFF *tif = TIFFOpen(path.c_str(), "w");
  if (!tif) std::abort();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(b->width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(b->height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  std::vector<UBYTE> line(size_t(b->width) * 3);
  for (ULONG y = 0; y < b->height; ++y) {
    const size_t at = size_t(y) * b->bytes_per_row;
    for (ULONG x = 0; x < b->width; ++x) {
      line[3 * x] = b->red[at + x];
      line[3 * x + 1] = b->green[at + x];
      line[3 * x + 2] = b->blue[at + x];
    }
    if (TIFFWriteScanline(tif, line.data(), y, 0) < 0) std::abort();
  }
  TIFFClose(tif);
}

void TIFFSaveBesideLibtiff(benchmark::State &state) {
  World &w = TheWorld();
  double ours = 1e30, alone = 1e30;
  for (auto _ : state) {
    ours = std::min(ours, benchtiming::Best(1, [&] {
      if (World::Save("TIFFQVIO", w.photo24, w.tiffOut) != QVIO_OK) state.SkipWithError("save failed");
    }));
    alone = std::min(alone, benchtiming::Best(1, [&] { WriteTiffAlone(w.photo24, w.tiffRef); }));
  }
  state.counters["ours_s"] = ours;
  state.counters["libtiff_s"] = alone;
  state.counters["save_vs_libtiff"] = ours / alone;
}

BENCHMARK(JPEGLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(JPEGLibjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PNGSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PNGLibpng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GIFSave)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TIFFSaveBesideLibtiff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
