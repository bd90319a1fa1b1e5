// Fuzz target: TARGAQVIO's identify and load (fuzz/format_read.h).
#include "format_read.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("targa", "fuzz.tga");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  formatfuzz::Read("TARGAQVIO", data, size);
  return 0;
}
