// Display lines for a full-HD view, smooth halving of a 24-megapixel image
// and the HDR merge of three 6-megapixel exposures.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Vls/lib/convert/depth.h"
#include "Vls/lib/display/display.h"
#include "Vls/lib/convert/hdr.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/convert/scale.h"

namespace {

constexpr ULONG kViewW = 1920, kViewH = 1080;

template <typename T>
struct Planes3 {
  T **p[3];
  ULONG w, h;
  Planes3(ULONG width, ULONG height) : w(width), h(height) {
    ULONG depth = sizeof(T) == 1 ? 8 : 32;
    for (int c = 0; c < 3; ++c) {
      p[c] = static_cast<T **>(Qv_AllocImageData(w, h, depth));
      ULONG s = 12345u + c;
      for (ULONG y = 0; y < h; ++y)
        for (ULONG x = 0; x < w; ++x) {
          s = s * 1103515245u + 12345u;
          if constexpr (sizeof(T) == 1)
            p[c][y][x] = T(s >> 24);
          else
            p[c][y][x] = T((s >> 8) & 0xFFFF) / 50000.0f;  // 0 ... 1.3, some above white
        }
    }
  }
  ~Planes3() {
    for (T **plane : p) Qv_FreeImageData(plane);
  }
};

// A view of kViewW x kViewH output pixels. At 100 % the image is the view's
// size; at 25 % it is four times wider, and the 1080 rows the view reads
// (every fourth) are held as 1080 rows of that width.
void DisplayLines8(benchmark::State &state) {
  const ULONG zoom = ULONG(state.range(0));
  const ULONG sourceW = kViewW * 100 / zoom;
  Planes3<UBYTE> image(sourceW, kViewH);
  std::vector<UBYTE> out(3 * kViewW + 16);
  const ULONG step = Qv_DisplayZoomStep(sourceW, kViewW);
  for (auto _ : state) {
    for (ULONG y = 0; y < kViewH; ++y) {
      if (zoom == 100)
        Qv_MakeRGBLine(image.p[0][y], image.p[1][y], image.p[2][y], out.data(), kViewW);
      else
        Qv_MakeScaledRGBLine(image.p[0][y], image.p[1][y], image.p[2][y], out.data(), 0, kViewW - 1, step);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}
BENCHMARK(DisplayLines8)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

void DisplayLinesFloat(benchmark::State &state) {
  const ULONG zoom = ULONG(state.range(0));
  const ULONG sourceW = kViewW * 100 / zoom;
  Planes3<float> image(sourceW, kViewH);
  std::vector<UBYTE> out(3 * kViewW + 16);
  const ULONG step = Qv_DisplayZoomStep(sourceW, kViewW);
  const float invGamma = 1.0f / 2.2f, exposure = 1.25f;
  for (auto _ : state) {
    for (ULONG y = 0; y < kViewH; ++y) {
      if (zoom == 100)
        Qv_MakeRGBLine32f(image.p[0][y], image.p[1][y], image.p[2][y], out.data(), kViewW, invGamma, exposure);
      else
        Qv_MakeScaledRGBLine32f(image.p[0][y], image.p[1][y], image.p[2][y], out.data(), 0, kViewW - 1, step,
                                invGamma, exposure);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}
BENCHMARK(DisplayLinesFloat)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond);

// The bilinear maker, the slow path: a 960 x 540 image at 200 %.
void DisplayLinesSmooth200(benchmark::State &state) {
  Planes3<UBYTE> image(kViewW / 2, kViewH / 2);
  std::vector<UBYTE> out(3 * kViewW + 16);
  for (auto _ : state) {
    for (ULONG y = 0; y < kViewH; ++y) {
      Qv_MakeSmoothScaledRGBLine(image.p[0], image.p[1], image.p[2], 0, out.data(), 0, kViewW - 1, y,
                                 kViewW / 2, kViewH / 2, kViewW, kViewH);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kViewW * kViewH);
}
BENCHMARK(DisplayLinesSmooth200)->Unit(benchmark::kMillisecond);

// Smooth halving of 6000 x 4000: 8-bit colour (box averaging) and float
// colour (bilinear).
void SmoothHalving8(benchmark::State &state) {
  Planes3<UBYTE> source(6000, 4000), dest(3000, 2000);
  for (auto _ : state)
    benchmark::DoNotOptimize(Qv__SmoothScaleRGB(dest.p[0], dest.p[1], dest.p[2], source.p[0], source.p[1],
                                                source.p[2], 3000, 2000, 6000, 4000, QvScale_Smooth, nullptr));
  state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}
BENCHMARK(SmoothHalving8)->Unit(benchmark::kMillisecond);

void SmoothHalvingFloat(benchmark::State &state) {
  Planes3<float> source(6000, 4000), dest(3000, 2000);
  for (auto _ : state)
    benchmark::DoNotOptimize(Qv__SmoothScaleRGB32f(dest.p[0], dest.p[1], dest.p[2], source.p[0], source.p[1],
                                                   source.p[2], 3000, 2000, 6000, 4000, QvScale_Smooth, nullptr));
  state.SetItemsProcessed(state.iterations() * 6000 * 4000);
}
BENCHMARK(SmoothHalvingFloat)->Unit(benchmark::kMillisecond);

// A record around planes made here (no object, no thread).
struct Record {
  Qv_Image *image = new Qv_Image{};
  Record(ULONG depth, ULONG w, ULONG h, void *r, void *g, void *b) {
    image->width = w;
    image->height = h;
    image->depth = depth;
    image->inv_gamma = 1.0f / 2.2f;
    if (depth == 96) {
      image->fdata_r = static_cast<float **>(r);
      image->fdata_g = static_cast<float **>(g);
      image->fdata_b = static_cast<float **>(b);
    } else {
      image->data_r = static_cast<UBYTE **>(r);
      image->data_g = static_cast<UBYTE **>(g);
      image->data_b = static_cast<UBYTE **>(b);
    }
  }
  ~Record() {
    std::free(image->depth_lut);
    std::free(image->depth_lut2);
    delete image;
  }
};

// The reference and two further exposures of 3000 x 2000: merging the two
// into the reference. Arg 8: the exposures are 8-bit (as loaded from
// JPEG); arg 32: float.
void HdrMergeThree(benchmark::State &state) {
  const ULONG w = 3000, h = 2000;
  const bool eightBit = state.range(0) == 8;
  Planes3<float> ref(w, h);
  Record reference(96, w, h, ref.p[0], ref.p[1], ref.p[2]);
  Planes3<UBYTE> b1(eightBit ? w : 1, eightBit ? h : 1), b2(eightBit ? w : 1, eightBit ? h : 1);
  Planes3<float> f1(eightBit ? 1 : w, eightBit ? 1 : h), f2(eightBit ? 1 : w, eightBit ? 1 : h);
  Record e1 = eightBit ? Record(24, w, h, b1.p[0], b1.p[1], b1.p[2]) : Record(96, w, h, f1.p[0], f1.p[1], f1.p[2]);
  Record e2 = eightBit ? Record(24, w, h, b2.p[0], b2.p[1], b2.p[2]) : Record(96, w, h, f2.p[0], f2.p[1], f2.p[2]);
  for (auto _ : state) {
    Qv__MergeHDRExposure(reference.image, e1.image, 2.0, 0.05f);
    Qv__MergeHDRExposure(reference.image, e2.image, 0.5, 0.05f);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 2 * w * h);
}
BENCHMARK(HdrMergeThree)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
