// Display line makers: 8-bit and float planes to packed blue, green, red.
//
// The float line multiplies, clamps and rounds to a table index, then looks
// the index up in the display tables. On processors with AVX2 eight pixels
// go per step, the tables' bytes worked out by their curve (below) where it
// stands in for them, else read by one gather per table; otherwise four per
// step with SSE2 (every x86-64 processor has it) and scalar look-ups. The
// plain loop uses the same arithmetic (index rounded to nearest, ties to
// even, 4096 at the top) and does the last pixels.
//
// The curve: a gather waits on memory three times per eight pixels, so the
// wide lines compute the gamma tables' bytes instead. Index i (above 0) is
// x = i / 4096 = m 2^-k with m in [1, 2) and k in 0 ... 12, and
// 256 x^g = 256 2^(-k g) m^g: the octave factor 256 2^(-k g) comes from a
// 16-entry table held in two vector registers (entries 13 on, for index 0,
// are 0) and m^g from a cubic through m^g at the four Chebyshev points of
// [1, 2]. The curve is fitted to the tables' key whenever the tables
// change and used only where it gives every entry of all three tables
// within one level (a calibration curve loaded into the tables is read by
// gathers): the wide float lines give the tables' bytes within one level.
// GCC 12 warns of its own AVX-512 intrinsics' deliberately undefined
// registers once they are inlined here; the warning is off for this file.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "Vls/lib/display/display.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <atomic>

#include "host/exec/cpu.h"

namespace {

// 0 undecided, 1 plain, 2 wide (AVX2 with its fused multiply-add).
std::atomic<int> g_display_wide{0};

// The fused multiply-add of the wide curve: every processor with AVX2 but
// a few has it; asked of the processor once.
bool HasFma() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("fma"));
  return has;
}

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

namespace {

// The display tables as arithmetic for the wide float lines (see the top).
struct DisplayCurve {
  bool fitted = false;             // tables holds what it was fitted to
  bool usable = false;             // every entry within one level
  float cubic[4] = {};             // m^g = c0 + c1 m + c2 m^2 + c3 m^3
  alignas(64) float octave[16] = {};  // 256 2^(-k g); 0 from 13 on
  UBYTE tables[3][QV_DISPLAY_LUT_ENTRIES] = {};  // red, green, blue
};

DisplayCurve g_curve;

// The cubic through m^g at the four Chebyshev points of [1, 2], its
// coefficients solved in double.
bool FitCubic(double g, float cubic[4]) {
  double a[4][5];
  for (int i = 0; i < 4; ++i) {
    const double m = 1.5 + 0.5 * std::cos((2 * i + 1) * 3.14159265358979323846 / 8);
    for (int j = 0; j < 4; ++j) a[i][j] = std::pow(m, j);
    a[i][4] = std::pow(m, g);
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    for (int j = 0; j < 5; ++j) std::swap(a[c][j], a[pivot][j]);
    if (a[c][c] == 0.0) return false;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (int j = c; j < 5; ++j) a[r][j] -= f * a[c][j];
    }
  }
  for (int c = 0; c < 4; ++c) {
    cubic[c] = float(a[c][4] / a[c][c]);
    if (!std::isfinite(cubic[c])) return false;
  }
  return true;
}

}  // namespace

namespace {

// Source index of output pixel x; 64-bit so that a wide image cannot wrap
// the product (identical to the 32-bit form wherever that does not wrap).
inline ULONG SourceIndex(ULONG x, ULONG step) {
  return static_cast<ULONG>((uint64_t(x) * step) >> 16);
}

// Table index of one float channel value: f x scale clamped to 0 ... 4096
// (NaN to 0), rounded to nearest with ties to even.
inline LONG TableIndex(float f, float scale) {
  float v = f * scale;
  if (!(v > 0.0f)) v = 0.0f;
  if (v > 4096.0f) v = 4096.0f;
  return static_cast<LONG>(std::nearbyintf(v));
}

// Output pixels come as packed blue, green, red (a display line, UBYTE)
// or as 0x00RRGGBB words (a frame buffer's pixels, ULONG).
template <class Out>
inline Out *PixelAt(Out *out, ULONG i) {
  return out + (sizeof(Out) == 1 ? 3 * size_t(i) : size_t(i));
}

inline void PutPixel(UBYTE *out, LONG r, LONG g, LONG b, const Qv_DisplayLUT &t) {
  out[0] = t.blue[b];
  out[1] = t.green[g];
  out[2] = t.red[r];
}
inline void PutPixel(ULONG *out, LONG r, LONG g, LONG b, const Qv_DisplayLUT &t) {
  *out = ULONG{t.blue[b]} | ULONG{t.green[g]} << 8 | ULONG{t.red[r]} << 16;
}
inline void PutBytes(UBYTE *out, UBYTE r, UBYTE g, UBYTE b) {
  out[0] = b;
  out[1] = g;
  out[2] = r;
}
inline void PutBytes(ULONG *out, UBYTE r, UBYTE g, UBYTE b) {
  *out = ULONG{b} | ULONG{g} << 8 | ULONG{r} << 16;
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) inline void StorePacked(__m256i words, UBYTE *out);

// Eight pixels a step: the table indices worked out as in the SSE2 form
// (the same rounding), the three tables read by one gather each, and the
// bytes packed to blue, green, red. A gather reads four bytes from the
// index on; the tables sit in one record, and the bytes past the last
// entry of the blue table are the record's key, so no read leaves it.
struct FloatBlocksAvx2 {
  __m256 scale, zero = _mm256_setzero_ps(), top = _mm256_set1_ps(4096.0f);
  __m256i low = _mm256_set1_epi32(0xFF);
  // The curve's terms, where it stands in for the tables.
  bool curved = false;
  __m256 cubic[4] = {}, octave_low = {}, octave_high = {};

  __attribute__((target("avx2,fma"))) explicit FloatBlocksAvx2(float s, const DisplayCurve *curve = &g_curve)
      : scale(_mm256_set1_ps(s)) {
    if (!curve || !curve->usable) return;
    curved = true;
    for (int c = 0; c < 4; ++c) cubic[c] = _mm256_set1_ps(curve->cubic[c]);
    octave_low = _mm256_load_ps(curve->octave), octave_high = _mm256_load_ps(curve->octave + 8);
  }

  // The rounded index of eight values; maxps hands back its second operand
  // when the first is NaN: NaN -> 0.
  __attribute__((target("avx2,fma"))) __m256 Clamped(__m256 v) const {
    return _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(v, scale), zero), top);
  }
  __attribute__((target("avx2,fma"))) __m256i Index(__m256 v) const { return _mm256_cvtps_epi32(Clamped(v)); }
  __attribute__((target("avx2,fma"))) __m256i Look(const UBYTE *table, __m256 v) const {
    return _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int *>(table), Index(v), 1), low);
  }
  // The curve's byte of eight values: the index rounded as cvtps does,
  // x = index / 4096 split into its octave k and m in [1, 2), both read
  // from the index's own bits (index = m 2^(12 - k); 0 has exponent bits 0,
  // so k comes out 13 or more, held to 13).
  __attribute__((target("avx2,fma"))) __m256i Curve(__m256 v) const {
    const __m256i bits = _mm256_castps_si256(_mm256_round_ps(Clamped(v), _MM_FROUND_CUR_DIRECTION));
    const __m256i k = _mm256_min_epu32(_mm256_sub_epi32(_mm256_set1_epi32(127 + 12), _mm256_srli_epi32(bits, 23)),
                                       _mm256_set1_epi32(13));
    const __m256 m = _mm256_castsi256_ps(
        _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF)), _mm256_set1_epi32(0x3F800000)));
    const __m256 p = _mm256_fmadd_ps(_mm256_fmadd_ps(_mm256_fmadd_ps(cubic[3], m, cubic[2]), m, cubic[1]), m, cubic[0]);
    const __m256 factor = _mm256_blendv_ps(_mm256_permutevar8x32_ps(octave_low, k),
                                           _mm256_permutevar8x32_ps(octave_high, k),
                                           _mm256_castsi256_ps(_mm256_slli_epi32(k, 28)));
    return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_mul_ps(p, factor), _mm256_set1_ps(255.0f)));
  }
  // Eight pixels as 0x00RRGGBB words.
  __attribute__((target("avx2,fma"))) __m256i Pixels(__m256 r, __m256 g, __m256 b) const {
    if (curved)
      return _mm256_or_si256(Curve(b), _mm256_or_si256(_mm256_slli_epi32(Curve(g), 8), _mm256_slli_epi32(Curve(r), 16)));
    const Qv_DisplayLUT &t = Qv_DisplayTables;
    return _mm256_or_si256(Look(t.blue, b),
                           _mm256_or_si256(_mm256_slli_epi32(Look(t.green, g), 8), _mm256_slli_epi32(Look(t.red, r), 16)));
  }
  __attribute__((target("avx2,fma"))) void Put(__m256 r, __m256 g, __m256 b, UBYTE *out) const {
    StorePacked(Pixels(r, g, b), out);
  }
  __attribute__((target("avx2,fma"))) void Put(__m256 r, __m256 g, __m256 b, ULONG *out) const {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), Pixels(r, g, b));
  }
};

// Eight 0x00RRGGBB words as packed blue, green, red; each store writes 16
// bytes of which the last 4 belong to the next pixels, so two more pixels
// must follow.
__attribute__((target("avx2,fma"))) inline void StorePacked(__m256i words, UBYTE *out) {
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                        0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m256i packed = _mm256_shuffle_epi8(words, pack);
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm256_castsi256_si128(packed));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 12), _mm256_extracti128_si256(packed, 1));
}

// Pixels left when an eight-pixel step stops: the packed stores write past
// their pixels.
template <class Out>
constexpr ULONG kWideSlack = sizeof(Out) == 1 ? 2 : 0;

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

// Sixteen pixels a step on processors with AVX-512, where the curve stands
// in for the tables: the same arithmetic as FloatBlocksAvx2::Curve (so the
// same bytes), the octave table in one register, the words stored whole.
struct CurveBlocksAvx512 {
  __m512 scale, zero, top, cubic[4], octave;

  __attribute__((target("avx512f,fma"))) CurveBlocksAvx512(float s, const DisplayCurve &curve)
      : scale(_mm512_set1_ps(s)), zero(_mm512_setzero_ps()), top(_mm512_set1_ps(4096.0f)),
        octave(_mm512_loadu_ps(curve.octave)) {
    for (int c = 0; c < 4; ++c) cubic[c] = _mm512_set1_ps(curve.cubic[c]);
  }
  __attribute__((target("avx512f,fma"))) __m512i Curve(__m512 v) const {
    const __m512 clamped = _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(v, scale), zero), top);
    const __m512i bits = _mm512_castps_si512(_mm512_roundscale_ps(clamped, _MM_FROUND_CUR_DIRECTION));
    const __m512i k = _mm512_min_epu32(_mm512_sub_epi32(_mm512_set1_epi32(127 + 12), _mm512_srli_epi32(bits, 23)),
                                       _mm512_set1_epi32(13));
    const __m512 m = _mm512_castsi512_ps(
        _mm512_or_si512(_mm512_and_si512(bits, _mm512_set1_epi32(0x7FFFFF)), _mm512_set1_epi32(0x3F800000)));
    // Fused as in the AVX2 form, so both give the same bytes.
    const __m512 p = _mm512_fmadd_ps(_mm512_fmadd_ps(_mm512_fmadd_ps(cubic[3], m, cubic[2]), m, cubic[1]), m, cubic[0]);
    const __m512 factor = _mm512_permutexvar_ps(k, octave);
    return _mm512_cvttps_epi32(_mm512_min_ps(_mm512_mul_ps(p, factor), _mm512_set1_ps(255.0f)));
  }
  __attribute__((target("avx512f,fma"))) void Put(__m512 r, __m512 g, __m512 b, ULONG *out) const {
    const __m512i words =
        _mm512_or_si512(Curve(b), _mm512_or_si512(_mm512_slli_epi32(Curve(g), 8), _mm512_slli_epi32(Curve(r), 16)));
    _mm512_storeu_si512(out, words);
  }
};

// Whether the wide lines compute the curve: the wide paths on and the
// curve standing in for the tables.
bool CurveStands() { return g_curve.usable && Qv__DisplayWidePaths(); }

// Whether its sixteen-pixel form runs too: AVX-512.
bool CurveWide512() {
  static const bool has = Qv_CpuHasAvx512();
  return has && CurveStands();
}

// n float pixels at 1:1 as words; returns the pixels done.
__attribute__((target("avx512f,fma"))) ULONG FloatWordsAvx512(const float *red, const float *green, const float *blue,
                                                          ULONG *out, ULONG n, float scale,
                                                          const DisplayCurve &curve = g_curve) {
  const CurveBlocksAvx512 blocks(scale, curve);
  ULONG i = 0;
  for (; i + 16 <= n; i += 16)
    blocks.Put(_mm512_loadu_ps(red + i), _mm512_loadu_ps(green + i), _mm512_loadu_ps(blue + i), out + i);
  return i;
}
// The last pixels of a line (fewer than a step) through the curve, copied
// into a step's room, so that every pixel of a line takes the same
// arithmetic.
template <class Out>
__attribute__((target("avx2,fma"))) void CurveRest(const float *red, const float *green, const float *blue, Out *out,
                                                 ULONG n, float scale) {
  const FloatBlocksAvx2 blocks(scale);
  for (ULONG i = 0; i < n; i += 8) {
    const ULONG count = std::min<ULONG>(8, n - i);
    alignas(32) float v[3][8] = {};
    for (ULONG k = 0; k < count; ++k) v[0][k] = red[i + k], v[1][k] = green[i + k], v[2][k] = blue[i + k];
    alignas(32) ULONG words[8];
    _mm256_store_si256(reinterpret_cast<__m256i *>(words),
                       blocks.Pixels(_mm256_load_ps(v[0]), _mm256_load_ps(v[1]), _mm256_load_ps(v[2])));
    for (ULONG k = 0; k < count; ++k)
      PutBytes(PixelAt(out, i + k), UBYTE(words[k] >> 16), UBYTE(words[k] >> 8), UBYTE(words[k]));
  }
}

// Whether the curve gives every entry of the three tables within one
// level, worked out over every index by the wide lines themselves (both
// forms where the processor has AVX-512).
bool WordsMatch(const DisplayCurve &curve, const ULONG *words) {
  for (ULONG i = 0; i < QV_DISPLAY_LUT_ENTRIES; ++i) {
    const UBYTE want[3] = {curve.tables[2][i], curve.tables[1][i], curve.tables[0][i]};
    for (int c = 0; c < 3; ++c)
      if (std::abs(int((words[i] >> (8 * c)) & 0xFF) - int(want[c])) > 1) return false;
  }
  return true;
}
__attribute__((target("avx2,fma"))) bool CurveMatches(const DisplayCurve &curve) {
  constexpr ULONG kRamp = (QV_DISPLAY_LUT_ENTRIES + 15) / 16 * 16;
  alignas(64) float ramp[kRamp];
  alignas(64) ULONG words[kRamp];
  for (ULONG i = 0; i < kRamp; ++i) ramp[i] = float(std::min<ULONG>(i, 4096)) / 4096.0f;
  const FloatBlocksAvx2 blocks(4096.0f, &curve);
  for (ULONG i = 0; i < kRamp; i += 8) {
    const __m256 v = _mm256_load_ps(ramp + i);
    _mm256_store_si256(reinterpret_cast<__m256i *>(words + i), blocks.Pixels(v, v, v));
  }
  if (!WordsMatch(curve, words)) return false;
  if (!Qv_CpuHasAvx512()) return true;
  FloatWordsAvx512(ramp, ramp, ramp, words, kRamp, 4096.0f, curve);
  return WordsMatch(curve, words);
}

#endif

// The curve fitted to the tables' key and checked against them.
void FitCurve(DisplayCurve &curve, float key) {
  curve.usable = false;
#if defined(__x86_64__)
  const double g = key;
  if (!Qv_CpuHasAvx2() || !HasFma() || !std::isfinite(g) || !FitCubic(g, curve.cubic)) return;
  for (int k = 0; k < 16; ++k) {
    curve.octave[k] = k < 13 ? float(256.0 * std::exp2(-k * g)) : 0.0f;
    if (!std::isfinite(curve.octave[k])) return;
  }
  curve.usable = true;  // for the check, which runs the curve
  curve.usable = CurveMatches(curve);
#else
  (void)key;
#endif
}

// Runs the AVX2 form of a line first where it is used: the pixels it did,
// with out moved past them; 0 elsewhere.
template <class Out, class Run>
ULONG Avx2First(Out *&out, Run run) {
#if defined(__x86_64__)
  if (Qv__DisplayWidePaths()) {
    const ULONG done = run();
    out = PixelAt(out, done);
    return done;
  }
#endif
  (void)run;
  return 0;
}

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

// ---- lines through a column map ------------------------------------------------

namespace {

#if defined(__x86_64__)
// A run of eight mapped pixels whose sources lie within 16 of the first
// (a zoom reading its copy at under two source pixels a pixel): the
// offsets from the first, or false for a run spread wider (or not rising),
// which is gathered instead.
__attribute__((target("avx2,fma"))) inline bool NearRun(const LONG *map, __m256i *offsets) {
  const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(map));
  *offsets = _mm256_sub_epi32(at, _mm256_set1_epi32(map[0]));
  return _mm256_testz_si256(*offsets, _mm256_set1_epi32(~15)) != 0;
}

// The eight bytes of a near run as words: the sixteen bytes from the first
// in both halves, each word's low byte picked by its offset, the rest zero.
__attribute__((target("avx2,fma"))) inline __m256i NearBytes(const UBYTE *from, __m256i offsets) {
  const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)));
  return _mm256_shuffle_epi8(bytes, _mm256_or_si256(offsets, _mm256_set1_epi32(int(0x80808000u))));
}

// The eight floats of a near run: each of the two blocks of eight from the
// first permuted by the offset's low three bits, the second block's taken
// where bit 3 is set (moved to the sign bit for the blend).
__attribute__((target("avx2,fma"))) inline __m256 NearFloats(const float *from, __m256i offsets) {
  const __m256 high = _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28));
  return _mm256_blendv_ps(_mm256_permutevar8x32_ps(_mm256_loadu_ps(from), offsets),
                          _mm256_permutevar8x32_ps(_mm256_loadu_ps(from + 8), offsets), high);
}

// Eight mapped pixels a step: a near run picked from the rows by shuffles,
// a wider one gathered by the map; packed as in FloatRunAvx2.
template <class Out>
__attribute__((target("avx2,fma"))) ULONG MapRunAvx2(const UBYTE *red, const UBYTE *green,
                                                 const UBYTE *blue, Out *out, const LONG *map,
                                                 ULONG n) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  ULONG i = 0;
  for (; i + 8 + kWideSlack<Out> <= n; i += 8) {
    __m256i offsets, r, g, b;
    if (NearRun(map + i, &offsets)) {
      const size_t first = size_t(map[i]);
      r = NearBytes(red + first, offsets), g = NearBytes(green + first, offsets), b = NearBytes(blue + first, offsets);
    } else {
      const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(map + i));
      r = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int *>(red), at, 1), low);
      g = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int *>(green), at, 1), low);
      b = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int *>(blue), at, 1), low);
    }
    const __m256i bgr =
        _mm256_or_si256(b, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(r, 16)));
    if constexpr (sizeof(Out) == 1)
      StorePacked(bgr, PixelAt(out, i));
    else
      _mm256_storeu_si256(reinterpret_cast<__m256i *>(PixelAt(out, i)), bgr);
  }
  return i;
}

// Eight mapped float pixels a step: picked or gathered, then as
// FloatRunAvx2.
template <class Out>
__attribute__((target("avx2,fma"))) ULONG MapRunAvx2(const float *red, const float *green,
                                                 const float *blue, Out *out, const LONG *map,
                                                 ULONG n, float scale) {
  const FloatBlocksAvx2 blocks(scale);
  ULONG i = 0;
  for (; i + 8 + kWideSlack<Out> <= n; i += 8) {
    __m256i offsets;
    if (NearRun(map + i, &offsets)) {
      const size_t first = size_t(map[i]);
      blocks.Put(NearFloats(red + first, offsets), NearFloats(green + first, offsets),
                 NearFloats(blue + first, offsets), PixelAt(out, i));
    } else {
      const __m256i at = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(map + i));
      blocks.Put(_mm256_i32gather_ps(red, at, 4), _mm256_i32gather_ps(green, at, 4),
                 _mm256_i32gather_ps(blue, at, 4), PixelAt(out, i));
    }
  }
  return i;
}
#endif

#if defined(__x86_64__)
// Sixteen mapped float pixels a step as words, through the curve: two near
// runs of eight picked from the sixteen floats from each one's first (one
// two-register permute a plane), a wider run gathered.
__attribute__((target("avx512f,fma"))) ULONG MapWordsAvx512(const float *red, const float *green, const float *blue,
                                                        ULONG *out, const LONG *map, ULONG n, float scale) {
  const CurveBlocksAvx512 blocks(scale, g_curve);
  const float *planes[3] = {red, green, blue};
  ULONG i = 0;
  for (; i + 16 <= n; i += 16) {
    __m256i low, high;
    __m512 v[3];
    if (NearRun(map + i, &low) && NearRun(map + i + 8, &high)) {
      const __m512i at = _mm512_inserti64x4(_mm512_castsi256_si512(low), _mm256_add_epi32(high, _mm256_set1_epi32(16)), 1);
      const size_t first = size_t(map[i]), second = size_t(map[i + 8]);
      for (int c = 0; c < 3; ++c)
        v[c] = _mm512_permutex2var_ps(_mm512_loadu_ps(planes[c] + first), at, _mm512_loadu_ps(planes[c] + second));
    } else {
      const __m512i at = _mm512_loadu_si512(map + i);
      for (int c = 0; c < 3; ++c) v[c] = _mm512_i32gather_ps(at, planes[c], 4);
    }
    blocks.Put(v[0], v[1], v[2], out + i);
  }
  return i;
}
#endif

#if defined(__x86_64__)
// The byte permute of AVX-512 (VBMI), asked of the processor once.
bool HasVbmi() {
  static const bool has = Qv_CpuHasAvx512() && (__builtin_cpu_init(), __builtin_cpu_supports("avx512vbmi"));
  return has;
}

// A run of sixteen mapped 8-bit pixels whose sources lie within 32 of its
// first (a zoom reading its copy at under two source pixels a pixel) reads
// 32 bytes of each plane from its first, red and green in one register,
// blue in another, and one two-register byte permute puts each byte into
// its word: word k's picks are blue from byte 64 + o of the pair, green
// 32 + o and red o, where o is its source's offset from the first; the top
// byte is left zero. A plane's row has a spare tail of at least 64 bytes,
// so the loads stay inside it.
constexpr LONG kPairReach = 32;

__attribute__((target("avx512f"))) inline __m512i PairPicks(__m512i offsets) {
  return _mm512_add_epi32(_mm512_mullo_epi32(offsets, _mm512_set1_epi32(0x00010101)),
                          _mm512_set1_epi32(0x00002040));
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i PairWords(const UBYTE *red, const UBYTE *green,
                                                                              const UBYTE *blue, size_t first,
                                                                              __m512i picks) {
  constexpr __mmask64 kColours = 0x7777777777777777ull;  // every byte of a word but the top one
  const __m512i red_green = _mm512_inserti64x4(
      _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(red + first))),
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(green + first)), 1);
  const __m512i blue_bytes =
      _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(blue + first)));
  return _mm512_maskz_permutex2var_epi8(kColours, red_green, picks, blue_bytes);
}

// The lanes of a run of `count` pixels (1 ... 16).
inline __mmask16 RunLanes(ULONG count) { return __mmask16(count >= 16 ? 0xFFFFu : (1u << count) - 1); }

// The offsets of a run of `count` pixels from its first (0 in the lanes
// past it; nothing is read there), and whether they all lie within
// `reach` (a power of two) of it.
__attribute__((target("avx512f"))) inline bool RunWithin(const LONG *map, ULONG count, LONG reach, __m512i *offsets) {
  const __mmask16 lanes = RunLanes(count);
  *offsets = _mm512_maskz_sub_epi32(lanes, _mm512_maskz_loadu_epi32(lanes, map), _mm512_set1_epi32(map[0]));
  return _mm512_test_epi32_mask(*offsets, _mm512_set1_epi32(~(reach - 1))) == 0;
}

// Sixteen mapped 8-bit pixels as words, where the processor has VBMI: a
// run within 32 of its first as above; one within 64 bytes (under four
// source pixels a pixel) takes each plane's bytes from one 64-byte load by
// a byte permute of its own; a run spread wider is gathered.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i MappedByteWords(const UBYTE *red,
                                                                                    const UBYTE *green,
                                                                                    const UBYTE *blue,
                                                                                    const LONG *map) {
  __m512i offsets;
  if (RunWithin(map, 16, kPairReach, &offsets)) return PairWords(red, green, blue, size_t(map[0]), PairPicks(offsets));
  if (RunWithin(map, 16, 64, &offsets)) {
    constexpr __mmask64 kBlue = 0x1111111111111111ull, kGreen = kBlue << 1, kRed = kBlue << 2;
    const size_t first = size_t(map[0]);
    const __m512i picks = _mm512_mullo_epi32(offsets, _mm512_set1_epi32(0x01010101));  // in every byte of its word
    const __m512i b = _mm512_maskz_permutexvar_epi8(kBlue, picks, _mm512_loadu_si512(blue + first));
    const __m512i g = _mm512_maskz_permutexvar_epi8(kGreen, picks, _mm512_loadu_si512(green + first));
    const __m512i r = _mm512_maskz_permutexvar_epi8(kRed, picks, _mm512_loadu_si512(red + first));
    return _mm512_ternarylogic_epi32(b, g, r, 0xFE);  // b | g | r
  }
  const __m512i at = _mm512_loadu_si512(map);
  const __m512i low = _mm512_set1_epi32(0xFF);
  const __m512i b = _mm512_and_si512(_mm512_i32gather_epi32(at, blue, 1), low);
  const __m512i g = _mm512_and_si512(_mm512_i32gather_epi32(at, green, 1), low);
  const __m512i r = _mm512_and_si512(_mm512_i32gather_epi32(at, red, 1), low);
  return _mm512_ternarylogic_epi32(b, _mm512_slli_epi32(g, 8), _mm512_slli_epi32(r, 16), 0xFE);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) ULONG MapWordsVbmi(const UBYTE *red, const UBYTE *green,
                                                                       const UBYTE *blue, ULONG *out,
                                                                       const LONG *map, ULONG n) {
  ULONG i = 0;
  for (; i + 16 <= n; i += 16) _mm512_storeu_si512(out + i, MappedByteWords(red, green, blue, map + i));
  return i;
}

// The prepared form of a map's runs of sixteen and of the shorter run at
// its end (Qv__PreparedMap): the picks of each run within 32 of its first,
// worked out once.
__attribute__((target("avx512f"))) void PrepareRuns(const LONG *map, ULONG n, Qv__PreparedMap *prepared) {
  const ULONG runs = (n + 15) / 16;
  prepared->firsts.resize(runs);
  prepared->picks.resize(size_t(16) * runs);
  for (ULONG k = 0; k < runs; ++k) {
    const LONG *run = map + size_t(16) * k;
    __m512i offsets;
    prepared->firsts[k] = RunWithin(run, n - 16 * k, kPairReach, &offsets) ? run[0] : -1;
    _mm512_storeu_si512(&prepared->picks[size_t(16) * k], PairPicks(offsets));
  }
  prepared->length = n;
}

// The words of a prepared map's runs up to the first short run that is not
// within 32 of its first (left to MapRun); the pixels done.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) ULONG MapWordsPrepared(const UBYTE *red, const UBYTE *green,
                                                                           const UBYTE *blue, ULONG *out,
                                                                           const LONG *map,
                                                                           const Qv__PreparedMap &prepared) {
  const ULONG n = prepared.length;
  ULONG done = 0;
  for (ULONG k = 0; done < n; ++k) {
    const LONG first = prepared.firsts[k];
    const ULONG count = std::min<ULONG>(16, n - done);
    if (first < 0 && count < 16) break;
    const __m512i words = first < 0 ? MappedByteWords(red, green, blue, map + done)
                                    : PairWords(red, green, blue, size_t(first),
                                                _mm512_loadu_si512(&prepared.picks[done]));
    if (count == 16) _mm512_storeu_si512(out + done, words);
    else _mm512_mask_storeu_epi32(out + done, RunLanes(count), words);
    done += count;
  }
  return done;
}
#endif

template <class Out>
void MapRun(const UBYTE *red, const UBYTE *green, const UBYTE *blue, Out *out, const LONG *map,
            ULONG n) {
  ULONG i = 0;
#if defined(__x86_64__)
  if constexpr (sizeof(Out) == 4) {
    if (Qv__DisplayWidePaths() && HasVbmi()) i = MapWordsVbmi(red, green, blue, out, map, n), out += i;
  }
#endif
  i += Avx2First(out, [&] { return MapRunAvx2(red, green, blue, out, map + i, n - i); });
  for (; i < n; ++i, out = PixelAt(out, 1)) PutBytes(out, red[map[i]], green[map[i]], blue[map[i]]);
}

template <class Out>
void MapRun(const float *red, const float *green, const float *blue, Out *out, const LONG *map,
            ULONG n, float scale) {
  ULONG i = 0;
#if defined(__x86_64__)
  if constexpr (sizeof(Out) == 4) {
    if (CurveWide512()) i = MapWordsAvx512(red, green, blue, out, map, n, scale), out += i;
  }
#endif
  i += Avx2First(out, [&] { return MapRunAvx2(red, green, blue, out, map + i, n - i, scale); });
#if defined(__x86_64__)
  if (i < n && CurveStands()) {
    // Fewer than a step or two: picked, then through the curve.
    for (; i < n; i += 16, out = PixelAt(out, 16)) {
      float r[16], g[16], b[16];
      const ULONG count = std::min<ULONG>(n - i, 16);
      for (ULONG k = 0; k < count; ++k) r[k] = red[map[i + k]], g[k] = green[map[i + k]], b[k] = blue[map[i + k]];
      CurveRest(r, g, b, out, count, scale);
    }
    return;
  }
#endif
  const Qv_DisplayLUT &t = Qv_DisplayTables;
  for (; i < n; ++i, out = PixelAt(out, 1))
    PutPixel(out, TableIndex(red[map[i]], scale), TableIndex(green[map[i]], scale),
             TableIndex(blue[map[i]], scale), t);
}

}  // namespace

template <class Out>
void Qv__MapRGBLine(const UBYTE *red, const UBYTE *green, const UBYTE *blue, Out *out,
                    const LONG *map, ULONG n) {
  MapRun(red, green, blue, out, map, n);
}


void Qv__PrepareMap(const LONG *map, ULONG n, Qv__PreparedMap *prepared) {
  prepared->firsts.clear();
  prepared->picks.clear();
  prepared->length = 0;
#if defined(__x86_64__)
  if (Qv__DisplayWidePaths() && HasVbmi()) PrepareRuns(map, n, prepared);
#else
  (void)map, (void)n;
#endif
}

void Qv__MapRGBWordsPrepared(const UBYTE *red, const UBYTE *green, const UBYTE *blue, ULONG *out,
                             const LONG *map, const Qv__PreparedMap &prepared, ULONG n) {
  ULONG i = 0;
#if defined(__x86_64__)
  if (!prepared.firsts.empty() && prepared.length == n && Qv__DisplayWidePaths())
    i = MapWordsPrepared(red, green, blue, out, map, prepared);
#endif
  if (i < n) MapRun(red, green, blue, out + i, map + i, n - i);
}

template <class Out>
void Qv__RGBLine32f(const float *red, const float *green, const float *blue, Out *out, ULONG n,
                    float scale) {
  FloatRun(red, green, blue, out, n, scale);
}

template <class Out>
void Qv__MapRGBLine32f(const float *red, const float *green, const float *blue, Out *out,
                       const LONG *map, ULONG n, float scale) {
  MapRun(red, green, blue, out, map, n, scale);
}

// Both output forms of each.
#define QV_LINE_FORMS(Out)                                                                        \
  template void Qv__MapRGBLine<Out>(const UBYTE *, const UBYTE *, const UBYTE *, Out *,           \
                                    const LONG *, ULONG);                                         \
  template void Qv__RGBLine32f<Out>(const float *, const float *, const float *, Out *, ULONG,    \
                                    float);                                                       \
  template void Qv__MapRGBLine32f<Out>(const float *, const float *, const float *, Out *,        \
                                       const LONG *, ULONG, float);
QV_LINE_FORMS(UBYTE)
QV_LINE_FORMS(ULONG)
#undef QV_LINE_FORMS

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

BOOL Qv__CheckDisplayCurve() {
  DisplayCurve &curve = g_curve;
  const Qv_DisplayLUT &t = Qv_DisplayTables;
  const UBYTE *tables[3] = {t.red, t.green, t.blue};
  bool same = curve.fitted;
  for (int c = 0; c < 3 && same; ++c) same = std::memcmp(curve.tables[c], tables[c], QV_DISPLAY_LUT_ENTRIES) == 0;
  if (same) return curve.usable;
  for (int c = 0; c < 3; ++c) std::memcpy(curve.tables[c], tables[c], QV_DISPLAY_LUT_ENTRIES);
  curve.fitted = true;
  FitCurve(curve, t.inv_gamma);
  return curve.usable;
}
