// Fuzz target: palette files, IFF ILBM colour maps (Qv__ParsePalette).
//
// The bytes and the palette array are heap blocks of exactly their size, so
// that a read past the file or a write past the caller's
// QV_PALETTE_MAX_COLOURS words shows under AddressSanitizer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Vls/lib/convert/depth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > QV_PALETTE_FILE_MAX_BYTES) return 0;  // the file reader refuses these
  std::unique_ptr<UBYTE[]> bytes(new UBYTE[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);
  auto palette = std::make_unique<ULONG[]>(QV_PALETTE_MAX_COLOURS);

  LONG count = Qv__ParsePalette(bytes.get(), static_cast<ULONG>(size), palette.get());
  if (count < 0 || count > static_cast<LONG>(QV_PALETTE_MAX_COLOURS)) std::abort();
  // Palette words hold 24 bits of colour.
  for (LONG i = 0; i < count; ++i) {
    if (palette[i] > 0xFFFFFFu) std::abort();
  }
  return 0;
}
