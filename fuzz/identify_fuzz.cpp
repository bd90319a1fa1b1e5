// Fuzz target: the load driver's identify walk (QVIO_AutoLoadBufferA) over
// every format class of the library in the shipped list order, quiet, in
// full and for a preview: whatever class claims the input loads it.
#include <cstdlib>

#include "Qv/main.h"
#include "fuzz_file.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfile::Prepare("identify", "fuzz.img");
  Qv_GlobalData *gd = Qv_Init();
  QVIO_InitLibraryClasses(gd);
  QVIO_Init(gd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1024 * 1024) return 0;
  if (!fuzzfile::Write(data, size)) std::abort();
  for (ULONG flags : {ULONG(QVIO_LOAD_QUIET), ULONG(QVIO_LOAD_QUIET | QVIO_LOAD_PREVIEW)}) {
    ULONG rc = 0;
    QVIO_ImageBuffer *buffer = QVIO_AutoLoadBufferA(fuzzfile::Path().c_str(), flags, &rc, nullptr);
    // A buffer comes with a whole picture, or with the rows read of a
    // damaged one; never without one of those two answers.
    if ((buffer != nullptr) != (rc == QVIO_OK || rc == QVIO_DAMAGED)) std::abort();
    QVIO_FreeBuffer(buffer);
  }
  return 0;
}
