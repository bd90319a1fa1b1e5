// Fuzz target: X bitmaps and the C-source scanner through XBMQVIO's identify and load (fuzz/format_fuzz.h).
#include "format_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("xbm", "fuzz.xbm");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return formatfuzz::Run("XBMQVIO", data, size);
}
