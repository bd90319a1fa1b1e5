// Bitmaps: allocation with their pixel memory in the same block, 32-bit
// frame buffers, device-independent bitmap headers, the planar-to-chunky
// conversion and copying a bitmap into a rast port.
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/graphics/rastport.h"
#include "host/graphics/rastport_internal.h"

using namespace qv::draw;

namespace {

// The pixel memory starts at a 16-byte boundary after the record.
constexpr size_t kHeaderSize = (sizeof(BitMap) + 15) & ~size_t{15};

}  // namespace

// Depth 1 to 8: `depth` bit planes of BytesPerRow x rows bytes, one after
// the other. Depth 16 and more: one chunky plane whose rows hold the width
// rounded up to 32 pixels at `depth` bits each. Depths 9 to 15 have no
// layout (eight plane slots) and give NULL, as do sizes beyond 16 bits.
BitMap *AllocBitMap(ULONG width, ULONG height, ULONG depth, ULONG flags, BitMap *) {
  if (width > 0xFFFF || height > 0xFFFF || depth == 0 || (depth > 8 && depth < 16) || depth > 32) return nullptr;
  const ULONG bytesPerRow = 4 * ((width + 31) / 32);
  if (bytesPerRow > 0xFFFF) return nullptr;
  const size_t planeBytes = size_t{bytesPerRow} * height;
  const size_t pixelBytes = planeBytes * depth;  // also the chunky plane: BytesPerRow x depth per row
  void *block = std::malloc(kHeaderSize + pixelBytes);
  if (!block) return nullptr;
  auto *bm = static_cast<BitMap *>(block);
  std::memset(bm, 0, sizeof(*bm));
  bm->BytesPerRow = static_cast<UWORD>(bytesPerRow);
  bm->Rows = static_cast<UWORD>(height);
  bm->Flags = static_cast<UBYTE>(flags);
  bm->Depth = static_cast<UBYTE>(depth);
  bm->Width = width;
  UBYTE *pixels = static_cast<UBYTE *>(block) + kHeaderSize;
  if (depth <= 8) {
    for (ULONG k = 0; k < depth; ++k) bm->Planes[k] = pixels + k * planeBytes;
  } else {
    bm->Planes[0] = pixels;
    bm->Modulo = bytesPerRow * depth;
  }
  if (flags & BMF_CLEAR) std::memset(pixels, 0, pixelBytes);
  return bm;
}

void FreeBitMap(BitMap *bm) {
  if (!bm || (bm->Flags & QvBMF_Foreign)) return;
  std::free(bm);
}

ULONG GetBitMapAttr(const BitMap *bm, ULONG id) {
  if (!bm) return 0;
  switch (id) {
    case QvBMA_Height: return bm->Rows;
    case QvBMA_Depth: return bm->Depth;
    case QvBMA_Width: return ULONG{bm->BytesPerRow} * 8;
    case QvBMA_Flags: return bm->Flags;
    default: return 0;
  }
}

BitMap *Qv_AllocFrameBuffer(ULONG width, ULONG height) {
  if (width == 0 || height == 0) return nullptr;
  return AllocBitMap(width, height, 32, BMF_CLEAR, nullptr);
}

void Qv_InitFrameBuffer(BitMap *bm, void *pixels, ULONG width, ULONG height, ULONG modulo) {
  std::memset(bm, 0, sizeof(*bm));
  bm->BytesPerRow = static_cast<UWORD>(4 * ((width + 31) / 32));
  bm->Rows = static_cast<UWORD>(height);
  bm->Flags = QvBMF_Foreign;
  bm->Depth = 32;
  bm->Planes[0] = static_cast<UBYTE *>(pixels);
  bm->Width = width;
  bm->Modulo = modulo;
}

QvBitMapInfo *alloc_bitmapinfo(const BitMap *bm) {
  auto *info = static_cast<QvBitMapInfo *>(std::calloc(1, sizeof(QvBitMapInfo)));
  if (!info) return nullptr;
  info->bmiHeader.biSize = sizeof(QvBitMapInfoHeader);
  info->bmiHeader.biWidth = static_cast<LONG>(GetBitMapAttr(bm, QvBMA_Width));
  info->bmiHeader.biHeight = -static_cast<LONG>(GetBitMapAttr(bm, QvBMA_Height));
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = static_cast<UWORD>(GetBitMapAttr(bm, QvBMA_Depth));
  return info;
}

void free_bitmapinfo(QvBitMapInfo *info) { std::free(info); }

// Works a nibble (four pixels) at a time: table k, entry n holds in its four
// bytes the bits of n, most significant first, each shifted to bit k.
void planar_to_chunky(const UBYTE *planes, UBYTE *chunky, ULONG bytesPerRow, ULONG rows, ULONG depth,
                      ULONG planeBytesPerRow, ULONG chunkyBytesPerRow) {
  if (depth < 1 || depth > 8) return;
  uint32_t tables[8][16];
  for (ULONG k = 0; k < depth; ++k) {
    for (ULONG n = 0; n < 16; ++n) {
      uint32_t word = 0;
      for (ULONG bit = 0; bit < 4; ++bit) {
        if (n & (8u >> bit)) word |= uint32_t{1u << k} << (8 * bit);  // byte `bit` is the bit-th pixel
      }
      tables[k][n] = word;
    }
  }
  const ULONG count = std::min(bytesPerRow, planeBytesPerRow);
  const size_t planeSize = size_t{rows} * planeBytesPerRow;
  for (ULONG row = 0; row < rows; ++row) {
    UBYTE *out = chunky + size_t{row} * chunkyBytesPerRow;
    for (ULONG i = 0; i < count; ++i) {
      uint32_t high = 0, low = 0;
      for (ULONG k = 0; k < depth; ++k) {
        UBYTE b = planes[k * planeSize + size_t{row} * planeBytesPerRow + i];
        high |= tables[k][b >> 4];
        low |= tables[k][b & 15];
      }
      std::memcpy(out + 8 * i, &high, 4);  // byte order of the table words is the pixel order
      std::memcpy(out + 8 * i + 4, &low, 4);
    }
  }
}

namespace {

ULONG SourcePixel(const BitMap *src, LONG x, LONG y, const ULONG *palette) {
  if (src->Depth <= 8) {
    const size_t offset = size_t(y) * src->BytesPerRow + size_t(x) / 8;
    const UBYTE mask = static_cast<UBYTE>(0x80 >> (x & 7));
    ULONG index = 0;
    for (ULONG k = 0; k < src->Depth; ++k) {
      if (src->Planes[k][offset] & mask) index |= 1u << k;
    }
    return Qv_ColorToPixel(palette[index] & kPixelMask);
  }
  const UBYTE *row = src->Planes[0] + size_t(y) * src->Modulo;
  if (src->Depth == 24) return ULONG{row[3 * x]} | ULONG{row[3 * x + 1]} << 8 | ULONG{row[3 * x + 2]} << 16;
  if (src->Depth == 32) return reinterpret_cast<const ULONG *>(row)[x] & kPixelMask;
  return 0;
}

}  // namespace

ULONG Qv_BltBitMapRastPort(const BitMap *src, LONG srcX, LONG srcY, RastPort *rp, LONG x, LONG y, LONG width,
                           LONG height, const ULONG *palette) {
  if (!src || !rp || width <= 0 || height <= 0) return 0;
  if (src->Depth > 8 && src->Depth != 24 && src->Depth != 32) return 0;
  if (!palette) palette = rp->ColorTable ? rp->ColorTable : Qv_HostColorTable();
  // Keep the source rectangle inside the bitmap.
  const LONG srcW = static_cast<LONG>(src->Width ? src->Width : src->BytesPerRow * 8u);
  if (srcX < 0) { x -= srcX; width += srcX; srcX = 0; }
  if (srcY < 0) { y -= srcY; height += srcY; srcY = 0; }
  width = std::min(width, srcW - srcX);
  height = std::min(height, LONG{src->Rows} - srcY);
  Target t = TargetOf(rp);
  LONG x0 = x, y0 = y, x1 = x + width, y1 = y + height;
  if (width <= 0 || height <= 0 || !ClipBox(t, x0, y0, x1, y1)) return 0;
  for (LONG dy = y0; dy < y1; ++dy) {
    ULONG *row = t.Row(dy);
    for (LONG dx = x0; dx < x1; ++dx) row[dx] = SourcePixel(src, srcX + dx - x, srcY + dy - y, palette);
  }
  AddDamage(rp, x0, y0, x1, y1);
  return static_cast<ULONG>((x1 - x0) * (y1 - y0));
}
