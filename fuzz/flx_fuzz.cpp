// Fuzz target: FLXQVIO's identify and load (fuzz/format_fuzz.h).
#include "format_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("flx", "fuzz.flx");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return formatfuzz::Run("FLXQVIO", data, size);
}
