// Fuzz target: X window dumps of every visual and byte order through XWDQVIO's identify and load (fuzz/format_read.h).
#include "format_read.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("xwd", "fuzz.xwd");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  formatfuzz::Read("XWDQVIO", data, size);
  return 0;
}
