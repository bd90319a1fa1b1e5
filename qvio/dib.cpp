// Device-independent bitmaps (qvio/dib.h).
#include "qvio/dib.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "qvio/qvio.h"

namespace qvio::dib {
namespace {

// Reads device-independent bitmaps into an image buffer and writes a buffer out as a BMP file.
// ParseInfo turns the header into an Info that the other reading functions rely on without
// checking it again: FitsData weighs it against the data size, Describe sets the buffer's size and
// type, and LoadPixels fills the buffer once its planes exist. LoadPixels sends packed bitmaps
// through DecodeRunLength and the others row by row through StoreRow. WriteBmp needs no Info and
// works from the buffer alone.
constexpr ULONG kCoreHeader = 12;
constexpr ULONG kInfoHeader = 40;
constexpr ULONG kLongestHeader = 124;

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
ULONG Le32(const UBYTE *p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }
UWORD Le16(const UBYTE *p) { return UWORD(p[0] | p[1] << 8); }

bool ValidCombination(ULONG bits, ULONG compression) {
  switch (compression) {
    case kRGB: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kRLE8: return bits == 8;
    case kRLE4: return bits == 4;
    case kBitFields:
    case kAlphaBitFields: return bits == 16 || bits == 32;
    default: return false;
  }
}

// One channel of a bit-field pixel scaled to 8 bits.
struct Field {
  ULONG mask = 0, shift = 0, max = 0;
  explicit Field(ULONG m) : mask(m) {
    if (!m) return;
    shift = ULONG(std::countr_zero(m));
    // For the mask 0x03E0 the shift is 5 and max is 31.
    max = m >> shift;
  }
  UBYTE Get(ULONG pixel) const {
    // A channel without a mask reads as 0, which also avoids dividing by zero.
    if (!max) return 0;
    // Adding half of max rounds to the nearest value: 16 of 31 gives (4080 + 15) / 31 = 132. The
    // 64-bit product leaves room for wide masks.
    return UBYTE((uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max);
  }
};

// Run-length packed rows into an index image of width x height bytes
// (row 0 the bottom row). Codes that would leave the image end the
// decoding; QVIO_READERROR when the data ends before end-of-bitmap.
ULONG DecodeRunLength(const Info &info, ByteReader &in, std::vector<UBYTE> &indices) {
  const bool four = info.compression == kRLE4;
  const ULONG w = info.width, h = info.height;
  ULONG x = 0, y = 0;
  auto put = [&](UBYTE value) {
    // Pixels past the right edge are dropped while x still advances, so an overlong run does not
    // spill into the next row.
    if (x < w && y < h) indices[size_t(y) * w + x] = value;
    ++x;
  };
  for (;;) {
    UBYTE pair[2];
    if (in.Read(pair, 2) != 2) return QVIO_READERROR;
    if (pair[0]) {  // a run; 4-bit runs alternate the two nibbles
      // In 4-bit form the pair 5, 0x3A gives the indices 3, 10, 3, 10, 3.
      for (ULONG i = 0; i < pair[0]; ++i) put(four ? ((i & 1) ? pair[1] & 15 : pair[1] >> 4) : pair[1]);
      continue;
    }
    switch (pair[1]) {
      case 0: x = 0, ++y; break;  // end of line
      case 1: return QVIO_OK;     // end of bitmap
      case 2: {                   // delta
        UBYTE d[2];
        if (in.Read(d, 2) != 2) return QVIO_READERROR;
        // Nothing is written for the pixels jumped over; they keep the index 0 that LoadPixels
        // filled in.
        x += d[0], y += d[1];
        break;
      }
      default: {  // absolute: n values, padded to a 16-bit boundary
        const ULONG n = pair[1];
        const ULONG bytes = four ? (n + 1) / 2 : n;
        UBYTE values[256];
        // Five 4-bit values take 3 bytes and are read as 4. The largest case, 255 bytes plus
        // padding, just fits values.
        if (in.Read(values, bytes + (bytes & 1)) != bytes + (bytes & 1)) return QVIO_READERROR;
        for (ULONG i = 0; i < n; ++i) put(four ? ((i & 1) ? values[i / 2] & 15 : values[i / 2] >> 4) : values[i]);
      }
    }
    // Moving past the last row counts as a normal end, even without an end-of-bitmap code.
    if (y >= h) return QVIO_OK;
  }
}

ULONG StoreRow(const Info &info, QVIO_ImageBuffer *b, ULONG y, const UBYTE *row, std::vector<UBYTE> &rgb) {
  const LONG w = LONG(info.width);
  switch (info.bits) {
    case 1: {
      // The stored row is padded to 4 bytes and the plane may have another row length, so only the
      // shorter of the two is copied.
      const size_t n = std::min<size_t>(b->bytes_per_row, info.rowBytes);
      std::memcpy(b->planes[0] + size_t(y) * b->bytes_per_row, row, n);
      return 1;
    }
    case 4: return QVIO_SetBufferData(b, 0, LONG(y), w, 1, info.rowBytes, QVIO_PIX_CLUT4, row);
    case 8: return QVIO_SetBufferData(b, 0, LONG(y), w, 1, info.rowBytes, QVIO_PIX_CLUT8, row);
    case 24:
      if (info.compression == kRGB) return QVIO_SetBufferData(b, 0, LONG(y), w, 1, info.rowBytes, QVIO_PIX_BGR24, row);
      break;
    default: break;
  }
  // 16 and 32 bits: through the masks (the defaults when there are none).
  const Field r(info.masks[0]), g(info.masks[1]), bl(info.masks[2]);
  const ULONG step = info.bits / 8;
  for (ULONG x = 0; x < info.width; ++x) {
    const UBYTE *p = row + size_t(x) * step;
    const ULONG pixel = step == 2 ? Le16(p) : Le32(p);
    rgb[3 * x] = r.Get(pixel), rgb[3 * x + 1] = g.Get(pixel), rgb[3 * x + 2] = bl.Get(pixel);
  }
  return QVIO_SetBufferData(b, 0, LONG(y), w, 1, ULONG(rgb.size()), QVIO_PIX_RGB24, rgb.data());
}

}  // namespace

ULONG ParseInfo(const UBYTE *data, size_t size, Info *info) {
  *info = Info{};
  if (size < 4) return QVIO_UNKNOWNFORMAT;
  const ULONG headerBytes = Le32(data);
  // A length outside the known forms means some other kind of data, so the answer is
  // QVIO_UNKNOWNFORMAT; later faults in a recognized header give mostly QVIO_BADDATA.
  if (headerBytes != kCoreHeader && (headerBytes < kInfoHeader || headerBytes > kLongestHeader))
    return QVIO_UNKNOWNFORMAT;
  if (size < headerBytes) return QVIO_BADDATA;
  info->headerBytes = headerBytes;
  LONG height;
  if (headerBytes == kCoreHeader) {
    // The core header has unsigned 16-bit sizes, so such a bitmap is never top-down.
    info->width = Le16(data + 4);
    height = Le16(data + 6);
    info->bits = Le16(data + 10);
    info->entryBytes = 3;
  } else {
    const LONG width = LONG(Le32(data + 4));
    if (width <= 0) return QVIO_BADDATA;
    info->width = ULONG(width);
    height = LONG(Le32(data + 8));
    info->bits = Le16(data + 14);
    info->compression = Le32(data + 16);
    info->paletteEntries = Le32(data + 32);
  }
  // 0x80000000 is refused because its negation does not fit a LONG.
  if (height == 0 || height == LONG(0x80000000) || info->width == 0) return QVIO_BADDATA;
  info->topDown = height < 0;
  info->height = ULONG(height < 0 ? -height : height);
  if (!ValidCombination(info->bits, info->compression)) return QVIO_UNKNOWNFORMAT;
  if (info->topDown && (info->compression == kRLE8 || info->compression == kRLE4)) return QVIO_BADDATA;

  // Bit fields: inside a longer header, or right behind a 40-byte one.
  ULONG at = headerBytes;
  if (info->bits == 16) info->masks[0] = 0x7C00, info->masks[1] = 0x03E0, info->masks[2] = 0x001F;
  if (info->bits == 32) info->masks[0] = 0xFF0000, info->masks[1] = 0xFF00, info->masks[2] = 0xFF;
  if (info->compression == kBitFields || info->compression == kAlphaBitFields) {
    const ULONG count = info->compression == kAlphaBitFields ? 4 : 3;
    // Three masks need a header of at least 52 bytes to lie inside it, four need 56. Behind a
    // 40-byte header, three masks move the colour table to offset 52.
    const ULONG from = headerBytes >= kInfoHeader + 4 * count ? kInfoHeader : headerBytes;
    if (from == headerBytes) at += 4 * count;
    if (size < from + 4 * count) return QVIO_BADDATA;
    for (ULONG i = 0; i < count; ++i) info->masks[i] = Le32(data + from + 4 * i);
    if (!info->masks[0] && !info->masks[1] && !info->masks[2]) return QVIO_BADDATA;
  }

  // The colour table.
  const ULONG indexed = info->bits <= 8 ? 1u << info->bits : 0;
  ULONG entries = info->paletteEntries;
  if (entries == 0) entries = indexed;
  if (entries > 256 && indexed) return QVIO_BADDATA;
  // Above 8 bits a table may still be declared. This limit keeps the sum in tableBytes from
  // overflowing.
  if (uint64_t(entries) * info->entryBytes > 1u << 20) return QVIO_BADDATA;
  info->paletteEntries = entries;
  info->tableBytes = at + entries * info->entryBytes;
  // Entries missing from the data are no error; they stay 0 in the palette. The test of size
  // against at keeps the subtraction from wrapping.
  const ULONG present = ULONG(std::min<uint64_t>(entries, size > at ? (size - at) / info->entryBytes : 0));
  for (ULONG i = 0; i < std::min<ULONG>(present, 256); ++i) {
    const UBYTE *e = data + at + i * info->entryBytes;
    // Entries are stored blue, green, red: the bytes 0x10, 0x20, 0x30 become 0x00102030.
    info->palette[i] = ULONG(e[2]) | ULONG(e[1]) << 8 | ULONG(e[0]) << 16;
  }
  // A row of 5 pixels at 24 bits has 120 bits, which rounds up to 4 words or 16 bytes.
  info->rowBytes = ULONG(((uint64_t(info->width) * info->bits + 31) / 32) * 4);
  if (uint64_t(info->width) * info->bits > 0xFFFFFFFFull / 2) return QVIO_BADDATA;
  return QVIO_OK;
}

bool FitsData(const Info &info, uint64_t bytes) {
  const uint64_t pixels = uint64_t(info.width) * info.height;
  // For 100 bytes the limit is 51 x 255 = 13005 pixels; the extra pair is slack.
  if (info.compression == kRLE8 || info.compression == kRLE4) return pixels <= (bytes / 2 + 1) * 255;
  return uint64_t(info.rowBytes) * (info.height - 1) + (uint64_t(info.width) * info.bits + 7) / 8 <= bytes;
}

void Describe(const Info &info, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  b->width = info.width;
  b->height = info.height;
  if (info.bits == 1) {
    b->depth = 1;
    b->type = QVIO_BUF_BITPLANES;
  } else if (info.bits <= 8) {
    // 4-bit pixels are widened to 8-bit indices, just as 16 and 32-bit pixels become 24-bit colour
    // below.
    b->depth = 8;
    b->type = header->pref_clut_type;
  } else {
    b->depth = 24;
    b->type = header->pref_rgb_type;
  }
}

ULONG LoadPixels(const Info &info, ByteReader &in, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  // The buffer must still have the size Describe gave it, since the rows are stored by that size.
  if (b->width != info.width || b->height != info.height) return QVIO_BADDATA;
  std::memcpy(b->palette, info.palette, sizeof b->palette);
  // StoreRow copies 1-bit rows straight into the first plane, so that plane must exist.
  if (info.bits == 1 && (b->type != QVIO_BUF_BITPLANES || !b->planes[0])) return QVIO_BADDATA;
  std::vector<UBYTE> row, rgb, indices;
  try {
    row.resize(info.rowBytes);
    rgb.resize(size_t(info.width) * 3);
    if (info.compression == kRLE8 || info.compression == kRLE4) indices.assign(size_t(info.width) * info.height, 0);
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  ULONG decoded = QVIO_OK;
  // Width and height are not 0, so indices is empty exactly when the bitmap is not run-length
  // packed. A decoding error is held back until the rows decoded so far are stored.
  if (!indices.empty()) decoded = DecodeRunLength(info, in, indices);
  for (ULONG i = 0; i < info.height; ++i) {
    // In a bottom-up bitmap of 4 rows, the first stored row goes to y = 3.
    const ULONG y = info.topDown ? i : info.height - 1 - i;
    if (!indices.empty()) {
      QVIO_SetBufferData(b, 0, LONG(y), LONG(info.width), 1, info.width, QVIO_PIX_CLUT8,
                         indices.data() + size_t(i) * info.width);
    } else {
      if (in.Read(row.data(), row.size()) != row.size()) return QVIO_READERROR;
      StoreRow(info, b, y, row.data(), rgb);
    }
    if (!StepProgress(header, i + 1, info.height)) return QVIO_CANCELLED;
  }
  return decoded;
}

ULONG WriteBmp(QVIO_Header *header, const std::function<bool(const void *, size_t)> &write) {
  QVIO_ImageBuffer *b = header->buffer;
  // A width of 5 gives (15 + 3) & ~3 = 16 bytes a row.
  const uint64_t rowBytes = (uint64_t(b->width) * 3 + 3) & ~uint64_t(3);
  const uint64_t imageBytes = rowBytes * b->height;
  // The file size, 54 header bytes included, has to fit the 32-bit field at offset 2.
  if (b->width == 0 || b->height == 0 || imageBytes + 54 > 0xFFFFFFFFull || b->width > 0x7FFFFFFF)
    return QVIO_BADDATA;
  UBYTE head[54] = {};
  auto put32 = [&](size_t at, ULONG v) {
    for (int i = 0; i < 4; ++i) head[at + i] = UBYTE(v >> (8 * i));
  };
  head[0] = 'B', head[1] = 'M';
  put32(2, ULONG(54 + imageBytes));
  put32(10, 54);
  put32(14, kInfoHeader);
  put32(18, b->width);
  put32(22, b->height);
  // Planes and bits a pixel are 16-bit fields; their high bytes stay 0 from the initialization.
  head[26] = 1;
  head[28] = 24;
  put32(34, ULONG(imageBytes));
  put32(38, 2835), put32(42, 2835);  // 72 dpi
  std::vector<UBYTE> row;
  try {
    // Zero-filled so that the padding bytes have a defined value.
    row.assign(rowBytes, 0);
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  // Nothing is written before the checks and the allocation have succeeded; a later failure or
  // cancel leaves a partial file behind.
  if (!write(head, sizeof head)) return QVIO_WRITEERROR;
  for (ULONG i = 0; i < b->height; ++i) {
    const ULONG y = b->height - 1 - i;
    if (!QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, ULONG(rowBytes), QVIO_PIX_BGR24, row.data()))
      return QVIO_BADDATA;
    if (!write(row.data(), row.size())) return QVIO_WRITEERROR;
    if (!StepProgress(header, i + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

}  // namespace qvio::dib
