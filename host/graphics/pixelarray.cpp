// Transfers of pixel buffers into a rast port, 1:1 and scaled.
#include <bit>
#include <cstring>
#include <vector>

#include "host/exec/cpu.h"
#include "host/graphics/rastport.h"
#include "host/graphics/rastport_internal.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

using namespace qv::draw;

// 32-bit source pixels are copied as words: blue, green, red, pad in memory
// is a 0x00RRGGBB word only on a little-endian machine.
static_assert(std::endian::native == std::endian::little);

namespace {

#if defined(__x86_64__)
// Four pixels a step: 12 packed bytes spread to four words by one byte
// shuffle. Each load reads 16 bytes, so it stops while two pixels are
// left. Returns the pixels done.
__attribute__((target("avx2"))) ULONG SpreadBGR24Avx2(const UBYTE *bgr, ULONG *out, ULONG count) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  ULONG i = 0;
  for (; i + 6 <= count; i += 4, bgr += 12)
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                     _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bgr)), spread));
  return i;
}
#endif

// Packed blue, green, red to 0x00RRGGBB words.
void SpreadBGR24(const UBYTE *bgr, ULONG *out, ULONG count) {
  ULONG i = 0;
#if defined(__x86_64__)
  if (Qv_CpuHasAvx2()) i = SpreadBGR24Avx2(bgr, out, count);
#endif
  for (const UBYTE *p = bgr + 3 * size_t(i); i < count; ++i, p += 3)
    out[i] = ULONG{p[0]} | ULONG{p[1]} << 8 | ULONG{p[2]} << 16;
}

// Reads one pixel of a source buffer as a frame-buffer pixel.
class SourceReader {
 public:
  SourceReader(const void *pixels, ULONG bytesPerRow, ULONG format, const ULONG *table)
      : base_(static_cast<const UBYTE *>(pixels)), bytesPerRow_(bytesPerRow), format_(format) {
    if (format == QvPIXFMT_LUT8) {
      for (int i = 0; i < 256; ++i) lut_[i] = Qv_ColorToPixel(table[i] & kPixelMask);
    }
  }

  bool Valid() const { return base_ && format_ <= QvPIXFMT_LUT8; }

  const UBYTE *Row(LONG y) const { return base_ + size_t(y) * bytesPerRow_; }

  // Converts `count` pixels from source column x of a row, one format test
  // a row rather than a pixel.
  void Convert(const UBYTE *row, LONG x, ULONG *out, LONG count) const {
    switch (format_) {
      case QvPIXFMT_BGR24:
        SpreadBGR24(row + 3 * size_t(x), out, ULONG(count));
        break;
      case QvPIXFMT_BGRX32:
      case QvPIXFMT_BGRA32: {
        // Blue, green, red, pad in memory is the frame buffer's own order;
        // only the fourth byte is dropped.
        std::memcpy(out, row + 4 * size_t(x), size_t(count) * 4);
        for (LONG i = 0; i < count; ++i) out[i] &= kPixelMask;
        break;
      }
      default:
        for (LONG i = 0; i < count; ++i) out[i] = lut_[row[x + i]];
        break;
    }
  }

  ULONG At(const UBYTE *row, LONG x) const {
    switch (format_) {
      case QvPIXFMT_BGR24: {
        const UBYTE *p = row + 3 * size_t(x);
        return ULONG{p[0]} | ULONG{p[1]} << 8 | ULONG{p[2]} << 16;
      }
      case QvPIXFMT_BGRX32:
      case QvPIXFMT_BGRA32: {
        const UBYTE *p = row + 4 * size_t(x);
        return ULONG{p[0]} | ULONG{p[1]} << 8 | ULONG{p[2]} << 16;  // the fourth byte is not read
      }
      default:
        return lut_[row[x]];
    }
  }

 private:
  const UBYTE *base_;
  ULONG bytesPerRow_;
  ULONG format_;
  ULONG lut_[256] = {};
};

const ULONG *TableOf(const RastPort *rp) { return rp->ColorTable ? rp->ColorTable : Qv_HostColorTable(); }

}  // namespace

// Every format steps rows by srcBytesPerRow, so a buffer whose rows are
// padded, or a sub-rectangle of a wider buffer, is read right.
void WritePixelArray(const void *pixels, WORD srcX, WORD srcY, UWORD srcBytesPerRow, RastPort *rp, WORD x, WORD y,
                     WORD width, WORD height, ULONG format) {
  if (!rp || width <= 0 || height <= 0 || srcX < 0 || srcY < 0) return;
  SourceReader source(pixels, srcBytesPerRow, format, TableOf(rp));
  if (!source.Valid()) return;
  Target t = TargetOf(rp);
  LONG x0 = x, y0 = y, x1 = LONG{x} + width, y1 = LONG{y} + height;
  if (!ClipBox(t, x0, y0, x1, y1)) return;
  for (LONG dy = y0; dy < y1; ++dy) {
    const UBYTE *in = source.Row(srcY + dy - y);
    ULONG *out = t.Row(dy);
    source.Convert(in, srcX + x0 - x, out + x0, x1 - x0);
    Qv_ColorMatchPixels(out + x0, static_cast<ULONG>(x1 - x0));
  }
  AddDamage(rp, x0, y0, x1, y1);
}

// Nearest neighbour: destination column i reads source column
// floor(i * srcWidth / width), and the same for rows, which keeps both
// edges and gives exact copies of every pixel when enlarging by a whole
// factor.
void ScalePixelArray(const void *pixels, WORD srcWidth, WORD srcHeight, UWORD srcBytesPerRow, RastPort *rp, WORD x,
                     WORD y, WORD width, WORD height, ULONG format) {
  if (!rp || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  if (width == srcWidth && height == srcHeight) {
    WritePixelArray(pixels, 0, 0, srcBytesPerRow, rp, x, y, width, height, format);
    return;
  }
  SourceReader source(pixels, srcBytesPerRow, format, TableOf(rp));
  if (!source.Valid()) return;
  Target t = TargetOf(rp);
  LONG x0 = x, y0 = y, x1 = LONG{x} + width, y1 = LONG{y} + height;
  if (!ClipBox(t, x0, y0, x1, y1)) return;
  // The source column of every destination column, worked out once.
  std::vector<LONG> columns(static_cast<size_t>(x1 - x0));
  for (LONG dx = x0; dx < x1; ++dx) columns[dx - x0] = static_cast<LONG>(int64_t(dx - x) * srcWidth / width);
  for (LONG dy = y0; dy < y1; ++dy) {
    const UBYTE *in = source.Row(static_cast<LONG>(int64_t(dy - y) * srcHeight / height));
    ULONG *out = t.Row(dy) + x0;
    for (size_t i = 0; i < columns.size(); ++i) out[i] = source.At(in, columns[i]);
    Qv_ColorMatchPixels(out, static_cast<ULONG>(x1 - x0));
  }
  AddDamage(rp, x0, y0, x1, y1);
}

void Qv_ImageRowToPixels(const UBYTE *bgr, ULONG *out, ULONG count) {
  SpreadBGR24(bgr, out, count);
  Qv_ColorMatchPixels(out, count);
}

BOOL Qv_LockDirectPixels(RastPort *rp, LONG x, LONG y, LONG width, LONG height, Qv_DirectPixels *direct) {
  if (!direct) return 0;
  *direct = Qv_DirectPixels{};
  if (!rp || width <= 0 || height <= 0) return 0;
  Target t = TargetOf(rp);
  LONG x0 = x, y0 = y, x1 = x + width, y1 = y + height;
  if (!t.base || !ClipBox(t, x0, y0, x1, y1)) return 0;  // t's destructor lets the lock go
  direct->base = t.base;
  direct->modulo = t.modulo;
  direct->x0 = x0, direct->y0 = y0, direct->x1 = x1, direct->y1 = y1;
  direct->rp = rp;
  // Kept locked beyond the target: Qv_UnlockDirectPixels releases it.
  direct->held = t.hold.owns_lock() ? static_cast<void *>(t.hold.release()) : nullptr;
  return 1;
}

void Qv_UnlockDirectPixels(Qv_DirectPixels *direct) {
  if (!direct || !direct->rp) return;
  AddDamage(direct->rp, direct->x0, direct->y0, direct->x1, direct->y1);
  if (direct->held) static_cast<std::recursive_mutex *>(direct->held)->unlock();
  *direct = Qv_DirectPixels{};
}
