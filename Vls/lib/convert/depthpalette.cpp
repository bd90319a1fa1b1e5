// Colours of an IFF ILBM file as a palette. Every length read from the file
// is checked against what is left before it is used.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Vls/lib/convert/depth.h"
#include "host/dos/dos.h"

namespace {

ULONG BigEndian32(const UBYTE *p) {
  return (ULONG(p[0]) << 24) | (ULONG(p[1]) << 16) | (ULONG(p[2]) << 8) | ULONG(p[3]);
}

}  // namespace

LONG Qv__ParsePalette(const UBYTE *data, ULONG length, ULONG *palette) {
  if (!data || !palette || length < 12 || std::memcmp(data, "FORM", 4) != 0) return 0;
  ULONG count = QV_PALETTE_MAX_COLOURS;  // without a BMHD
  size_t pos = 12;
  while (length - pos >= 8) {
    const UBYTE *chunk = data + pos;
    size_t body = BigEndian32(chunk + 4);
    size_t left = length - pos - 8;
    if (std::memcmp(chunk, "BMHD", 4) == 0 && body > 8 && left > 8) {
      // 2 ^ planes colours; more than eight planes still means at most
      // QV_PALETTE_MAX_COLOURS, the size of the caller's array.
      ULONG planes = chunk[8 + 8];
      count = planes >= 8 ? QV_PALETTE_MAX_COLOURS : (1u << planes);
    } else if (std::memcmp(chunk, "CMAP", 4) == 0) {
      size_t held = std::min(body, left) / 3;  // a cut-off CMAP gives what it holds
      ULONG n = static_cast<ULONG>(std::min<size_t>(count, held));
      const UBYTE *rgb = chunk + 8;
      for (ULONG i = 0; i < n; ++i)
        palette[i] = ULONG(rgb[3 * i]) | (ULONG(rgb[3 * i + 1]) << 8) | (ULONG(rgb[3 * i + 2]) << 16);
      return static_cast<LONG>(n);
    }
    if (body > left) break;  // the chunk runs past the end of the file
    pos += 8 + body + (body & 1);
    if (pos > length) break;
  }
  return 0;
}

LONG Qv_ReadPalette(CONST_STRPTR path, ULONG *palette) {
  if (!path || !palette) return 0;
  std::vector<UBYTE> data;
  if (!Qv_ReadRegularFile(path, QV_PALETTE_FILE_MAX_BYTES, &data) || data.empty()) return 0;
  return Qv__ParsePalette(data.data(), static_cast<ULONG>(data.size()), palette);
}
