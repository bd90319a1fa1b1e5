// Fuzz target: mental ray colour textures (named .ct) through MentalRayQVIO's identify and load (fuzz/format_fuzz.h).
#include "format_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("mentalray", "fuzz.ct");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return formatfuzz::Run("MentalRayQVIO", data, size);
}
