// Stream primitives: reads and writes through the operation's stream with
// the byte order of 16- and 32-bit words chosen by the header (big_endian 1:
// most significant byte first in the file). The host is little-endian.
#include <cstdio>

#include "qvio/qvio.h"

namespace {

// A null header yields a null stream here, so the functions below that go through it answer 0, or
// -1 from the seek, without touching the header.
FILE *StreamOf(QVIO_Header *header) { return header ? header->stream : nullptr; }

}  // namespace

extern "C" {

// Counts whole items, not bytes: with 10 bytes left, size 4 and count 3 give 2.
ULONG QVIO_ReadData(void *destination, ULONG size, ULONG count, QVIO_Header *header) {
  FILE *f = StreamOf(header);
  return f && destination ? ULONG(std::fread(destination, size, count, f)) : 0;
}

ULONG QVIO_ReadULONG(ULONG *value, QVIO_Header *header) {
  UBYTE b[4];
  // The read comes first because it also rejects a null header, which makes the big_endian access
  // below valid. On failure *value keeps its old content, though a short read has still used up
  // the remaining bytes.
  if (!value || QVIO_ReadData(b, 4, 1, header) != 1) return 0;
  *value = header->big_endian ? ULONG(b[0]) << 24 | ULONG(b[1]) << 16 | ULONG(b[2]) << 8 | b[3]
                              : ULONG(b[3]) << 24 | ULONG(b[2]) << 16 | ULONG(b[1]) << 8 | b[0];
  return 1;
}

ULONG QVIO_ReadUWORD(UWORD *value, QVIO_Header *header) {
  UBYTE b[2];
  if (!value || QVIO_ReadData(b, 2, 1, header) != 1) return 0;
  *value = header->big_endian ? UWORD(b[0] << 8 | b[1]) : UWORD(b[1] << 8 | b[0]);
  return 1;
}

ULONG QVIO_ReadUBYTE(UBYTE *value, QVIO_Header *header) {
  return value ? QVIO_ReadData(value, 1, 1, header) : 0;
}

ULONG QVIO_WriteData(const void *source, ULONG size, ULONG count, QVIO_Header *header) {
  FILE *f = StreamOf(header);
  return f && source ? ULONG(std::fwrite(source, size, count, f)) : 0;
}

ULONG QVIO_WriteULONG(ULONG value, QVIO_Header *header) {
  UBYTE b[4];
  for (int i = 0; i < 4; ++i) {
    // The header is tested here because the byte order is needed before QVIO_WriteData can reject
    // a null one. For 0x01020304 the shifts 24, 16, 8, 0 store 01 02 03 04; the little-endian
    // shifts 0, 8, 16, 24 store 04 03 02 01.
    const int shift = header && header->big_endian ? 24 - 8 * i : 8 * i;
    b[i] = UBYTE(value >> shift);
  }
  return QVIO_WriteData(b, 4, 1, header);
}

ULONG QVIO_WriteUWORD(ULONG value, QVIO_Header *header) {
  const bool big = header && header->big_endian;
  // Only the low 16 bits survive: 0x12345 is stored as 23 45 in big-endian order.
  const UBYTE b[2] = {UBYTE(big ? value >> 8 : value), UBYTE(big ? value : value >> 8)};
  return QVIO_WriteData(b, 2, 1, header);
}

ULONG QVIO_WriteUBYTE(ULONG value, QVIO_Header *header) {
  const UBYTE b = UBYTE(value);
  return QVIO_WriteData(&b, 1, 1, header);
}

LONG QVIO_Seek(QVIO_Header *header, LONG offset, ULONG origin) {
  FILE *f = StreamOf(header);
  // The origin indexes kWhence, so it must be 0 (start), 1 (current) or 2 (end). Success returns
  // 0, not the new position.
  if (!f || origin > 2) return -1;
  static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  return std::fseek(f, offset, kWhence[origin]) == 0 ? 0 : -1;
}

}  // extern "C"
