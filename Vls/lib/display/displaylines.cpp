// Display line makers: 8-bit and float planes to packed blue, green, red.
//
// The float line multiplies, clamps and rounds to a table index, then looks
// the index up in the display tables. On processors with AVX2 eight pixels
// go per step, the tables' bytes worked out by their curve (displaywide.h)
// where it stands in for them, else read by one gather per table; otherwise
// four per step with SSE2 (every x86-64 processor has it) and scalar
// look-ups. The plain loop uses the same arithmetic (index rounded to
// nearest, ties to even, 4096 at the top) and does the last pixels.
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Vls/lib/display/displaywide.h"

using namespace qv::display;

namespace {

// 0 undecided, 1 plain, 2 wide (AVX2 with its fused multiply-add).
std::atomic<int> g_display_wide{0};

}  // namespace

BOOL Qv__DisplayWidePaths() {
  int state = g_display_wide.load(std::memory_order_relaxed);
  if (state == 0) {
    state = Qv_CpuHasAvx2() && HasFma() ? 2 : 1;
    g_display_wide.store(state, std::memory_order_relaxed);
  }
  return state == 2;
}

void Qv__SetDisplayWidePaths(BOOL wide) {
  g_display_wide.store(wide && Qv_CpuHasAvx2() && HasFma() ? 2 : 1);
}

#if defined(__x86_64__)
// n float pixels at 1:1 as words; returns the pixels done.
__attribute__((target("avx512f,fma"))) ULONG qv::display::FloatWordsAvx512(const float *red, const float *green,
                                                                       const float *blue, ULONG *out, ULONG n,
                                                                       float scale, const DisplayCurve &curve) {
  const CurveBlocksAvx512 blocks(scale, curve);
  ULONG i = 0;
  for (; i + 16 <= n; i += 16)
    blocks.Put(_mm512_loadu_ps(red + i), _mm512_loadu_ps(green + i), _mm512_loadu_ps(blue + i), out + i);
  return i;
}
#endif

namespace {

#if defined(__x86_64__)
// Returns the pixels done.
template <class Out>
__attribute__((target("avx2,fma"))) ULONG FloatRunAvx2(const float *red, const float *green,
                                                   const float *blue, Out *out, ULONG n,
                                                   float scale) {
  const FloatBlocksAvx2 blocks(scale);
  ULONG i = 0;
  for (; i + 8 + kWideSlack<Out> <= n; i += 8)
    blocks.Put(_mm256_loadu_ps(red + i), _mm256_loadu_ps(green + i), _mm256_loadu_ps(blue + i),
               PixelAt(out, i));
  return i;
}
#endif

// n float pixels at 1:1 through the tables; scale = exposure x 4096.
template <class Out>
void FloatRun(const float *red, const float *green, const float *blue, Out *out, ULONG n,
              float scale) {
  const Qv_DisplayLUT &t = Qv_DisplayTables;
  ULONG i = 0;
#if defined(__x86_64__)
  if constexpr (sizeof(Out) == 4) {
    if (CurveWide512()) i = FloatWordsAvx512(red, green, blue, out, n, scale), out += i;
  }
#endif
  i += Avx2First(out, [&] { return FloatRunAvx2(red + i, green + i, blue + i, out, n - i, scale); });
#if defined(__x86_64__)
  if (i < n && CurveStands()) {
    CurveRest(red + i, green + i, blue + i, out, n - i, scale);
    return;
  }
#endif
#if defined(__SSE2__)
  const __m128 vscale = _mm_set1_ps(scale);
  const __m128 zero = _mm_setzero_ps();
  const __m128 top = _mm_set1_ps(4096.0f);
  alignas(16) int32_t ri[4], gi[4], bi[4];
  for (; i + 4 <= n; i += 4, out = PixelAt(out, 4)) {
    // maxps hands back its second operand when the first is NaN: NaN -> 0.
    __m128 r = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(red + i), vscale), zero), top);
    __m128 g = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(green + i), vscale), zero), top);
    __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(blue + i), vscale), zero), top);
    _mm_store_si128(reinterpret_cast<__m128i *>(ri), _mm_cvtps_epi32(r));
    _mm_store_si128(reinterpret_cast<__m128i *>(gi), _mm_cvtps_epi32(g));
    _mm_store_si128(reinterpret_cast<__m128i *>(bi), _mm_cvtps_epi32(b));
    for (int k = 0; k < 4; ++k) PutPixel(PixelAt(out, k), ri[k], gi[k], bi[k], t);
  }
#endif
  for (; i < n; ++i, out = PixelAt(out, 1))
    PutPixel(out, TableIndex(red[i], scale), TableIndex(green[i], scale),
             TableIndex(blue[i], scale), t);
}

inline float ExposureScale(float exposure) { return static_cast<float>(exposure * 4096.0f); }

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>

namespace {

// Shuffle masks of the 16-pixel interleave: for output vector k (bytes
// 16k ... 16k+15 of the 48) and plane c (0 blue, 1 green, 2 red), the
// source byte each output byte takes from that plane, or 0x80 for none.
struct InterleaveMasks {
  alignas(16) UBYTE m[3][3][16];
  constexpr InterleaveMasks() : m{} {
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 16; ++j) {
        int byte = 16 * k + j;
        for (int c = 0; c < 3; ++c) m[k][c][j] = (byte % 3 == c) ? UBYTE(byte / 3) : UBYTE(0x80);
      }
  }
};
constexpr InterleaveMasks kMasks;

// Groups of 16 pixels with three byte shuffles per 16 output bytes; the
// processors without SSSE3 take the plain loop. Returns the pixels done.
__attribute__((target("ssse3"))) ULONG InterleaveSsse3(const UBYTE *red, const UBYTE *green,
                                                       const UBYTE *blue, UBYTE *out, ULONG n) {
  ULONG i = 0;
  for (; i + 16 <= n; i += 16, out += 48) {
    const __m128i planes[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i *>(blue + i)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i *>(green + i)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i *>(red + i))};
    for (int k = 0; k < 3; ++k) {
      __m128i v = _mm_shuffle_epi8(planes[0], _mm_load_si128(reinterpret_cast<const __m128i *>(kMasks.m[k][0])));
      v = _mm_or_si128(v, _mm_shuffle_epi8(planes[1], _mm_load_si128(reinterpret_cast<const __m128i *>(kMasks.m[k][1]))));
      v = _mm_or_si128(v, _mm_shuffle_epi8(planes[2], _mm_load_si128(reinterpret_cast<const __m128i *>(kMasks.m[k][2]))));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16 * k), v);
    }
  }
  return i;
}

// The processor flags of the global record stop at SSE2; the byte shuffle
// is asked of the processor directly, once.
bool HasSsse3() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
  return has;
}

}  // namespace
#endif

void Qv_MakeRGBLine(const UBYTE *red, const UBYTE *green, const UBYTE *blue, UBYTE *out, ULONG n) {
  ULONG i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (HasSsse3()) {
    i = InterleaveSsse3(red, green, blue, out, n);
    out += 3 * i;
  }
#endif
  // Groups of 16 pixels (48 bytes), then the rest one by one.
  for (; i + 16 <= n; i += 16, out += 48) {
    for (ULONG k = 0; k < 16; ++k) {
      out[3 * k] = blue[i + k];
      out[3 * k + 1] = green[i + k];
      out[3 * k + 2] = red[i + k];
    }
  }
  for (; i < n; ++i, out += 3) {
    out[0] = blue[i];
    out[1] = green[i];
    out[2] = red[i];
  }
}

void Qv_MakeScaledRGBLine(const UBYTE *red, const UBYTE *green, const UBYTE *blue, UBYTE *out,
                          ULONG x1, ULONG x2, ULONG step) {
  for (ULONG x = x1; x <= x2; ++x, out += 3) {
    ULONG s = SourceIndex(x, step);
    out[0] = blue[s];
    out[1] = green[s];
    out[2] = red[s];
    if (x == 0xFFFFFFFFu) break;
  }
}

void Qv_MakeScaledGreyLine(UBYTE *out, const UBYTE *grey, ULONG x1, ULONG x2, ULONG step) {
  for (ULONG x = x1; x <= x2; ++x, out += 3) {
    UBYTE v = grey[SourceIndex(x, step)];
    out[0] = out[1] = out[2] = v;
    if (x == 0xFFFFFFFFu) break;
  }
}

void Qv_MakeSmoothScaledRGBLine(UBYTE *const *red, UBYTE *const *green, UBYTE *const *blue,
                                ULONG /*bytesPerRow*/, UBYTE *out, ULONG x1, ULONG x2, ULONG y,
                                ULONG width, ULONG height, ULONG zoomedWidth,
                                ULONG zoomedHeight) {
  if (!width || !height || !zoomedWidth || !zoomedHeight || x1 > x2) return;
  // Row pair and its weights (fractions in 1/256). 64-bit products: the
  // 32-bit forms overflow from a few thousand pixels at 200 %.
  uint64_t rowPos = (uint64_t(y) * height << 8) / zoomedHeight;
  ULONG r0 = std::min<uint64_t>(rowPos >> 8, height - 1);
  ULONG fy = static_cast<ULONG>(rowPos & 255);
  ULONG r1 = std::min(r0 + 1, height - 1);
  ULONG w0 = 255 - fy, w1 = fy;
  const UBYTE *rows0[3] = {blue[r0], green[r0], red[r0]};
  const UBYTE *rows1[3] = {blue[r1], green[r1], red[r1]};
  // p = ((x * width) << 8) / zoomedWidth, stepped exactly by quotient and
  // remainder instead of a division per pixel.
  const uint64_t advance = uint64_t(width) << 8;
  const uint64_t stepQuotient = advance / zoomedWidth, stepRemainder = advance % zoomedWidth;
  uint64_t p = uint64_t(x1) * advance / zoomedWidth;
  uint64_t remainder = uint64_t(x1) * advance % zoomedWidth;
  for (ULONG x = x1; x <= x2; ++x, out += 3) {
    ULONG c0 = std::min<uint64_t>(p >> 8, width - 1);
    ULONG fx = static_cast<ULONG>(p & 255);
    ULONG c1 = std::min(c0 + 1, width - 1);
    for (int ch = 0; ch < 3; ++ch) {
      ULONG sum = rows0[ch][c1] * fx * w0 + rows1[ch][c1] * fx * w1 +
                  rows0[ch][c0] * (255 - fx) * w0 + rows1[ch][c0] * (255 - fx) * w1;
      out[ch] = static_cast<UBYTE>(sum / 65025);
    }
    p += stepQuotient;
    remainder += stepRemainder;
    if (remainder >= zoomedWidth) {
      ++p;
      remainder -= zoomedWidth;
    }
    if (x == 0xFFFFFFFFu) break;
  }
}

void Qv_MakeRGBLine32f(const float *red, const float *green, const float *blue, UBYTE *out,
                       ULONG n, float invGamma, float exposure) {
  Qv__CheckDisplayLUT(invGamma);
  FloatRun(red, green, blue, out, n, ExposureScale(exposure));
}

void Qv_MakeScaledRGBLine32f(const float *red, const float *green, const float *blue, UBYTE *out,
                             ULONG x1, ULONG x2, ULONG step, float invGamma, float exposure) {
  Qv__CheckDisplayLUT(invGamma);
  if (x1 > x2) return;
  const float scale = ExposureScale(exposure);
  // Gather a run of source pixels, then convert it like a 1:1 line.
  constexpr ULONG kRun = 64;
  float r[kRun], g[kRun], b[kRun];
  uint64_t remaining = uint64_t(x2) - x1 + 1;
  uint64_t x = x1;
  while (remaining) {
    ULONG run = static_cast<ULONG>(std::min<uint64_t>(remaining, kRun));
    for (ULONG k = 0; k < run; ++k) {
      ULONG s = SourceIndex(static_cast<ULONG>(x + k), step);
      r[k] = red[s];
      g[k] = green[s];
      b[k] = blue[s];
    }
    FloatRun(r, g, b, out, run, scale);
    out += 3 * run;
    x += run;
    remaining -= run;
  }
}

void Qv_MakeScaledGreyLine32f(UBYTE *out, const float *grey, ULONG x1, ULONG x2, ULONG step) {
  for (ULONG x = x1; x <= x2; ++x, out += 3) {
    float v = grey[SourceIndex(x, step)] * 255.0f;
    UBYTE byte;
    if (!(v > 0.0f))
      byte = 0;  // negative or not a number
    else if (v >= 255.0f)
      byte = 255;
    else
      byte = static_cast<UBYTE>(v);
    out[0] = out[1] = out[2] = byte;
    if (x == 0xFFFFFFFFu) break;
  }
}

ULONG Qv_DisplayZoomStep(ULONG width, ULONG zoomedWidth) {
  if (!zoomedWidth) return 0;
  uint64_t step = (uint64_t(width) << 16) / zoomedWidth;
  return static_cast<ULONG>(std::min<uint64_t>(step, 0xFFFFFFFFu));
}

template <class Out>
void Qv__RGBLine32f(const float *red, const float *green, const float *blue, Out *out, ULONG n,
                    float scale) {
  FloatRun(red, green, blue, out, n, scale);
}

template void Qv__RGBLine32f<UBYTE>(const float *, const float *, const float *, UBYTE *, ULONG, float);
template void Qv__RGBLine32f<ULONG>(const float *, const float *, const float *, ULONG *, ULONG, float);

void Qv__RGBWords(const UBYTE *red, const UBYTE *green, const UBYTE *blue, ULONG *out, ULONG n) {
  ULONG i = 0;
#if defined(__SSE2__)
  // Sixteen pixels a step: blue and green bytes paired, red with a zero,
  // then the pairs to words.
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(red + i));
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i *>(green + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(blue + i));
    const __m128i bg[2] = {_mm_unpacklo_epi8(b, g), _mm_unpackhi_epi8(b, g)};
    const __m128i r0[2] = {_mm_unpacklo_epi8(r, zero), _mm_unpackhi_epi8(r, zero)};
    for (int h = 0; h < 2; ++h) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8 * h), _mm_unpacklo_epi16(bg[h], r0[h]));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8 * h + 4), _mm_unpackhi_epi16(bg[h], r0[h]));
    }
  }
#endif
  for (; i < n; ++i) PutBytes(out + i, red[i], green[i], blue[i]);
}
