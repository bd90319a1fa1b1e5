// Colours of an IFF ILBM file as a palette. The chunks are walked with the
// shared bounded reader (Qv/IFFChunks.h), so no length read from the file
// reaches past what is there.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Qv/IFFChunks.h"
#include "Vls/lib/convert/depth.h"
#include "host/dos/dos.h"

LONG Qv__ParsePalette(const UBYTE *data, ULONG length, ULONG *palette) {
  if (!data || !palette || length < 12 || std::memcmp(data, "FORM", 4) != 0) return 0;
  ULONG count = QV_PALETTE_MAX_COLOURS;  // without a BMHD
  qv::iff::MemorySource source(data, length);
  qv::iff::ChunkReader chunks(source, 12, length, 2);
  qv::iff::Chunk chunk;
  while (chunks.Next(&chunk)) {
    const UBYTE *body = data + chunk.data;
    if (chunk.Is("BMHD") && chunk.available > 8) {
      // 2 ^ planes colours; more than eight planes still means at most
      // QV_PALETTE_MAX_COLOURS, the size of the caller's array.
      ULONG planes = body[8];
      count = planes >= 8 ? QV_PALETTE_MAX_COLOURS : (1u << planes);
    } else if (chunk.Is("CMAP")) {
      const size_t held = size_t(chunk.available) / 3;  // a cut-off CMAP gives what it holds
      ULONG n = static_cast<ULONG>(std::min<size_t>(count, held));
      for (ULONG i = 0; i < n; ++i)
        palette[i] = ULONG(body[3 * i]) | (ULONG(body[3 * i + 1]) << 8) | (ULONG(body[3 * i + 2]) << 16);
      return static_cast<LONG>(n);
    }
  }
  return 0;
}

LONG Qv_ReadPalette(CONST_STRPTR path, ULONG *palette) {
  if (!path || !palette) return 0;
  std::vector<UBYTE> data;
  if (!Qv_ReadRegularFile(path, QV_PALETTE_FILE_MAX_BYTES, &data) || data.empty()) return 0;
  return Qv__ParsePalette(data.data(), static_cast<ULONG>(data.size()), palette);
}
