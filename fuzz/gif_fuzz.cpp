// Fuzz target: GIFQVIO (identify, load and preview) over whole files.
#include "fuzz_class.h"
#include "qvio/classes.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfile::Prepare("gif", "fuzz.gif");
  QVIO_InitLibraryClasses(Qv_Init());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return fuzzfile::FuzzClass("GIFQVIO", data, size);
}
