// Line helpers of the whole-image operations. Plain loops the compiler turns
// into vector code; the 8-bit ones scale by 255 in integers.
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/vectorclones.h"


void SaturateAddByteArray(UBYTE *d, const UBYTE *s, LONG count) {
  // Every x86-64 processor has the 16-byte saturating add, so the block form
  // is always taken; it gives the same bytes as the plain rule.
  SaturateAddByteArrayMMX(d, s, count);
}

void SaturateAddByteArrayMMX(UBYTE *d, const UBYTE *s, LONG count) {
  LONG i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_adds_epu8(a, b));
  }
  for (; i < count; ++i) d[i] = UBYTE(std::min(255, d[i] + s[i]));
}

QV_VECTOR_CLONES
void SaturateSubByteArray(UBYTE *d, const UBYTE *s, LONG count) {
  for (LONG i = 0; i < count; ++i) d[i] = UBYTE(std::max(0, d[i] - s[i]));
}

QV_VECTOR_CLONES
void MultiplyByteArray(UBYTE *d, const UBYTE *s, LONG count) {
  for (LONG i = 0; i < count; ++i) {
    // x / 255 for 0 <= x <= 255 x 255, without a division.
    const uint32_t x = uint32_t(d[i]) * s[i] + 1;
    d[i] = UBYTE((x + (x >> 8)) >> 8);
  }
}

void MultiplyFloatArraySat(float *d, const float *s, LONG count) {
  for (LONG i = 0; i < count; ++i) {
    // A NaN multiplier compares false and so counts as 1.
    d[i] *= s[i] < 1.0f ? s[i] : 1.0f;
  }
}

QV_VECTOR_CLONES
void Qv__MergeByteArray(UBYTE *d, const UBYTE *s, LONG count, LONG opacity) {
  // Clamped so that a stray opacity cannot wrap in the 16-bit weight.
  const int32_t k = int32_t((std::clamp<LONG>(opacity, 0, 255) * 257) & 0xFFFF);
  for (LONG i = 0; i < count; ++i)
    d[i] = UBYTE(d[i] + (((int32_t(s[i]) - d[i]) * k + 257) >> 16));
}

QV_VECTOR_CLONES
void MergeDataViaAlphaAndTrans(UBYTE *d, const UBYTE *s, const UBYTE *alpha, UBYTE trans,
                               LONG count) {
  const int32_t T = int32_t((uint32_t(trans) * 257) & 0xFFFF);
  for (LONG i = 0; i < count; ++i) {
    const int32_t w = ((int32_t(alpha[i]) * T) >> 8) & 0xFFFF;
    d[i] = UBYTE(d[i] + ((w * (int32_t(s[i]) - d[i]) + 257) >> 16));
  }
}

void MergeDataViaAlphaAndTrans32f(float *d, const float *s, const float *alpha, float trans,
                                  LONG count) {
  for (LONG i = 0; i < count; ++i) d[i] = d[i] + alpha[i] * trans * (s[i] - d[i]);
}

void Qv_SetChannelData32f(float *d, LONG count, float value) {
  for (LONG i = 0; i < count; ++i) d[i] = value;
}

void Qv_SplitRGB(UBYTE *r, UBYTE *g, UBYTE *b, const UBYTE *rgb, LONG count) {
  for (LONG i = 0; i < count; ++i) {
    r[i] = rgb[3 * i];
    g[i] = rgb[3 * i + 1];
    b[i] = rgb[3 * i + 2];
  }
}
