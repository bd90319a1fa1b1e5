// The IFF ILBM picture format: reading a whole file held in memory into bit
// planes and a palette, and writing one. Plain code without the object
// system, so that the toolkit's picture class, the I/O library's ILBM
// format and the build-time picture writer share it.
//
// File layout (EA IFF 85, every number big-endian): "FORM", the FORM size,
// "ILBM", then chunks: a 4-byte id, a 4-byte size, the data, one pad byte
// after data of odd size. Chunks read: "BMHD" (20 bytes: width u16, height
// u16, x i16, y i16, planes u8, masking u8, compression u8, pad u8,
// transparent colour u16, x and y aspect u8, page width and height i16),
// "CMAP" (red, green, blue bytes per colour) and "BODY" (for each row, for
// each plane, one plane row of RowBytes(width) bytes, ByteRun1-coded when
// compression is 1; with masking 1 a mask row follows the planes of each
// row). Every other chunk is passed over.
//
// Every length read from the data is checked against what is left before
// it is used; a ByteRun1 run that would pass the end of its plane row is
// refused, so a decoder never writes beyond the row it fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::ilbm {

constexpr unsigned kMaxPlanes = 8;
// Pictures larger than this either way are refused before anything is
// allocated (toolkit pictures are small; 16384 covers any scan).
constexpr unsigned kMaxSide = 16384;
constexpr size_t kBitMapHeaderSize = 20;

enum Compression : uint8_t { kNone = 0, kByteRun1 = 1 };
enum Masking : uint8_t { kNoMask = 0, kHasMask = 1 };

// Bytes of one plane row: 2 x ceil(width / 16).
constexpr size_t RowBytes(unsigned width) { return ((size_t{width} + 15) >> 3) & ~size_t{1}; }

struct BitMapHeader {
  uint16_t width = 0, height = 0;
  int16_t x = 0, y = 0;
  uint8_t planes = 0, masking = 0, compression = 0;
  uint16_t transparentColour = 0;
  uint8_t xAspect = 0, yAspect = 0;
  int16_t pageWidth = 0, pageHeight = 0;
};

// The 20 bytes of a BMHD chunk and back.
BitMapHeader ParseBitMapHeader(const uint8_t *data);
void WriteBitMapHeader(const BitMapHeader &header, uint8_t *out);

// One decoded picture: plane k of row y starts at
// planes[(k * height + y) * rowBytes].
struct Picture {
  BitMapHeader header;
  size_t rowBytes = 0;
  std::vector<uint8_t> planes;
  std::vector<uint8_t> palette;  // red, green, blue per colour, as the CMAP held them
  bool hasPalette = false;
};

// Decodes ByteRun1 from [*src, end) until `count` bytes were written to
// out. Control byte n (signed): 0..127 copies the next n + 1 bytes, -1..-127
// repeats the next byte 1 - n times, -128 is skipped. False when the data
// ends first or a run would pass `count`; *src is left after what was read.
bool DecodeByteRun1(const uint8_t **src, const uint8_t *end, uint8_t *out, size_t count);
// Decodes a BODY of `size` bytes for the header's planes (any number) into
// plane rows laid out as Picture::planes, plane k of row y at
// planes + (k * height + y) * rowBytes, rowBytes = RowBytes(width); the
// mask rows of a masked picture are read past. False when the data ends
// before the last row or a run passes its row. A compression other than
// none or ByteRun1 leaves the planes untouched (true).
bool DecodeBody(const uint8_t *body, size_t size, const BitMapHeader &header, uint8_t *planes, size_t rowBytes);
// One plane row (RowBytes(width) bytes, cleared first) from byte values:
// bit `bit` of values[x * stride] becomes pixel x, most significant bit of
// each byte first.
void ChunkyToPlaneRow(const uint8_t *values, size_t stride, unsigned width, unsigned bit, uint8_t *planeRow);
// Appends the ByteRun1 code of `count` bytes.
void EncodeByteRun1(const uint8_t *row, size_t count, std::vector<uint8_t> &out);

// Reads a whole file held in memory. False with a short reason in *error
// for data that is not an ILBM picture or is damaged: no "FORM"/"ILBM",
// a BODY before the BMHD, more than eight planes, a zero or too large size,
// a BODY shorter than the picture, a run past its row, no BODY at all. A
// BODY of an unknown compression leaves the planes zero.
bool Read(const uint8_t *data, size_t size, Picture &picture, std::string *error);

// Writes one byte per pixel (row after row, `width` bytes each, values
// below 2^planes) as an ILBM file with the palette (3 x 2^planes bytes,
// red, green, blue), ByteRun1-coded when `compress`.
std::vector<uint8_t> Write(unsigned width, unsigned height, unsigned planes, const uint8_t *pixels,
                           const uint8_t *palette, bool compress);

}  // namespace qv::ilbm
