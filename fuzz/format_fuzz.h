// Fuzz targets of single format classes: each input is a whole file,
// written to a memory-backed folder and read through one class as the load
// driver would (identify on the first 512 bytes, the buffer's memory under
// the size policy, load). A target file is two lines:
//
//   #include "format_fuzz.h"
//   VC_FORMAT_FUZZ_TARGET("ras", "RASQVIO")
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qv/main.h"
#include "fuzz_class.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace formatfuzz {

inline void Start(const char *tag) {
  fuzzfile::Prepare(tag, "fuzz.img");
  QVIO_InitLibraryClasses(Qv_Init());
}

inline void ReadThroughClass(const char *className, const uint8_t *data, size_t size) {
  fuzzfile::FuzzClass(className, data, size, false);
}

}  // namespace formatfuzz

#define VC_FORMAT_FUZZ_TARGET(tag, className)                                                   \
  extern "C" int LLVMFuzzerInitialize(int *, char ***) {                                        \
    formatfuzz::Start(tag);                                                                     \
    return 0;                                                                                   \
  }                                                                                             \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {                     \
    formatfuzz::ReadThroughClass(className, data, size);                                        \
    return 0;                                                                                   \
  }
