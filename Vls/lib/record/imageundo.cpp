// The two copies between a record's undo data and image data, and the brush
// line helpers through which the paint media accumulate coverage.
//
// The copies take no lock: their callers hold the image lock.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "Vls/lib/record/imageinternal.h"
#include "Vls/lib/record/pixellock.h"
#include "host/exec/workers.h"

using namespace qv_image;

namespace {

LONG Clamp(LONG v, LONG lo, LONG hi) { return std::min(std::max(v, lo), hi); }

// Rows copied by one piece of the pool's work: a few hundred kilobytes, so
// a photograph's copy spreads over every worker (and the first touch of a
// fresh destination with it).
constexpr size_t kBandBytes = 256 * 1024;

// Copies the rectangle between two plane sets of the record's depth. The
// rectangle is clamped to the image, and its size to what fits at the
// destination, so no row outside either plane is ever touched. Rows
// written into the image data (`into_data`), which views read, are written
// under the pixel lock, a band at a time.
void CopyRect(Qv_Image *image, const Planes &from, const Planes &to, bool into_data, LONG x1, LONG y1,
              LONG x2, LONG y2, LONG dx, LONG dy) {
  const ULONG depth = image->depth;
  if (!IsPlaneDepth(depth) || image->width == 0 || image->height == 0) return;
  if (!KeyPlane(from, depth) || !KeyPlane(to, depth)) return;
  const LONG w = LONG(image->width) - 1, h = LONG(image->height) - 1;
  x1 = Clamp(x1, 0, w), x2 = Clamp(x2, 0, w), dx = Clamp(dx, 0, w);
  y1 = Clamp(y1, 0, h), y2 = Clamp(y2, 0, h), dy = Clamp(dy, 0, h);
  if (x1 > x2 || y1 > y2) return;
  const LONG cols = std::min(x2 - x1, w - dx) + 1;
  const LONG rows = std::min(y2 - y1, h - dy) + 1;
  const size_t element = IsFloatDepth(depth) ? sizeof(float) : 1;
  const size_t bytes = size_t(cols) * element;
  const int first = IsColourDepth(depth) ? 0 : 3, last = IsColourDepth(depth) ? 2 : 3;
  const LONG bandRows = LONG(std::max<size_t>(1, kBandBytes / std::max<size_t>(bytes, 1)));
  const ULONG bands = ULONG((rows + bandRows - 1) / bandRows);
  auto band = [&](ULONG b, ULONG) {
    const LONG j0 = LONG(b) * bandRows, j1 = std::min(rows, j0 + bandRows);
    const Qv_PixelHold writing(into_data ? image : nullptr, Qv_PixelAccess::Write);
    for (int c = first; c <= last; ++c) {
      auto *const *src = static_cast<UBYTE *const *>(from.ch[c]);
      auto *const *dst = static_cast<UBYTE *const *>(to.ch[c]);
      if (!src || !dst) continue;
      for (LONG j = j0; j < j1; ++j)
        std::memcpy(dst[dy + j] + size_t(dx) * element, src[y1 + j] + size_t(x1) * element, bytes);
    }
  };
  if (bands > 1 && !(into_data && Qv_HoldsPixels(image))) {
    Qv_RunBandsWith(bands, band);
  } else {
    for (ULONG b = 0; b < bands; ++b) band(b, 0);
  }
}

}  // namespace

void Qv_CopyUndoToImageData(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, LONG dx,
                            LONG dy) {
  if (image) CopyRect(image, UndoPlanes(image), DataPlanes(image), true, x1, y1, x2, y2, dx, dy);
}

void Qv_CopyImageToUndoData(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, LONG dx,
                            LONG dy) {
  if (image) CopyRect(image, DataPlanes(image), UndoPlanes(image), false, x1, y1, x2, y2, dx, dy);
}

// The reference form, one pixel at a time; also the tail of the vector form.
static void AddMediaLinePlain(UBYTE *t, const UBYTE *m, ULONG strength, ULONG count) {
  for (ULONG i = 0; i < count; ++i) {
    const ULONG sum = t[i] + ((ULONG(m[i]) * strength) >> 8);
    t[i] = UBYTE(sum > 255 ? 255 : sum);
  }
}

void Qv__AddMediaLineToTransparency(UBYTE *t, const UBYTE *m, ULONG strength, ULONG count) {
  if (!t || !m) return;
  if (strength > 256) strength = 256;
  // Eight pixels per step in 16-bit lanes: m x strength fits (255 x 256),
  // the add saturates in 16 bits and the pack saturates to 255.
  const __m128i zero = _mm_setzero_si128();
  const __m128i s = _mm_set1_epi16(short(strength));
  ULONG i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i mv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(m + i)), zero);
    __m128i tv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(t + i)), zero);
    __m128i add = _mm_srli_epi16(_mm_mullo_epi16(mv, s), 8);
    __m128i sum = _mm_adds_epu16(tv, add);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(t + i), _mm_packus_epi16(sum, zero));
  }
  AddMediaLinePlain(t + i, m + i, strength, count - i);
}

void Qv__AddMediaLineToTransparencyintrin(UBYTE *t, const UBYTE *m, ULONG strength, ULONG count) {
  Qv__AddMediaLineToTransparency(t, m, strength, count);
}

void Qv__AddMediaLineToTransparency32f(float *t, const float *m, float strength, ULONG count) {
  if (!t || !m) return;
  const __m128 s = _mm_set1_ps(strength);
  ULONG i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128 a = _mm_add_ps(_mm_loadu_ps(t + i), _mm_mul_ps(_mm_loadu_ps(m + i), s));
    __m128 b = _mm_add_ps(_mm_loadu_ps(t + i + 4), _mm_mul_ps(_mm_loadu_ps(m + i + 4), s));
    _mm_storeu_ps(t + i, a);
    _mm_storeu_ps(t + i + 4, b);
  }
  for (; i < count; ++i) t[i] += m[i] * strength;
}
