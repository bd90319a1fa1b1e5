// Fuzz target: ClipboardQVIO's paste of data another program put on the
// clipboard (the in-process clipboard here): the input as a bitmap (a BMP
// file or a bare bitmap) and as a PNG.
#include <cstdlib>

#include "Qv/Clipboard.h"
#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Qv_UseInProcessClipboard(TRUE);
  QVIO_InitLibraryClasses(Qv_Init());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1024 * 1024) return 0;
  for (const char *type : {"image/bmp", "image/png"}) {
    const char *types[] = {type};
    const void *blocks[] = {data};
    const size_t sizes[] = {size};
    if (!Qv_SetClipboardData(types, blocks, sizes, 1)) std::abort();
    const ULONG object = Qv_CreateObject("ClipboardQVIO");
    if (!object) std::abort();
    ULONG rc = 0;
    QVIO_ImageBuffer *buffer = QVIO_LoadBufferFromQVIOA(object, QVIO_LOAD_QUIET, &rc, nullptr);
    // A buffer comes with a whole picture, or with the rows read of a
    // damaged one; never without one of those two answers.
    if ((buffer != nullptr) != (rc == QVIO_OK || rc == QVIO_DAMAGED)) std::abort();
    QVIO_FreeBuffer(buffer);
    Qv_DisposeObject(object);
  }
  return 0;
}
