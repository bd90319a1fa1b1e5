// Fuzz target: QuickDraw pictures, the PICT class and its opcode player through PICTQVIO (identify and load).
#include "format_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("pict", "fuzz.pict");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return formatfuzz::Run("PICTQVIO", data, size);
}
