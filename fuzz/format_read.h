// Fuzz targets of format classes: each input is written to a file and
// read through a class as the load driver does (identify, then, for a size
// a fuzzer can afford, the pixel memory and the load).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qv/main.h"
#include "fuzz_file.h"
#include "host/exec/lists.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace formatfuzz {

constexpr ULONG kMostPixels = 1u << 22;

inline void Start(const char *tag, const char *fileName) {
  fuzzfile::Prepare(tag, fileName);
  QVIO_InitLibraryClasses(Qv_Init());
}

// Reads the file (already written) through the object as the load driver
// does, with the given identify and load methods.
inline void ReadThrough(ULONG object, const uint8_t *data, size_t size, ULONG identify = Qv_QVIOIdentify,
                        ULONG load = Qv_QVIOLoad) {
  QVIO_ImageBuffer *buffer = static_cast<QVIO_ImageBuffer *>(std::calloc(1, sizeof(QVIO_ImageBuffer)));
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
  header->stream = std::fopen(header->file_name, "rb");
  header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  header->pref_grey_type = QVIO_BUF_GREY8;
  header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
  header->pref_float_type = QVIO_BUF_RGBFLOAT;
  header->rows_per_step = 32;
  if (Qv_DoMethod(object, identify, header) == QVIO_OK && buffer->width && buffer->height &&
      uint64_t(buffer->width) * buffer->height <= kMostPixels && QVIO_AllocBufferMem(buffer))
    Qv_DoMethod(object, load, header);
  if (header->stream) std::fclose(header->stream);
  header->stream = nullptr;
  header->peek = nullptr;
  header->file_name = nullptr;
  QVIO_FreeBuffer(buffer);
}

inline void Read(const char *className, const uint8_t *data, size_t size) {
  if (size > 1024 * 1024) return;
  if (!fuzzfile::Write(data, size)) std::abort();
  const ULONG object = Qv_CreateObject(className);
  if (!object) std::abort();
  ReadThrough(object, data, size);
  Qv_DisposeObject(object);
}

}  // namespace formatfuzz
