// Software drawing into 1920 x 1080 frame buffers: fills, pixel-array puts
// (with and without display colour matching), a copy into a second frame
// buffer as the stand-in for putting it on the screen, and text runs.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstring>
#include <vector>

#include "host/graphics/rastport.h"

namespace {

constexpr ULONG kWidth = 1920, kHeight = 1080;
constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Owns one 1920 x 1080 frame buffer and the drawing state that points at it. The destructor frees
// the buffer, so a Port is used in place and never copied. The bitmap is attached after
// InitRastPort, which puts the structure into its default state.
struct Port {
  Port() : bm(Qv_AllocFrameBuffer(kWidth, kHeight)) {
    InitRastPort(&rp);
    rp.BitMap = bm;
  }
  ~Port() { FreeBitMap(bm); }
  BitMap *bm;
  RastPort rp;
};

// One frame of 32-bit pixels, 1920 x 1080 x 4 = 8,294,400 bytes. The i * 7 term repeats every 256
// bytes; i / 4096 shifts the pattern by one every 4096 bytes, so byte 0 is 0 and byte 4096 is 1.
std::vector<UBYTE> ImagePixels() {
  std::vector<UBYTE> pixels(size_t(kWidth) * kHeight * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<UBYTE>(i * 7 + i / 4096);
  return pixels;
}

void BM_RectFill1080p(benchmark::State &state) {
  Port port;
  ULONG pen = 0;
  for (auto _ : state) {
    // Each pass fills with a new colour. The mask keeps the counter within the low 24 bits, clear
    // of the bits above them.
    SetAPen(&port.rp, QvPEN_Direct | (pen++ & 0xFFFFFF));
    RectFill(&port.rp, 0, 0, kWidth - 1, kHeight - 1);
    benchmark::DoNotOptimize(port.bm->Planes[0][0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_RectFill1080p);

void BM_InvertFill1080p(benchmark::State &state) {
  Port port;
  // Complementing depends on what the buffer already holds, so each fill has to read the pixels as
  // well as write them. The byte rate counts only the four bytes written per pixel.
  SetDrMd(&port.rp, COMPLEMENT);
  for (auto _ : state) {
    RectFill(&port.rp, 0, 0, kWidth - 1, kHeight - 1);
    benchmark::DoNotOptimize(port.bm->Planes[0][0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_InvertFill1080p);

// The image put: 32-bit blue, green, red pixels into the frame buffer.
void BM_WritePixelArray1080p(benchmark::State &state) {
  Port port;
  auto pixels = ImagePixels();
  for (auto _ : state) {
    WritePixelArray(pixels.data(), 0, 0, kWidth * 4, &port.rp, 0, 0, kWidth, kHeight, QvPIXFMT_BGRX32);
    benchmark::DoNotOptimize(port.bm->Planes[0][0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_WritePixelArray1080p);

// The same through a display profile (sRGB primaries, gamma 1.8).
void BM_WritePixelArray1080pColorMatched(benchmark::State &state) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve *curve = cmsBuildGamma(nullptr, 1.8);
  cmsToneCurve *curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  // All three channels share this one curve, so it is freed once. The profile holds its own copy
  // by now.
  cmsFreeToneCurve(curve);
  cmsUInt32Number size = 0;
  // With no buffer the call only reports the size needed; the second call writes the profile into
  // the vector.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<UBYTE> icc(size);
  cmsSaveProfileToMem(profile, icc.data(), &size);
  cmsCloseProfile(profile);
  Qv_SetDisplayProfile(icc.data(), size);

  Port port;
  auto pixels = ImagePixels();
  for (auto _ : state) {
    WritePixelArray(pixels.data(), 0, 0, kWidth * 4, &port.rp, 0, 0, kWidth, kHeight, QvPIXFMT_BGRX32);
    benchmark::DoNotOptimize(port.bm->Planes[0][0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
  // The profile is set without naming a port, so it is cleared here to keep it out of the
  // benchmarks that run later.
  Qv_ClearDisplayProfile();
}
BENCHMARK(BM_WritePixelArray1080pColorMatched);

void BM_ScalePixelArrayHalfTo1080p(benchmark::State &state) {
  Port port;
  auto pixels = ImagePixels();  // read as 960 x 540 24-bit pixels
  for (auto _ : state) {
    // The row stride is 960 x 3 = 2880 bytes, so only the first 1,555,200 bytes of the pixels are
    // read. The rate counts the bytes of the scaled output.
    ScalePixelArray(pixels.data(), kWidth / 2, kHeight / 2, kWidth / 2 * 3, &port.rp, 0, 0, kWidth, kHeight,
                    QvPIXFMT_BGR24);
    benchmark::DoNotOptimize(port.bm->Planes[0][0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_ScalePixelArrayHalfTo1080p);

// Stand-in for the put on the screen: the whole frame buffer copied row by
// row into a second one.
void BM_CopyFrameBuffer1080p(benchmark::State &state) {
  Port from, to;
  // The source is written once before the timing starts, so the copies read memory that has been
  // filled.
  RectFill(&from.rp, 0, 0, kWidth - 1, kHeight - 1);
  for (auto _ : state) {
    for (ULONG y = 0; y < kHeight; ++y) {
      std::memcpy(Qv_FrameBufferRow(to.bm, y), Qv_FrameBufferRow(from.bm, y), kWidth * 4);
    }
    benchmark::DoNotOptimize(to.bm->Planes[0][0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_CopyFrameBuffer1080p);

// 10,000 text runs of 24 characters, in rows over the frame buffer.
void BM_Text10000Runs(benchmark::State &state) {
  Port port;
  Qv_Font *font = Qv_OpenFontFile(kFontFile, 12, FALSE);
  if (!font) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  Qv_SetRastPortFont(&port.rp, font);
  // The argument is the draw mode: JAM1 paints only the glyphs, JAM2 their background too.
  SetABPenDrMd(&port.rp, 1, 0, static_cast<ULONG>(state.range(0)));
  const char *text = "Layer 12: Gaussian Blur ";
  for (auto _ : state) {
    for (int run = 0; run < 10000; ++run) {
      // Ten columns 190 pixels apart and 70 rows 15 apart: run 1234 goes to x = 4 * 190 = 760, y =
      // 53 * 15 = 795. After 700 runs the positions repeat and text is drawn over text.
      Move(&port.rp, static_cast<WORD>((run % 10) * 190), static_cast<WORD>((run / 10) % 70 * 15));
      Text(&port.rp, text, 24);
    }
    benchmark::DoNotOptimize(port.bm->Planes[0][0]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
  // The port still refers to the font here, but nothing draws after this and its destructor frees
  // only the bitmap.
  Qv_CloseFont(font);
}
BENCHMARK(BM_Text10000Runs)->Arg(JAM1)->Arg(JAM2)->Unit(benchmark::kMillisecond);

// Measures the same 24 characters without drawing. The widths are summed and the total handed to
// DoNotOptimize, so that the calls have a used result.
void BM_TextLength10000(benchmark::State &state) {
  Port port;
  Qv_Font *font = Qv_OpenFontFile(kFontFile, 12, FALSE);
  if (!font) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  Qv_SetRastPortFont(&port.rp, font);
  for (auto _ : state) {
    LONG total = 0;
    for (int run = 0; run < 10000; ++run) total += TextLength(&port.rp, "Layer 12: Gaussian Blur ", 24);
    benchmark::DoNotOptimize(total);
  }
  Qv_CloseFont(font);
}
BENCHMARK(BM_TextLength10000)->Unit(benchmark::kMillisecond);

}  // namespace
