// The filter modes as a layer runs them - one pass over a 24-megapixel
// picture (6000 x 4000), its bands of 64 rows on every core - each beside
// the libvips operation that does the same work (or the nearest one, named
// in the table) on the same pixels in the same process, on 8-bit and on
// float colour. libvips reads the picture interleaved in memory and writes
// its result to memory, its operation cache off, at a concurrency of our
// worker count.
//
// Counter vs_vips: the median of seven rounds, each our time over
// libvips's, the two timed one after the other (the aim: 0.5 or less);
// ms and vips_ms the medians of the two times.
//
// The filters at their values at creation unless the table says:
//
//   UnsharpMask   amount 100, radius 1.5 (5 taps): vips_gaussblur of the
//                 same sigma and taps, then in + (in - blur), cast back;
//   MotionBlur    length 4, angle 45: vips_conv with the mask of the same
//                 samples (the pixel twice) over their count;
//   PanBlur       the same, both sides of the pixel (three times);
//   Convolve5     a 5 x 5 matrix (divisor 25): vips_conv with that mask;
//   Sharpen       amount 25 (radius 1): vips_conv with the 3 x 3 sharpen
//                 mask (9 in the centre, -1 around);
//   GaussianBlur  radius 3.5 (9 taps): vips_gaussblur of the same sigma
//                 and taps;
//   Blur          the 7 x 7 mean: vips_convsep with a 7-tap mask of ones;
//   Max, Min      5 x 5: vips_rank 5 5 24 and 5 5 0;
//   Median        3 x 3: vips_rank 3 3 4;
//   Emboss        radius 1, angle 135: vips_conv with the 3 x 3 relief mask;
//   FlipX, FlipY  vips_flip;
//   FireBlur, Glow, HSVBlur   the 7 x 7 blur each reworks: the nearest,
//                 vips_convsep with a 7-tap mask of ones;
//   BloomBlur     radii 3: the nearest, vips_convsep with a 7-tap mask of
//                 ones (the box blur it weights);
//   BlurMap       the nearest, the same 7 x 7 box (its widest blur);
//   CrossBlur, PlusBlur  length 10: vips_conv with the pixel and four rays
//                 of 10 taps (diagonal, straight) over their count;
//   StarBlur      length 10: the same with eight rays;
//   Stellate      length 2: the same with eight rays of 2 taps (the nearest:
//                 it keeps the brightest, dimmed, where this averages);
//   RadialBlur, SuperNova, RollBlur   the nearest, vips_conv with a 13-tap
//                 line (as many samples a pixel as the radial blur takes);
//   Despeckle     radius 1, exact: vips_rank 3 3 4;
//   RemoveNoise   the 3 x 3 median where it differs: vips_rank 3 3 4;
//   AddNoise      amount 30: the nearest, vips_gaussnoise of the picture's
//                 size (sigma 30) added to it, cast back;
//   Randomize     the nearest, vips_mapim with nearest reads of a place
//                 made beforehand for every pixel (the whirl below);
//   EdgeDetect, GlowEdges   the nearest, vips_sobel;
//   BasRelief     radius 2: vips_conv with the 5 x 5 relief mask;
//   BumpMap, ThickPaint, PaintTexture   the nearest, the 3 x 3 relief of
//                 Emboss (thick paint shades a layer's own paint: applied
//                 to a picture without a layer it passes the picture
//                 through, so its row times that copy);
//   CrackedPaint  vips_conv with a 3 x 3 mask (8 in the centre, -1 around);
//   ContourMap, DisplaceMap, PolarMosaic   the nearest, vips_mapim with
//                 nearest reads of the whirl's places;
//   Swirl, Twirl, Spherize, BizarrePixelize   the nearest, vips_mapim with
//                 bilinear reads of a whirl about the centre (float places
//                 made beforehand: libvips is given them, we work ours out);
//   Pixelize, Honeycomb   the nearest, blocks of 10 x 10 the colour of their
//                 top-left pixel (vips_subsample then vips_zoom);
//   TVScanlines   the nearest point operation, vips_linear;
//   Deinterlace   the mean of a row and the next: vips_conv with a 1 x 3
//                 mask;
//   MakeSeamless  the nearest, the picture blended with itself moved by half
//                 (vips_wrap, vips_add, vips_linear);
//   DoubleVision ... NonaVision   2, 3, 4, 5, 8, 9 copies of the picture
//                 moved along 45 degrees (vips_wrap), the lightest per pixel
//                 (vips_bandrank).
//
// Float rows only for the filters that filter float colour (the others
// pass it through unchanged).
//
// Run one filter with --benchmark_filter=Filter/<name>/.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bench/filterbench.h"
#include "bench/rows.h"
#include "bench/scenes.h"
#include "modes/ConvolveMode.h"
#include "modes/MaxMode.h"
#include "modes/MotionBlurMode.h"
#include "modes/classes.h"

namespace {

using namespace filterbench;

#define BENCH_MODE_ROW(Name) {#Name, &Qv_Init##Name##Class, &Qv_Cleanup##Name##Class},
const Qv_ClassRegistration kModes[] = {QV_MODE_CLASSES(BENCH_MODE_ROW)};
#undef BENCH_MODE_ROW

void Start() {
  static bool started = false;
  if (started) return;
  benchscene::StartImageSide(kModes, ULONG(std::size(kModes)));
  VIPS_INIT("bench_filtermodes");
  vips_cache_set_max(0);
  started = true;
}

// ---- libvips's side ---------------------------------------------------------------

VipsPrecision PrecisionOf(VipsImage *in) {
  return in->BandFmt == VIPS_FORMAT_FLOAT ? VIPS_PRECISION_FLOAT : VIPS_PRECISION_INTEGER;
}

// A w x h mask of weights (row by row) over `scale`.
VipsImage *Mask(int w, int h, const std::vector<double> &weights, double scale) {
  VipsImage *mask = vips_image_new_matrix(w, h);
  for (int i = 0; i < w * h; ++i) *VIPS_MATRIX(mask, i % w, i / w) = weights[size_t(i)];
  vips_image_set_double(mask, "scale", scale);
  return mask;
}

VipsImage *Convolve(VipsImage *in, VipsImage *mask) {
  VipsImage *out = nullptr;
  vips_conv(in, &out, mask, "precision", PrecisionOf(in), nullptr);
  g_object_unref(mask);
  return out;
}

// The result cast back to the input's format (8-bit values clamped).
VipsImage *AsInput(VipsImage *in, VipsImage *result) {
  if (!result || in->BandFmt == result->BandFmt) return result;
  VipsImage *out = nullptr;
  vips_cast(result, &out, in->BandFmt, nullptr);
  g_object_unref(result);
  return out;
}

// Our Gaussian's sigma for a radius (the standard deviation is 0.4248 r);
// min_ampl picks libvips's taps to match our 2 ceil(r) + 1.
VipsImage *Gauss(VipsImage *in, double radius, double min_ampl) {
  VipsImage *out = nullptr;
  vips_gaussblur(in, &out, radius * 0.4248, "min_ampl", min_ampl, "precision", PrecisionOf(in),
                 nullptr);
  return out;
}

VipsImage *VipsUnsharp(VipsImage *in) {
  VipsImage *blur = Gauss(in, 1.5, 0.005), *diff = nullptr, *sum = nullptr;
  vips_subtract(in, blur, &diff, nullptr);
  vips_add(in, diff, &sum, nullptr);
  g_object_unref(blur), g_object_unref(diff);
  return AsInput(in, sum);
}

// The samples of the directional blurs at their values at creation, as a
// mask centred on the pixel.
VipsImage *LineMask(bool pan) {
  const LONG length = 4;
  const qv::modes::Step step = qv::modes::DirectionStep(45, qv::modes::StepRounding::Floor);
  const qv::modes::Reach reach = qv::modes::StepReach(step, length);
  const int w = int(2 * reach.x + 1), h = int(2 * reach.y + 1);
  std::vector<double> weights(size_t(w) * size_t(h), 0.0);
  auto add = [&](LONG ox, LONG oy) { weights[size_t((oy + reach.y) * w + ox + reach.x)] += 1.0; };
  for (LONG k = 0; k <= length; ++k) {
    const LONG ox = qv::modes::StepOffset(k, step.dx), oy = qv::modes::StepOffset(k, step.dy);
    add(ox, oy);
    if (pan) add(-ox, -oy);
  }
  add(0, 0);
  return Mask(w, h, weights, pan ? 2.0 * length + 3 : double(length) + 2);
}

constexpr int kConvolve5[25] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, -7, 2, 1,
                                1, 2, 2, 2, 1, 1, 1, 1, 1, 1};  // sum 25

VipsImage *VipsConvolve5(VipsImage *in) {
  return Convolve(in, Mask(5, 5, std::vector<double>(kConvolve5, kConvolve5 + 25), 25));
}
VipsImage *VipsMotion(VipsImage *in) { return Convolve(in, LineMask(false)); }
VipsImage *VipsPan(VipsImage *in) { return Convolve(in, LineMask(true)); }
VipsImage *VipsSharpen(VipsImage *in) {
  return Convolve(in, Mask(3, 3, {-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1));
}
VipsImage *VipsEmboss(VipsImage *in) {
  VipsImage *mask = Mask(3, 3, {-1, 0, 0, 0, 0, 0, 0, 0, 1}, 1);
  vips_image_set_double(mask, "offset", in->BandFmt == VIPS_FORMAT_FLOAT ? 0.5 : 127.0);
  return Convolve(in, mask);
}
VipsImage *VipsGaussian(VipsImage *in) { return Gauss(in, 3.5, 0.01); }
VipsImage *VipsBox(VipsImage *in) {
  VipsImage *mask = Mask(7, 1, std::vector<double>(7, 1.0), 7), *out = nullptr;
  vips_convsep(in, &out, mask, "precision", PrecisionOf(in), nullptr);
  g_object_unref(mask);
  return out;
}
VipsImage *Rank(VipsImage *in, int size, int index) {
  VipsImage *out = nullptr;
  vips_rank(in, &out, size, size, index, nullptr);
  return out;
}
VipsImage *VipsMax(VipsImage *in) { return Rank(in, 5, 24); }
VipsImage *VipsMin(VipsImage *in) { return Rank(in, 5, 0); }
VipsImage *VipsMedian(VipsImage *in) { return Rank(in, 3, 4); }
VipsImage *Flip(VipsImage *in, VipsDirection direction) {
  VipsImage *out = nullptr;
  vips_flip(in, &out, direction, nullptr);
  return out;
}
VipsImage *VipsFlipX(VipsImage *in) { return Flip(in, VIPS_DIRECTION_HORIZONTAL); }
VipsImage *VipsFlipY(VipsImage *in) { return Flip(in, VIPS_DIRECTION_VERTICAL); }
VipsImage *VipsSobel(VipsImage *in) {
  VipsImage *out = nullptr;
  vips_sobel(in, &out, nullptr);
  return AsInput(in, out);
}
VipsImage *VipsNoise(VipsImage *in) {
  VipsImage *noise = nullptr, *sum = nullptr;
  const bool fl = in->BandFmt == VIPS_FORMAT_FLOAT;
  vips_gaussnoise(&noise, in->Xsize, in->Ysize, "sigma", fl ? 30.0 / 255 : 30.0, "mean", 0.0,
                  nullptr);
  vips_add(in, noise, &sum, nullptr);
  g_object_unref(noise);
  return AsInput(in, sum);
}

// A (2 length + 1)-square mask of the pixel and rays of `length` taps along
// the steps given (one step a ray), over the taps' count.
VipsImage *RayMask(int length, std::initializer_list<std::pair<int, int>> steps) {
  const int w = 2 * length + 1;
  std::vector<double> weights(size_t(w) * size_t(w), 0.0);
  weights[size_t(length * w + length)] = 1.0;
  double count = 1.0;
  for (const auto &[dx, dy] : steps)
    for (int k = 1; k <= length; ++k, ++count)
      weights[size_t((length + k * dy) * w + length + k * dx)] += 1.0;
  return Mask(w, w, weights, count);
}
constexpr std::initializer_list<std::pair<int, int>> kPlus = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr std::initializer_list<std::pair<int, int>> kCross = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
constexpr std::initializer_list<std::pair<int, int>> kStar = {{1, 0},  {-1, 0}, {0, 1},  {0, -1},
                                                             {1, 1},  {-1, -1}, {1, -1}, {-1, 1}};
VipsImage *VipsPlus(VipsImage *in) { return Convolve(in, RayMask(10, kPlus)); }
VipsImage *VipsCross(VipsImage *in) { return Convolve(in, RayMask(10, kCross)); }
VipsImage *VipsStar(VipsImage *in) { return Convolve(in, RayMask(10, kStar)); }
VipsImage *VipsStellate(VipsImage *in) { return Convolve(in, RayMask(2, kStar)); }
// 13 samples a pixel along a line, as many as the radial blur takes.
VipsImage *VipsLine13(VipsImage *in) {
  return Convolve(in, Mask(13, 1, std::vector<double>(13, 1.0), 13));
}
VipsImage *VipsRelief5(VipsImage *in) {
  std::vector<double> weights(25, 0.0);
  weights[0] = -1, weights[24] = 1;
  VipsImage *mask = Mask(5, 5, weights, 1);
  vips_image_set_double(mask, "offset", in->BandFmt == VIPS_FORMAT_FLOAT ? 0.5 : 127.0);
  return Convolve(in, mask);
}
VipsImage *VipsCracked(VipsImage *in) {
  return Convolve(in, Mask(3, 3, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1));
}
// The mean of a pixel and the one below it.
VipsImage *VipsRowPairs(VipsImage *in) { return Convolve(in, Mask(1, 3, {0, 1, 1}, 2)); }
VipsImage *VipsLinear(VipsImage *in) {
  VipsImage *out = nullptr;
  vips_linear1(in, &out, 0.8, 0.0, "uchar", in->BandFmt == VIPS_FORMAT_UCHAR, nullptr);
  return out;
}
// Blocks of `size` the colour of their top-left pixel.
VipsImage *Blocks(VipsImage *in, int size) {
  VipsImage *small = nullptr, *out = nullptr;
  vips_subsample(in, &small, size, size, nullptr);
  if (small) vips_zoom(small, &out, size, size, nullptr);
  if (small) g_object_unref(small);
  return out;
}
VipsImage *VipsBlocks10(VipsImage *in) { return Blocks(in, 10); }
// `n` copies of the picture shifted along 45 degrees, 40 % of its height
// apart, the lightest of them per pixel.
VipsImage *Copies(VipsImage *in, int n) {
  std::vector<VipsImage *> shifted(size_t(n), nullptr);
  const int d = in->Ysize * 40 / 100;
  for (int i = 0; i < n; ++i) vips_wrap(in, &shifted[size_t(i)], "x", i * d, "y", i * d, nullptr);
  VipsImage *out = nullptr;
  vips_bandrank(shifted.data(), &out, n, "index", n - 1, nullptr);
  for (VipsImage *s : shifted)
    if (s) g_object_unref(s);
  return out;
}
VipsImage *VipsCopies2(VipsImage *in) { return Copies(in, 2); }
VipsImage *VipsCopies3(VipsImage *in) { return Copies(in, 3); }
VipsImage *VipsCopies4(VipsImage *in) { return Copies(in, 4); }
VipsImage *VipsCopies5(VipsImage *in) { return Copies(in, 5); }
VipsImage *VipsCopies8(VipsImage *in) { return Copies(in, 8); }
VipsImage *VipsCopies9(VipsImage *in) { return Copies(in, 9); }
// The picture's right half moved to the left edge, blended with it.
VipsImage *VipsWrapBlend(VipsImage *in) {
  VipsImage *moved = nullptr, *sum = nullptr, *out = nullptr;
  vips_wrap(in, &moved, nullptr);
  vips_add(in, moved, &sum, nullptr);
  g_object_unref(moved);
  vips_linear1(sum, &out, 0.5, 0.0, nullptr);
  g_object_unref(sum);
  return AsInput(in, out);
}
// A whirl of the picture about its centre (a turn falling off with the
// distance), as float places made once beforehand.
VipsImage *WarpIndex() {
  static std::vector<float> places;
  if (places.empty()) {
    places.resize(size_t(kWidth) * kHeight * 2);
    benchrows::ForEachRow(kHeight, [&](ULONG y) {
      const double cy = double(y) - kHeight / 2.0;
      for (ULONG x = 0; x < kWidth; ++x) {
        const double cx = double(x) - kWidth / 2.0, r = std::hypot(cx, cy);
        const double turn = 0.5 * std::exp(-r / 1000.0), c = std::cos(turn), s = std::sin(turn);
        const size_t i = (size_t(y) * kWidth + x) * 2;
        places[i] = float(std::clamp(kWidth / 2.0 + c * cx - s * cy, 0.0, kWidth - 1.0));
        places[i + 1] = float(std::clamp(kHeight / 2.0 + s * cx + c * cy, 0.0, kHeight - 1.0));
      }
    });
  }
  return vips_image_new_from_memory(places.data(), places.size() * 4, int(kWidth), int(kHeight), 2,
                                    VIPS_FORMAT_FLOAT);
}
VipsImage *MapThrough(VipsImage *in, VipsInterpolate *interpolate) {
  VipsImage *index = WarpIndex(), *out = nullptr;
  vips_mapim(in, &out, index, "interpolate", interpolate, nullptr);
  g_object_unref(index);
  return out;
}
VipsImage *VipsWarp(VipsImage *in) { return MapThrough(in, vips_interpolate_bilinear_static()); }
VipsImage *VipsWarpNearest(VipsImage *in) {
  return MapThrough(in, vips_interpolate_nearest_static());
}

// ---- our side ---------------------------------------------------------------------

void SetConvolve5(ULONG mode) {
  Qv_DoMethod(mode, Qv_SetConvolveSize, 5);
  for (int i = 0; i < 25; ++i)
    Qv_DoMethod(mode, Qv_SetConvolveElement, i / 5, i % 5, qv::ToWord(LONG(kConvolve5[i])));
}

// A filter's row: our mode, libvips's operation, and whether the mode
// filters float colour (a mode that does not passes float through, and has
// no float row).
struct Filter {
  const char *name, *mode;
  void (*set)(ULONG mode);  // settings other than those at creation
  VipsImage *(*theirs)(VipsImage *in);
  bool has_float = true;
};
constexpr bool kByteOnly = false;

const Filter kFilters[] = {
    {"UnsharpMask", "UnsharpMaskMode", nullptr, VipsUnsharp},
    {"MotionBlur", "MotionBlurMode", nullptr, VipsMotion},
    {"PanBlur", "PanBlurMode", nullptr, VipsPan},
    {"Convolve5", "ConvolveMode", SetConvolve5, VipsConvolve5},
    {"Sharpen", "SharpenMode", nullptr, VipsSharpen},
    {"GaussianBlur", "GaussianBlurMode", nullptr, VipsGaussian},
    {"Blur", "BlurMode", nullptr, VipsBox},
    {"FireBlur", "FireBlurMode", nullptr, VipsBox},
    {"Glow", "GlowMode", nullptr, VipsBox},
    {"HSVBlur", "HSVBlurMode", nullptr, VipsBox},
    {"BloomBlur", "BloomBlurMode", nullptr, VipsBox, kByteOnly},
    {"BlurMap", "BlurMapMode", nullptr, VipsBox, kByteOnly},
    {"CrossBlur", "CrossBlurMode", nullptr, VipsCross},
    {"PlusBlur", "PlusBlurMode", nullptr, VipsPlus},
    {"StarBlur", "StarBlurMode", nullptr, VipsStar},
    {"Stellate", "StellateMode", nullptr, VipsStellate},
    {"RadialBlur", "RadialBlurMode", nullptr, VipsLine13},
    {"SuperNova", "SuperNovaMode", nullptr, VipsLine13},
    {"RollBlur", "RollBlurMode", nullptr, VipsLine13},
    {"Max", "MaxMode", nullptr, VipsMax},
    {"Min", "MinMode", nullptr, VipsMin},
    {"Median", "MedianMode", nullptr, VipsMedian},
    {"Despeckle", "DespeckleMode", nullptr, VipsMedian, kByteOnly},
    {"RemoveNoise", "RemoveNoiseMode", nullptr, VipsMedian},
    {"AddNoise", "AddNoiseMode", nullptr, VipsNoise},
    {"Randomize", "RandomizeMode", nullptr, VipsWarpNearest},
    {"EdgeDetect", "EdgeDetectMode", nullptr, VipsSobel, kByteOnly},
    {"GlowEdges", "GlowEdgesMode", nullptr, VipsSobel},
    {"Emboss", "EmbossMode", nullptr, VipsEmboss},
    {"BasRelief", "BasReliefMode", nullptr, VipsRelief5},
    {"BumpMap", "BumpMapMode", nullptr, VipsEmboss, kByteOnly},
    {"ThickPaint", "ThickPaintMode", nullptr, VipsEmboss, kByteOnly},
    {"PaintTexture", "PaintTextureMode", nullptr, VipsEmboss, kByteOnly},
    {"CrackedPaint", "CrackedPaintMode", nullptr, VipsCracked, kByteOnly},
    {"ContourMap", "ContourMapMode", nullptr, VipsWarpNearest, kByteOnly},
    {"DisplaceMap", "DisplaceMapMode", nullptr, VipsWarpNearest, kByteOnly},
    {"FlipX", "FlipXMode", nullptr, VipsFlipX},
    {"FlipY", "FlipYMode", nullptr, VipsFlipY},
    {"Swirl", "SwirlMode", nullptr, VipsWarp},
    {"Twirl", "TwirlMode", nullptr, VipsWarp},
    {"Spherize", "SpherizeMode", nullptr, VipsWarp},
    {"PolarMosaic", "PolarMosaicMode", nullptr, VipsWarpNearest},
    {"BizarrePixelize", "BizarrePixelizeMode", nullptr, VipsWarp},
    {"Pixelize", "PixelizeMode", nullptr, VipsBlocks10},
    {"Honeycomb", "HoneycombMode", nullptr, VipsBlocks10},
    {"TVScanlines", "TVScanlinesMode", nullptr, VipsLinear, kByteOnly},
    {"Deinterlace", "DeinterlaceMode", nullptr, VipsRowPairs, kByteOnly},
    {"MakeSeamless", "MakeSeamlessMode", nullptr, VipsWrapBlend, kByteOnly},
    {"DoubleVision", "DoubleVisionMode", nullptr, VipsCopies2, kByteOnly},
    {"TripleVision", "TripleVisionMode", nullptr, VipsCopies3, kByteOnly},
    {"QuadVision", "QuadVisionMode", nullptr, VipsCopies4, kByteOnly},
    {"PentaVision", "PentaVisionMode", nullptr, VipsCopies5, kByteOnly},
    {"OctaVision", "OctaVisionMode", nullptr, VipsCopies8, kByteOnly},
    {"NonaVision", "NonaVisionMode", nullptr, VipsCopies9, kByteOnly},
};

// Seconds of one run of libvips's operation written to memory.
double VipsOnce(VipsImage *in, VipsImage *(*make)(VipsImage *)) {
  return benchtiming::Best(1, [&] { WriteOut(make(in)); });
}

void BM_Filter(benchmark::State &state, const Filter &f, ULONG depth) {
  Start();
  Qv_SetWorkerLimit(0);
  Qv_Image *image = Picture(depth);
  const ULONG mode = Qv_CreateObject(f.mode);
  if (!image || !mode) return state.SkipWithError("no picture or mode");
  Qv_DoMethod(mode, Qv_SetModeImage, image);
  if (f.set) f.set(mode);
  vips_concurrency_set(int(Qv_WorkerCount()));
  VipsImage *in = VipsPicture(depth == 96);
  benchscene::ApplyToPicture(image, mode);  // a first pass sizes the buffers a mode keeps
  std::vector<double> ratios, ours, theirs;
  for (auto _ : state) {
    for (int round = 0; round < 7; ++round) {
      ours.push_back(benchtiming::Best(1, [&] { benchscene::ApplyToPicture(image, mode); }));
      theirs.push_back(VipsOnce(in, f.theirs));
      ratios.push_back(ours.back() / theirs.back());
    }
  }
  g_object_unref(in);
  Qv_DisposeObject(mode);
  const double t = benchtiming::Median(ours);
  state.SetIterationTime(t);
  state.counters["ms"] = t * 1e3;
  state.counters["vips_ms"] = benchtiming::Median(theirs) * 1e3;
  state.counters["vs_vips"] = benchtiming::Median(ratios);
}

const bool kRegistered = [] {
  for (const Filter &f : kFilters)
    for (const ULONG depth : {24u, 96u}) {
      if (depth == 96 && !f.has_float) continue;
      benchmark::RegisterBenchmark(
          (std::string("Filter/") + f.name + (depth == 96 ? "/Float" : "/Byte")).c_str(),
          [&f, depth](benchmark::State &s) { BM_Filter(s, f, depth); })
          ->UseManualTime()
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  return true;
}();

}  // namespace
