// Fuzz targets of single format classes: each input is a whole file,
// written to a memory-backed folder and read through one class as the load
// driver would (fuzz_class.h). A target file is two lines:
//
//   #include "format_fuzz.h"
//   VC_FORMAT_FUZZ_TARGET("ras", "RASQVIO")
//
// or, for a class that needs a file name of its own or set-up of the
// object, LLVMFuzzerInitialize calls Start and LLVMFuzzerTestOneInput Run.
#pragma once

#include "Qv/main.h"
#include "fuzz_class.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace formatfuzz {

// Starts the object system and the library's classes; the file gets fileName.
inline void Start(const char *tag, const char *fileName = "fuzz.img") {
  fuzzfile::Prepare(tag, fileName);
  QVIO_InitLibraryClasses(Qv_Init());
}

inline int Run(const char *className, const uint8_t *data, size_t size, void (*configure)(ULONG) = nullptr) {
  return fuzzfile::FuzzClass(className, data, size, configure);
}

}  // namespace formatfuzz

#define VC_FORMAT_FUZZ_TARGET(tag, className)                               \
  extern "C" int LLVMFuzzerInitialize(int *, char ***) {                    \
    formatfuzz::Start(tag);                                                 \
    return 0;                                                               \
  }                                                                         \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) { \
    return formatfuzz::Run(className, data, size);                          \
  }
