// Fuzz target: X window dumps of every visual and byte order through XWDQVIO's identify and load (fuzz/format_fuzz.h).
#include "format_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("xwd", "fuzz.xwd");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return formatfuzz::Run("XWDQVIO", data, size);
}
