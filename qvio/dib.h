// Device-independent bitmaps: the info header, bit fields, colour table and
// rows that BMP files and the clipboard's bitmaps share.
//
// A bitmap is read by its own header size (the 12-byte OS/2 core header,
// the 40-byte Windows header and its longer forms up to 124 bytes), with
// 1, 4, 8, 16, 24 or 32 bits a pixel, uncompressed, run-length packed (8
// and 4 bits) or with bit-field masks (16 and 32 bits). Every size, count
// and offset is checked against the data at hand.
#pragma once

#include <cstddef>
#include <functional>

#include "host/exec/types.h"
#include "qvio/bytereader.h"
#include "qvio/qvio_buffer.h"

namespace qvio::dib {

enum : ULONG { kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3, kAlphaBitFields = 6 };
constexpr size_t kFileHeaderBytes = 14;

struct Info {
  ULONG headerBytes = 0;    // the info header's own size
  ULONG width = 0, height = 0;
  bool topDown = false;     // a negative height: the first row is the top row
  ULONG bits = 0;
  ULONG compression = kRGB;
  ULONG masks[4] = {};      // red, green, blue, alpha (16 and 32 bits)
  ULONG paletteEntries = 0; // entries of the colour table in the data
  ULONG entryBytes = 4;     // 3 for the core header
  ULONG tableBytes = 0;     // header + masks after it + colour table
  ULONG palette[256] = {};  // 0x00BBGGRR
  ULONG rowBytes = 0;       // one stored row, padded to 4 bytes
};

// Reads the info header (and, with the whole table at hand, the colour
// table) from data. QVIO_OK, QVIO_UNKNOWNFORMAT for a header this is not,
// or QVIO_BADDATA for one that cannot be right.
ULONG ParseInfo(const UBYTE *data, size_t size, Info *info);
// Whether pixel data of this many bytes can hold the bitmap (run-length
// data at best 255 pixels a code pair), so that a header claiming more
// than the data is refused before any memory is taken for it.
bool FitsData(const Info &info, uint64_t bytes);
// Sets the buffer's size, depth and type for the bitmap.
void Describe(const Info &info, QVIO_Header *header);
// Reads the rows (in at the first pixel byte) into the header's buffer.
ULONG LoadPixels(const Info &info, ByteReader &in, QVIO_Header *header);

// Writes the buffer as an uncompressed 24-bit BMP file, bottom row first,
// through write (false: a write failed). QVIO_OK, QVIO_WRITEERROR,
// QVIO_BADDATA (a buffer that gives no 24-bit rows), QVIO_CANCELLED.
ULONG WriteBmp(QVIO_Header *header, const std::function<bool(const void *, size_t)> &write);

}  // namespace qvio::dib
