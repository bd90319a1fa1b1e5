// Storing and fetching rectangles of pixels (QVIO_SetBufferData and
// QVIO_GetBufferData): every combination of buffer type and pixel format the
// library supports, clipped to the buffer.
//
// The caller's rows are always bytes_per_row bytes apart, for byte and float
// formats alike.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/exec/cpu.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Where the channels of one pixel lie in the caller's memory.
struct Layout {
  // A zeroed Layout has size 0, which StoreFloatRGB takes to mean that the format has no
  // interleaved layout.
  int size;        // elements a pixel (bytes or floats)
  int r, g, b;     // element of each channel
};

// Returns false and leaves *out alone for a format without whole-byte interleaved channels.
// Knowing a format here doesn't mean it is accepted: the store and fetch functions each narrow the
// list further.
bool ByteLayout(ULONG format, Layout *out) {
  switch (format) {
    case QVIO_PIX_RGB24: *out = {3, 0, 1, 2}; return true;
    case QVIO_PIX_BGR24: *out = {3, 2, 1, 0}; return true;
    case QVIO_PIX_RGBX32:
    case QVIO_PIX_RGBT32:
    // The fourth byte has no place in Layout; when fetching, PutMask writes it at px[3] for RGBT32
    // and RGBA32.
    case QVIO_PIX_RGBA32: *out = {4, 0, 1, 2}; return true;
    case QVIO_PIX_BGRX32: *out = {4, 2, 1, 0}; return true;
    case QVIO_PIX_XBGR32: *out = {4, 3, 2, 1}; return true;
    default: return false;
  }
}

bool FloatLayout(ULONG format, Layout *out) {
  switch (format) {
    case QVIO_PIX_RGBFLOAT: *out = {3, 0, 1, 2}; return true;
    case QVIO_PIX_BGRFLOAT: *out = {3, 2, 1, 0}; return true;
    // The fourth float is not described either: storing ignores it and FetchFloatRGB writes 1.0
    // there.
    case QVIO_PIX_FLOAT4: *out = {4, 0, 1, 2}; return true;
    default: return false;
  }
}

// The rectangle after clipping to the buffer: `count` pixels a row from
// caller column `first` go to buffer column x; rows likewise.
struct Span {
  // The defaults describe an empty span, over which the row and pixel loops do nothing.
  LONG first = 0, x = 0, count = 0;
};

// Clips one axis to 0..limit. For example at = -3, length = 10, limit = 5 gives begin 0 and end
// min(7, 5) = 5, so first = 3, x = 0 and count = 5: the caller's columns 3-7 meet buffer columns
// 0-4.
Span ClipAxis(LONG at, LONG length, ULONG limit) {
  Span s;
  // Worked out in 64 bits so that at + length can't overflow a LONG when both are large.
  int64_t begin = std::max<int64_t>(at, 0), end = std::min<int64_t>(int64_t(at) + length, limit);
  // An empty or wholly outside rectangle is not an error: the store and fetch functions still
  // check the format, then return success having moved nothing.
  if (length <= 0 || end <= begin) return s;
  s.first = LONG(begin - at);
  s.x = LONG(begin);
  s.count = LONG(end - begin);
  return s;
}

// The stride is in bytes for float planes too, so the step is made on a UBYTE pointer before
// casting back. y comes from a clipped span and is not negative.
template <class T>
T *Row(T *row0, ULONG bytes_per_row, LONG y) {
  return reinterpret_cast<T *>(reinterpret_cast<UBYTE *>(row0) + uint64_t(bytes_per_row) * y);
}

// Runs fn(callerRow, y) for every clipped row; callerRow points at the
// caller's row (not yet advanced to the first column).
template <class Fn>
void ForRows(const Span &rows, const void *data, ULONG bytes_per_row, Fn fn) {
  // Caller rows that lie above the buffer are skipped through rows.first, while fn is told the
  // buffer row.
  for (LONG r = 0; r < rows.count; ++r)
    fn(static_cast<const UBYTE *>(data) + uint64_t(bytes_per_row) * (rows.first + r), rows.x + r);
}

// Shared by Table16, which decodes 16-bit values, and FetchExponent, which encodes them, so that
// by default one undoes the other. Falls back to 2.2 without a library base or a positive setting.
float SixteenBitGamma() {
  return Qv_ImageBase && Qv_ImageBase->Gamma16 > 0 ? Qv_ImageBase->Gamma16 : 2.2f;
}

}  // namespace

// Builds the table on first use and keeps it in the header, so a later change of Gamma16 doesn't
// alter a table that already exists. Returns null without a header or when memory runs out.
const float *qvio::Table16(QVIO_Header *header) {
  if (!header) return nullptr;
  if (!header->table16) {
    auto *table = static_cast<float *>(std::malloc(65536 * sizeof(float)));
    if (!table) return nullptr;
    const double gamma = SixteenBitGamma();
    // Maps 0 to 0.0 and 65535 to 1.0 along a power curve; with gamma 2.2, 32768 becomes about
    // 0.218.
    for (ULONG i = 0; i < 65536; ++i) table[i] = float(std::pow(i / 65535.0, gamma));
    header->table16 = table;
  }
  return header->table16;
}

namespace {

// ---- storing -----------------------------------------------------------------

// Interleaved R, G, B bytes into three planes that overlap nothing. Eight
// pixels are gathered into one word a plane, so each plane takes one store
// per eight pixels instead of eight.
void SplitRGBWords(const UBYTE *__restrict px, UBYTE *__restrict r, UBYTE *__restrict g, UBYTE *__restrict b,
                   LONG n) {
  LONG i = 0;
  // Steps while eight whole pixels remain: for n = 19, two steps do pixels 0-15 and the loop at
  // the end does 16-18.
  for (; i + 8 <= n; i += 8, px += 24) {
    uint64_t wr = 0, wg = 0, wb = 0;
    for (int k = 0; k < 8; ++k) {  // the host is little-endian: pixel k is byte k
      // The byte is widened before shifting because the shift reaches 56, more than an int can
      // take.
      wr |= uint64_t(px[3 * k]) << (8 * k);
      wg |= uint64_t(px[3 * k + 1]) << (8 * k);
      wb |= uint64_t(px[3 * k + 2]) << (8 * k);
    }
    std::memcpy(r + i, &wr, 8);
    std::memcpy(g + i, &wg, 8);
    std::memcpy(b + i, &wb, 8);
  }
  for (; i < n; ++i, px += 3) r[i] = px[0], g[i] = px[1], b[i] = px[2];
}

#if defined(__x86_64__)
// The bytes of three registers that three shuffles pick, put together.
__attribute__((target("avx2"))) inline __m128i Pick3(__m128i a, __m128i m, __m128i z, __m128i sa, __m128i sm,
                                                     __m128i sz) {
  // A shuffle index of -1 yields a zero byte, so OR joins the three parts without mixing them.
  // This needs each output byte to be picked by exactly one of the three masks.
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, sa), _mm_shuffle_epi8(m, sm)), _mm_shuffle_epi8(z, sz));
}

// Sixteen pixels a step: 48 bytes in three loads, each plane's sixteen
// bytes gathered by three byte shuffles. Returns the pixels done.
__attribute__((target("avx2"))) LONG SplitRGBShuffle(const UBYTE *__restrict px, UBYTE *__restrict r,
                                                     UBYTE *__restrict g, UBYTE *__restrict b, LONG n) {
  // Red of pixel k is at byte 3k of the 48. Pixels 0-5 lie in the first load; pixel 6 is at 18,
  // byte 2 of the second; pixel 11 is at 33, byte 1 of the third.
  const __m128i r0 = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i r1 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
  const __m128i r2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
  // Green is at 3k + 1, so pixel 5 already falls at 16, byte 0 of the second load: five, six and
  // five pixels come from the three loads.
  const __m128i g0 = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i g1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
  const __m128i g2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
  // Blue is at 3k + 2: pixel 5 is at 17, byte 1 of the second load, and pixel 10 at 32, byte 0 of
  // the third.
  const __m128i b0 = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m128i b1 = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
  const __m128i b2 = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
  LONG i = 0;
  // The three loads read exactly the 48 bytes of these sixteen pixels, so nothing past pixel n is
  // touched.
  for (; i + 16 <= n; i += 16, px += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(px));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(px + 16));
    const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i *>(px + 32));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(r + i), Pick3(a, m, z, r0, r1, r2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(g + i), Pick3(a, m, z, g0, g1, g2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(b + i), Pick3(a, m, z, b0, b1, b2));
  }
  return i;
}
#endif

void SplitRGB(const UBYTE *__restrict px, UBYTE *__restrict r, UBYTE *__restrict g, UBYTE *__restrict b, LONG n) {
  LONG i = 0;
#if defined(__x86_64__)
  // The shuffle version is compiled for AVX2 whatever the rest of the build targets, so it may run
  // only after this check.
  if (Qv_CpuHasAvx2()) i = SplitRGBShuffle(px, r, g, b, n);
#endif
  // Finishes what the shuffles left, or does the whole row when i is still 0. For n = 35 the
  // shuffles do 32 pixels and this call does 3.
  SplitRGBWords(px + 3 * i, r + i, g + i, b + i, n - i);
}

// Interleaved float R, G, B into three planes: four pixels (three loads)
// a step, regrouped by shuffles.
void SplitRGBFloat(const float *__restrict px, float *__restrict r, float *__restrict g, float *__restrict b,
                   LONG n) {
  LONG i = 0;
#if defined(__x86_64__)
  // The loads and stores need no 16-byte alignment; px must still be aligned for a float, which
  // StoreFloatRGB checks before calling.
  for (; i + 4 <= n; i += 4, px += 12) {
    const __m128 a = _mm_loadu_ps(px);      // r0 g0 b0 r1
    const __m128 m = _mm_loadu_ps(px + 4);  // g1 b1 r2 g2
    const __m128 z = _mm_loadu_ps(px + 8);  // b2 r3 g3 b3
    // _mm_shuffle_ps(x, y, _MM_SHUFFLE(d, c, b, a)) is x[a] x[b] y[c] y[d].
    const __m128 ra = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 3, 0));  // r0 r1 . .
    const __m128 rb = _mm_shuffle_ps(m, z, _MM_SHUFFLE(1, 1, 2, 2));  // r2 . r3 .
    const __m128 ga = _mm_shuffle_ps(a, m, _MM_SHUFFLE(0, 0, 1, 1));  // g0 . g1 .
    const __m128 gb = _mm_shuffle_ps(m, z, _MM_SHUFFLE(2, 2, 3, 3));  // g2 . g3 .
    const __m128 ba = _mm_shuffle_ps(a, m, _MM_SHUFFLE(1, 1, 2, 2));  // b0 . b1 .
    const __m128 bb = _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 3, 0, 0));  // b2 . b3 .
    // ra holds its two reds in lanes 0 and 1, while the other pairs sit in lanes 0 and 2, hence
    // the different selector for red.
    _mm_storeu_ps(r + i, _mm_shuffle_ps(ra, rb, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(g + i, _mm_shuffle_ps(ga, gb, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(b + i, _mm_shuffle_ps(ba, bb, _MM_SHUFFLE(2, 0, 2, 0)));
  }
#endif
  // Takes the last 0-3 pixels on x86-64 and the whole row elsewhere.
  for (; i < n; ++i, px += 3) r[i] = px[0], g[i] = px[1], b[i] = px[2];
}

// Three planes into interleaved R, G, B bytes: the split's reverse.
#if defined(__x86_64__)
__attribute__((target("avx2"))) LONG MergeRGBShuffle(const UBYTE *__restrict r, const UBYTE *__restrict g,
                                                     const UBYTE *__restrict b, UBYTE *__restrict px, LONG n) {
  // The masks work per 16 output bytes: each names the pixel whose channel lands at that byte. The
  // first 16 bytes hold pixels 0-4 and the red of pixel 5.
  const __m128i r0 = _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5);
  const __m128i g0 = _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1);
  const __m128i b0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
  // The second 16 bytes go on in mid-pixel, with the green and blue of pixel 5, and end with the
  // red and green of pixel 10.
  const __m128i r1 = _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1);
  const __m128i g1 = _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10);
  const __m128i b1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1);
  // The last 16 bytes start with the blue of pixel 10, followed by pixels 11-15 whole.
  const __m128i r2 = _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1);
  const __m128i g2 = _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1);
  const __m128i b2 = _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15);
  LONG i = 0;
  for (; i + 16 <= n; i += 16, px += 48) {
    const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r + i));
    const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i *>(g + i));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
    // Here Pick3 is given the three planes, not three successive loads; the rule of one mask for
    // each output byte is the same.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(px), Pick3(vr, vg, vb, r0, g0, b0));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(px + 16), Pick3(vr, vg, vb, r1, g1, b1));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(px + 32), Pick3(vr, vg, vb, r2, g2, b2));
  }
  return i;
}
#endif

void MergeRGB(const UBYTE *__restrict r, const UBYTE *__restrict g, const UBYTE *__restrict b, UBYTE *__restrict px,
              LONG n) {
  LONG i = 0;
#if defined(__x86_64__)
  if (Qv_CpuHasAvx2()) i = MergeRGBShuffle(r, g, b, px, n);
#endif
  // The shuffle version moved only its own copy of px, so px is advanced here past the i pixels
  // already written.
  for (px += 3 * i; i < n; ++i, px += 3) px[0] = r[i], px[1] = g[i], px[2] = b[i];
}

// Three float planes into interleaved float R, G, B: four pixels a step
// (_mm_shuffle_ps(x, y, _MM_SHUFFLE(d, c, b, a)) is x[a] x[b] y[c] y[d]).
void MergeRGBFloat(const float *__restrict r, const float *__restrict g, const float *__restrict b,
                   float *__restrict px, LONG n) {
  LONG i = 0;
#if defined(__x86_64__)
  for (; i + 4 <= n; i += 4, px += 12) {
    const __m128 vr = _mm_loadu_ps(r + i), vg = _mm_loadu_ps(g + i), vb = _mm_loadu_ps(b + i);
    const __m128 rg01 = _mm_shuffle_ps(vr, vg, _MM_SHUFFLE(1, 0, 1, 0));  // r0 r1 g0 g1
    const __m128 rg23 = _mm_shuffle_ps(vr, vg, _MM_SHUFFLE(3, 2, 3, 2));  // r2 r3 g2 g3
    // A shuffle takes two lanes from each operand, so b0 and r1 are brought together in one
    // register first; the next step can then finish r0 g0 b0 r1.
    const __m128 b01 = _mm_shuffle_ps(vb, vr, _MM_SHUFFLE(1, 1, 1, 0));   // b0 b1 r1 r1
    const __m128 a = _mm_shuffle_ps(rg01, b01, _MM_SHUFFLE(3, 0, 2, 0));  // r0 g0 b0 r1
    const __m128 gb1 = _mm_shuffle_ps(rg01, b01, _MM_SHUFFLE(1, 1, 3, 3));  // g1 g1 b1 b1
    const __m128 m = _mm_shuffle_ps(gb1, rg23, _MM_SHUFFLE(2, 0, 2, 0));    // g1 b1 r2 g2
    const __m128 br = _mm_shuffle_ps(vb, vr, _MM_SHUFFLE(3, 3, 2, 2));      // b2 b2 r3 r3
    const __m128 gb = _mm_shuffle_ps(vg, vb, _MM_SHUFFLE(3, 3, 3, 3));      // g3 g3 b3 b3
    const __m128 z = _mm_shuffle_ps(br, gb, _MM_SHUFFLE(2, 0, 2, 0));       // b2 r3 g3 b3
    _mm_storeu_ps(px, a);
    _mm_storeu_ps(px + 4, m);
    _mm_storeu_ps(px + 8, z);
  }
#endif
  for (; i < n; ++i, px += 3) px[0] = r[i], px[1] = g[i], px[2] = b[i];
}

// Stores into the three byte planes. The format is settled before any row is touched, so an
// unsupported one returns 0 and leaves the buffer as it was.
ULONG StoreRGB8(QVIO_ImageBuffer *b, const Span &cols, const Span &rows, ULONG bpr, ULONG format,
                const void *data) {
  Layout l{};
  // RGBT32 and RGBA32 have a byte layout but are refused for storing; they can only be fetched.
  const bool layout = ByteLayout(format, &l) && format != QVIO_PIX_RGBT32 && format != QVIO_PIX_RGBA32;
  switch (format) {
    case QVIO_PIX_RGB565: case QVIO_PIX_GREY8: case QVIO_PIX_CLUT8: case QVIO_PIX_CLUT4:
    case QVIO_PIX_RED8: case QVIO_PIX_GREEN8: case QVIO_PIX_BLUE8: break;
    default:
      if (!layout) return 0;
  }
  ForRows(rows, data, bpr, [&](const UBYTE *src, LONG y) {
    // The plane pointers start at the first clipped column, but src does not: it is indexed by p,
    // which includes cols.first.
    UBYTE *r = Row(b->red, b->bytes_per_row, y) + cols.x;
    UBYTE *g = Row(b->green, b->bytes_per_row, y) + cols.x;
    UBYTE *bl = Row(b->blue, b->bytes_per_row, y) + cols.x;
    if (format == QVIO_PIX_RGB24) {  // what every decoder hands over: one loop the compiler vectorises
      SplitRGB(src + 3 * cols.first, r, g, bl, cols.count);
      return;
    }
    for (LONG i = 0; i < cols.count; ++i) {
      const LONG p = cols.first + i;
      switch (format) {
        case QVIO_PIX_RGB565: {
          // Copied out because the caller's row need not be aligned for a UWORD.
          UWORD w;
          std::memcpy(&w, src + 2 * p, 2);
          // Scales 5 and 6 bits to 0-255, rounding down: a red of 31 gives 255 and 16 gives 4080 /
          // 31 = 131; a green of 32 gives 8160 / 63 = 129.
          r[i] = UBYTE((w >> 11) * 255 / 31);
          g[i] = UBYTE(((w >> 5) & 63) * 255 / 63);
          bl[i] = UBYTE((w & 31) * 255 / 31);
          break;
        }
        case QVIO_PIX_GREY8: r[i] = g[i] = bl[i] = src[p]; break;
        case QVIO_PIX_CLUT8:
        case QVIO_PIX_CLUT4: {
          // Two CLUT4 pixels share a byte, the even one in the high half: 0x5A holds 5, then 10.
          // Parity is taken from the caller's column p, so clipping an odd number of columns still
          // picks the right half.
          const UBYTE index = format == QVIO_PIX_CLUT8 ? src[p] : (p & 1) ? src[p / 2] & 15 : src[p / 2] >> 4;
          // Colours come from the buffer's palette as it is now; later palette changes don't
          // affect pixels already stored.
          const ULONG c = b->palette[index];
          r[i] = UBYTE(c), g[i] = UBYTE(c >> 8), bl[i] = UBYTE(c >> 16);
          break;
        }
        // A one-channel format writes its own plane and leaves the other two, so a picture can be
        // built up in three calls.
        case QVIO_PIX_RED8: r[i] = src[p]; break;
        case QVIO_PIX_GREEN8: g[i] = src[p]; break;
        case QVIO_PIX_BLUE8: bl[i] = src[p]; break;
        default: {
          const UBYTE *px = src + l.size * p;
          r[i] = px[l.r], g[i] = px[l.g], bl[i] = px[l.b];
        }
      }
    }
  });
  return 1;
}

// Stores into the float planes. Float input is kept as it is, without clamping or gamma; RGB48 is
// turned into floats through Table16.
ULONG StoreFloatRGB(QVIO_ImageBuffer *b, const Span &cols, const Span &rows, ULONG bpr, ULONG format,
                    const void *data) {
  Layout l{};
  const float *table = nullptr;
  switch (format) {
    case QVIO_PIX_GREYFLOAT: case QVIO_PIX_REDFLOAT: case QVIO_PIX_GREENFLOAT: case QVIO_PIX_BLUEFLOAT: break;
    case QVIO_PIX_RGB48:
      // Without a table nothing could be stored: that is a failure, not a success.
      if (!(table = qvio::Table16(b->header))) return 0;
      break;
    default:
      if (!FloatLayout(format, &l)) return 0;
  }
  ForRows(rows, data, bpr, [&](const UBYTE *bytes, LONG y) {
    float *r = Row(b->fred, b->bytes_per_row, y) + cols.x;
    float *g = Row(b->fgreen, b->bytes_per_row, y) + cols.x;
    float *bl = Row(b->fblue, b->bytes_per_row, y) + cols.x;
    // Only a row aligned for float may be read through a float pointer. Other rows take the slower
    // loop below, which copies each pixel out and stores the same values.
    if (format == QVIO_PIX_RGBFLOAT && uintptr_t(bytes) % alignof(float) == 0) {  // the common float hand-over
      SplitRGBFloat(reinterpret_cast<const float *>(bytes) + 3 * cols.first, r, g, bl, cols.count);
      return;
    }
    for (LONG i = 0; i < cols.count; ++i) {
      const LONG p = cols.first + i;
      if (format == QVIO_PIX_RGB48) {
        UWORD w[3];
        std::memcpy(w, bytes + 6 * p, 6);
        r[i] = table[w[0]], g[i] = table[w[1]], bl[i] = table[w[2]];
        continue;
      }
      // Nonzero only for the interleaved formats that FloatLayout filled in; the one-channel
      // formats fall through to the single float below.
      if (l.size) {
        float px[4];
        // With three floats a pixel px[3] stays unset, which does no harm since no layout index
        // reaches it.
        std::memcpy(px, bytes + sizeof(float) * l.size * p, sizeof(float) * l.size);
        r[i] = px[l.r], g[i] = px[l.g], bl[i] = px[l.b];
        continue;
      }
      float v;
      std::memcpy(&v, bytes + sizeof(float) * p, sizeof v);
      if (format == QVIO_PIX_GREYFLOAT) r[i] = g[i] = bl[i] = v;
      else if (format == QVIO_PIX_REDFLOAT) r[i] = v;
      else if (format == QVIO_PIX_GREENFLOAT) g[i] = v;
      else bl[i] = v;
    }
  });
  return 1;
}

// Plain copies between one-plane buffers and their own format.
ULONG CopyRows(UBYTE *row0, ULONG buffer_bpr, const Span &cols, const Span &rows, ULONG bpr,
               ULONG element, const void *data, bool store) {
  for (LONG r = 0; r < rows.count; ++r) {
    // The cast drops const for both directions, but the caller's memory is written only when store
    // is false, and then data came from QVIO_GetBufferData as a writable pointer.
    UBYTE *caller = const_cast<UBYTE *>(static_cast<const UBYTE *>(data)) +
                    uint64_t(bpr) * (rows.first + r) + uint64_t(element) * cols.first;
    UBYTE *own = Row(row0, buffer_bpr, rows.x + r) + uint64_t(element) * cols.x;
    if (store) std::memcpy(own, caller, uint64_t(element) * cols.count);
    else std::memcpy(caller, own, uint64_t(element) * cols.count);
  }
  return 1;
}

// ---- fetching ----------------------------------------------------------------

// The mask value of image pixel (x, y) for formats 15 and 16: the green
// plane of the current layer's 24-bit alpha image, placed at the sum of the
// layer's and the alpha image's offsets; 0 outside it, 255 without one.
struct MaskSource {
  const Qv_Image *alpha = nullptr;
  LONG ox = 0, oy = 0;
  // A null source is accepted, and the fetch functions pass one when the format has no mask. If
  // any condition fails, alpha stays null and At answers 255 everywhere.
  explicit MaskSource(const Qv_Image *source) {
    const Qv_Image *layer = source ? source->current_layer : nullptr;
    if (!layer || !layer->alpha_image || layer->alpha_image->depth != 24 || !layer->alpha_image->data_g) return;
    alpha = layer->alpha_image;
    // With the layer at 10 and the alpha image at 5 within it, ox is 15, so image column 20 reads
    // alpha column 5.
    ox = layer->pos.x + layer->alpha_pos.x;
    oy = layer->pos.y + layer->alpha_pos.y;
  }
  // x and y are buffer coordinates, not columns and rows of the caller's rectangle.
  UBYTE At(LONG x, LONG y) const {
    if (!alpha) return 255;
    const LONG ax = x - ox, ay = y - oy;
    if (ax < 0 || ay < 0 || ax >= LONG(alpha->width) || ay >= LONG(alpha->height)) return 0;
    return alpha->data_g[ay][ax];
  }
};

bool WithMask(ULONG format) { return format == QVIO_PIX_RGBT32 || format == QVIO_PIX_RGBA32; }

// The fourth byte of formats 15 and 16: the mask value, or 255 minus it.
void PutMask(UBYTE *px, ULONG format, const MaskSource &mask, LONG x, LONG y) {
  const UBYTE m = mask.At(x, y);
  // Without an alpha image m is 255, so RGBA32 gets 255 and RGBT32 gets 0; a mask value of 200
  // gives 200 and 55.
  px[3] = format == QVIO_PIX_RGBA32 ? m : UBYTE(255 - m);
}

// Accepts fewer formats than StoreRGB8: BGRX32, XBGR32, RGB565 and the one-channel formats, for
// instance, are refused with 0.
ULONG FetchRGB8(QVIO_ImageBuffer *b, const Span &cols, const Span &rows, ULONG bpr, ULONG format, void *data) {
  Layout l{};
  // CLUT8 asked of an RGB buffer returns the green plane as it is; no palette is searched.
  const bool greenOnly = format == QVIO_PIX_CLUT8;
  if (!greenOnly && format != QVIO_PIX_RGB24 && format != QVIO_PIX_BGR24 && format != QVIO_PIX_RGBX32 &&
      format != QVIO_PIX_RGBT32 && format != QVIO_PIX_RGBA32)
    return 0;
  ByteLayout(greenOnly ? QVIO_PIX_RGB24 : format, &l);
  const bool withMask = WithMask(format);
  MaskSource mask(withMask ? b->source_image : nullptr);
  ForRows(rows, data, bpr, [&](const UBYTE *constRow, LONG y) {
    // ForRows hands out const rows for storing and fetching alike; here data was passed in as
    // writable memory.
    UBYTE *dst = const_cast<UBYTE *>(constRow);
    const UBYTE *r = Row(b->red, b->bytes_per_row, y) + cols.x;
    const UBYTE *g = Row(b->green, b->bytes_per_row, y) + cols.x;
    const UBYTE *bl = Row(b->blue, b->bytes_per_row, y) + cols.x;
    if (format == QVIO_PIX_RGB24) {  // what every encoder asks for
      MergeRGB(r, g, bl, dst + 3 * cols.first, cols.count);
      return;
    }
    for (LONG i = 0; i < cols.count; ++i) {
      const LONG p = cols.first + i;
      if (greenOnly) {
        dst[p] = g[i];
        continue;
      }
      UBYTE *px = dst + l.size * p;
      // For RGBX32 the fourth byte is not written and keeps what the caller had there.
      px[l.r] = r[i], px[l.g] = g[i], px[l.b] = bl[i];
      if (withMask) PutMask(px, format, mask, cols.x + i, y);
    }
  });
  return 1;
}

ULONG FetchGrey8(QVIO_ImageBuffer *b, const Span &cols, const Span &rows, ULONG bpr, ULONG format, void *data) {
  if (format == QVIO_PIX_GREY8) return CopyRows(b->grey, b->bytes_per_row, cols, rows, bpr, 1, data, false);
  Layout l{};
  if (format != QVIO_PIX_RGB24 && format != QVIO_PIX_BGR24 && !WithMask(format)) return 0;
  // Only the pixel size is used from the layout: all three channels get the same grey, so RGB and
  // BGR order come out alike.
  ByteLayout(format, &l);
  const bool withMask = WithMask(format);
  MaskSource mask(withMask ? b->source_image : nullptr);
  ForRows(rows, data, bpr, [&](const UBYTE *constRow, LONG y) {
    // Already moved to the first clipped column, so the loop indexes by i and not by cols.first +
    // i.
    UBYTE *dst = const_cast<UBYTE *>(constRow) + l.size * cols.first;
    const UBYTE *grey = Row(b->grey, b->bytes_per_row, y) + cols.x;
    for (LONG i = 0; i < cols.count; ++i) {
      UBYTE *px = dst + l.size * i;
      px[0] = px[1] = px[2] = grey[i];
      if (withMask) PutMask(px, format, mask, cols.x + i, y);
    }
  });
  return 1;
}

// An image's own positive inv_gamma wins over the library setting. The exponent applies to byte
// and RGB48 output; float output is handed over unchanged.
float FetchExponent(const QVIO_ImageBuffer *b) {
  if (b->source_image && b->source_image->inv_gamma > 0) return b->source_image->inv_gamma;
  return 1.0f / SixteenBitGamma();
}

ULONG FetchFloatRGB(QVIO_ImageBuffer *b, const Span &cols, const Span &rows, ULONG bpr, ULONG format,
                    void *data) {
  Layout l{};
  const bool withMask = WithMask(format);
  const bool toBytes = format == QVIO_PIX_RGB24 || format == QVIO_PIX_BGR24 || withMask;
  MaskSource mask(withMask ? b->source_image : nullptr);
  // In the other branch the test itself fills l through FloatLayout. RGB48 skips that call and
  // needs no layout, and BGRFLOAT is refused although it can be stored.
  if (toBytes) ByteLayout(format, &l);
  else if (format != QVIO_PIX_RGB48 && !(FloatLayout(format, &l) && format != QVIO_PIX_BGRFLOAT)) return 0;
  const float e = FetchExponent(b);
  // Encodes one value into 0..top; zero, negative and NaN input give 0, and large values stop at
  // top, so the casts below stay in range. With an exponent of 1 / 2.2, 0.5 becomes 0.7297 * 255 =
  // 186.08, cut to 186.
  auto scaled = [e](float v, float top) {
    const float s = v > 0 ? std::pow(v, e) * top : 0.0f;
    return s >= top ? top : s;
  };
  ForRows(rows, data, bpr, [&](const UBYTE *constRow, LONG y) {
    UBYTE *dst = const_cast<UBYTE *>(constRow);
    const float *src[3] = {Row(b->fred, b->bytes_per_row, y) + cols.x, Row(b->fgreen, b->bytes_per_row, y) + cols.x,
                           Row(b->fblue, b->bytes_per_row, y) + cols.x};
    // As when storing, the float pointer is used only for an aligned row; other rows are written
    // pixel by pixel with memcpy.
    if (format == QVIO_PIX_RGBFLOAT && uintptr_t(dst) % alignof(float) == 0) {  // the common float hand-over
      MergeRGBFloat(src[0], src[1], src[2], reinterpret_cast<float *>(dst) + 3 * cols.first, cols.count);
      return;
    }
    for (LONG i = 0; i < cols.count; ++i) {
      const LONG p = cols.first + i;
      if (toBytes) {
        UBYTE *px = dst + l.size * p;
        px[l.r] = UBYTE(scaled(src[0][i], 255.0f));
        px[l.g] = UBYTE(scaled(src[1][i], 255.0f));
        px[l.b] = UBYTE(scaled(src[2][i], 255.0f));
        if (withMask) PutMask(px, format, mask, cols.x + i, y);
      } else if (format == QVIO_PIX_RGB48) {
        const UWORD w[3] = {UWORD(scaled(src[0][i], 65535.0f)), UWORD(scaled(src[1][i], 65535.0f)),
                            UWORD(scaled(src[2][i], 65535.0f))};
        std::memcpy(dst + 6 * p, w, 6);
      } else {
        // l.size decides how much is copied: FLOAT4 takes all four with 1.0 as the last, an
        // unaligned RGBFLOAT row just the first three.
        float px[4] = {src[0][i], src[1][i], src[2][i], 1.0f};
        std::memcpy(dst + sizeof(float) * l.size * p, px, sizeof(float) * l.size);
      }
    }
  });
  return 1;
}

// Checked by both entry points before any plane is used. Bitplane and four-plane buffers fall to
// the default, so their pixels can't be stored or fetched here.
bool HasPixels(const QVIO_ImageBuffer *b) {
  switch (b->type) {
    case QVIO_BUF_RGB8PLANAR: return b->red && b->green && b->blue;
    case QVIO_BUF_GREY8: return b->grey;
    case QVIO_BUF_CLUT8: return b->clut;
    case QVIO_BUF_RGBFLOAT: return b->fred && b->fgreen && b->fblue;
    case QVIO_BUF_FLOAT: return b->fsingle;
    default: return false;
  }
}

}  // namespace

extern "C" {

// Returns nonzero on success and 0 for missing pointers, a buffer without pixels or an unsupported
// format. x and y may be negative; data belongs to the rectangle's corner before clipping, not to
// the first visible pixel.
ULONG QVIO_SetBufferData(QVIO_ImageBuffer *b, LONG x, LONG y, LONG width, LONG height,
                         ULONG bytes_per_row, ULONG format, const void *data) {
  if (!b || !data || !HasPixels(b)) return 0;
  const Span cols = ClipAxis(x, width, b->width), rows = ClipAxis(y, height, b->height);
  switch (b->type) {
    case QVIO_BUF_RGB8PLANAR: return StoreRGB8(b, cols, rows, bytes_per_row, format, data);
    case QVIO_BUF_GREY8:
      // The format is tested first, so a mismatch returns 0 without copying anything.
      return format == QVIO_PIX_GREY8 && CopyRows(b->grey, b->bytes_per_row, cols, rows, bytes_per_row, 1, data, true);
    case QVIO_BUF_CLUT8:
      return format == QVIO_PIX_CLUT8 && CopyRows(b->clut, b->bytes_per_row, cols, rows, bytes_per_row, 1, data, true);
    case QVIO_BUF_RGBFLOAT: return StoreFloatRGB(b, cols, rows, bytes_per_row, format, data);
    case QVIO_BUF_FLOAT:
      // One float takes 4 bytes, and the rows are copied bit for bit.
      return format == QVIO_PIX_GREYFLOAT &&
             CopyRows(reinterpret_cast<UBYTE *>(b->fsingle), b->bytes_per_row, cols, rows, bytes_per_row, 4, data, true);
    default: return 0;
  }
}

// The reverse of QVIO_SetBufferData, with the same clipping: parts of the caller's memory that
// match no buffer pixel are left unwritten.
ULONG QVIO_GetBufferData(QVIO_ImageBuffer *b, LONG x, LONG y, LONG width, LONG height,
                         ULONG bytes_per_row, ULONG format, void *data) {
  if (!b || !data || !HasPixels(b)) return 0;
  const Span cols = ClipAxis(x, width, b->width), rows = ClipAxis(y, height, b->height);
  switch (b->type) {
    case QVIO_BUF_RGB8PLANAR: return FetchRGB8(b, cols, rows, bytes_per_row, format, data);
    case QVIO_BUF_GREY8: return FetchGrey8(b, cols, rows, bytes_per_row, format, data);
    case QVIO_BUF_RGBFLOAT: return FetchFloatRGB(b, cols, rows, bytes_per_row, format, data);
    case QVIO_BUF_FLOAT:
      return format == QVIO_PIX_GREYFLOAT &&
             CopyRows(reinterpret_cast<UBYTE *>(b->fsingle), b->bytes_per_row, cols, rows, bytes_per_row, 4, data, false);
    // CLUT8 buffers pass HasPixels but have no case here, so they can be stored to and not fetched
    // from.
    default: return 0;
  }
}

}  // extern "C"
