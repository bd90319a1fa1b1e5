// Fuzz target: X pixmaps, their colour lines and colour specifications through XPMQVIO's identify and load (fuzz/format_read.h).
#include "format_read.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("xpm", "fuzz.xpm");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  formatfuzz::Read("XPMQVIO", data, size);
  return 0;
}
