// Fuzz target: QuickDraw pictures and the opcode player through PICTQVIO's identify and load (fuzz/format_read.h).
#include "format_read.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("pict", "fuzz.pict");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  formatfuzz::Read("PICTQVIO", data, size);
  return 0;
}
