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
#include "fuzz_file.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace formatfuzz {

inline void Start(const char *tag) {
  fuzzfile::Prepare(tag, "fuzz.img");
  QVIO_InitLibraryClasses(Qv_Init());
}

inline void ReadThroughClass(const char *className, const uint8_t *data, size_t size) {
  if (size > 1024 * 1024) return;
  if (!fuzzfile::Write(data, size)) std::abort();
  const ULONG object = Qv_CreateObject(className);
  if (!object) std::abort();
  std::FILE *stream = std::fopen(fuzzfile::Path().c_str(), "rb");
  if (!stream) std::abort();
  auto *buffer = static_cast<QVIO_ImageBuffer *>(std::calloc(1, sizeof(QVIO_ImageBuffer)));
  auto *header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  UBYTE peek[512] = {};
  std::memcpy(peek, data, size < sizeof peek ? size : sizeof peek);
  NewList(&buffer->layers);
  buffer->header = header;
  header->buffer = buffer;
  header->peek = peek;
  header->peek_length = sizeof peek;
  header->file_size = ULONG(size);
  header->file_name = fuzzfile::Path().data();
  header->stream = stream;
  header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  header->pref_grey_type = QVIO_BUF_GREY8;
  header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
  header->pref_float_type = QVIO_BUF_RGBFLOAT;
  header->rows_per_step = 32;
  // The driver's plausibility check: sides of 1 to 65536.
  if (Qv_DoMethod(object, Qv_QVIOIdentify, header) == QVIO_OK && buffer->width && buffer->height &&
      buffer->width <= 65536 && buffer->height <= 65536 && uint64_t(buffer->width) * buffer->height <= (1u << 22) &&
      QVIO_AllocBufferMem(buffer)) {
    std::fseek(stream, 0, SEEK_SET);
    Qv_DoMethod(object, Qv_QVIOLoad, header);
  }
  header->peek = nullptr;
  header->file_name = nullptr;
  header->stream = nullptr;
  std::fclose(stream);
  QVIO_FreeBuffer(buffer);
  Qv_DisposeObject(object);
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
