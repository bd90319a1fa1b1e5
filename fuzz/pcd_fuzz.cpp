// Fuzz target: Photo CD packs through PCDQVIO's identify and load
// (fuzz/format_fuzz.h). The first byte of an input chooses the resolution
// (its value modulo 5) and the orientation (bit 7); the rest is the file.
#include "format_fuzz.h"
#include "qvio/PCDQVIO.h"

namespace {

UBYTE gChoice = 0;

void Configure(ULONG object) {
  Qv_DoMethod(object, Qv_SetPCDQVIOResolution, gChoice % 5);
  Qv_DoMethod(object, Qv_SetPCDQVIOOrientation, gChoice >> 7);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("pcd", "fuzz.pcd");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  gChoice = data[0];
  return formatfuzz::Run("PCDQVIO", data + 1, size - 1, Configure);
}
