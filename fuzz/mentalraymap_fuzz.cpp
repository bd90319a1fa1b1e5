// Fuzz target: mental ray memory-mapped textures through MentalRayMapQVIO's identify and load (fuzz/format_fuzz.h).
#include "format_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  formatfuzz::Start("mentalraymap", "fuzz.map");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return formatfuzz::Run("MentalRayMapQVIO", data, size);
}
