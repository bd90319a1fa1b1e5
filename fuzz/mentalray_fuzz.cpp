// Fuzz target: mental ray colour textures (named .ct) through MentalRayQVIO's identify and load (fuzz/format_read.h).
#include "format_read.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("mentalray", "fuzz.ct");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  formatfuzz::Read("MentalRayQVIO", data, size);
  return 0;
}
