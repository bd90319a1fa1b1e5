// Fuzz target: gamma table files (Qv__ParseGammaLUT).
//
// The text is handed over in a buffer of exactly its size, so that a read one
// byte past the end shows under AddressSanitizer. A refused text must leave
// the caller's tables as they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Vls/lib/display/display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > QV_GAMMA_FILE_MAX_BYTES) return 0;  // the file reader refuses these
  std::unique_ptr<char[]> text(new char[size ? size : 1]);
  if (size) std::memcpy(text.get(), data, size);

  constexpr UBYTE kUntouched = 0xA5;
  auto tables = std::make_unique<UBYTE[]>(3 * QV_DISPLAY_LUT_ENTRIES);
  std::memset(tables.get(), kUntouched, 3 * QV_DISPLAY_LUT_ENTRIES);
  UBYTE *red = tables.get();
  UBYTE *green = red + QV_DISPLAY_LUT_ENTRIES;
  UBYTE *blue = green + QV_DISPLAY_LUT_ENTRIES;

  BOOL loaded = Qv__ParseGammaLUT(text.get(), static_cast<ULONG>(size), red, green, blue);
  if (!loaded) {
    for (ULONG i = 0; i < 3 * QV_DISPLAY_LUT_ENTRIES; ++i) {
      if (tables[i] != kUntouched) std::abort();
    }
  } else {
    // The entries behind the last point are full brightness; the last one
    // always lies behind it (at most 255 intervals of 16 entries).
    if (red[QV_DISPLAY_LUT_ENTRIES - 1] != 255 || green[QV_DISPLAY_LUT_ENTRIES - 1] != 255 ||
        blue[QV_DISPLAY_LUT_ENTRIES - 1] != 255) {
      std::abort();
    }
  }
  return 0;
}
