// Fuzz targets of single format classes: each input is a whole file, written
// to a memory-backed folder (fuzz_file.h) and read through one format class
// as the load driver reads it - identify, buffer memory under the library's
// size policy, load - in full and for a preview.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qv/main.h"
#include "fuzz_file.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace formatfuzz {

// Starts the object system and the library's classes; the file gets fileName.
inline void Start(const char *tag, const char *fileName) {
  fuzzfile::Prepare(tag, fileName);
  Qv_GlobalData *gd = Qv_Init();
  QVIO_InitLibraryClasses(gd);
}

// Identifies and loads the written file through the object.
inline void ReadThroughClass(ULONG object, const uint8_t *data, size_t size, bool preview) {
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
  header->stream = std::fopen(header->file_name, "rb");
  header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  header->pref_grey_type = QVIO_BUF_GREY8;
  header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
  header->pref_float_type = QVIO_BUF_RGBFLOAT;
  header->rows_per_step = 32;
  const ULONG identify = preview ? Qv_QVIOIdentifyPreview : Qv_QVIOIdentify;
  const ULONG load = preview ? Qv_QVIOLoadPreview : Qv_QVIOLoad;
  if (header->stream && Qv_DoMethod(object, identify, header) == QVIO_OK && QVIO_AllocBufferMem(buffer))
    Qv_DoMethod(object, load, header);
  if (header->stream) std::fclose(header->stream);
  header->stream = nullptr;
  header->peek = nullptr;
  header->file_name = nullptr;
  QVIO_FreeBuffer(buffer);
}

// One input through a fresh object of the class; configure (may be null)
// sets the object up first.
inline int Run(const char *className, const uint8_t *data, size_t size, void (*configure)(ULONG) = nullptr) {
  if (size > 1024 * 1024) return 0;
  if (!fuzzfile::Write(data, size)) std::abort();
  for (bool preview : {false, true}) {
    const ULONG object = Qv_CreateObject(className);
    if (!object) std::abort();
    if (configure) configure(object);
    ReadThroughClass(object, data, size, preview);
    Qv_DisposeObject(object);
  }
  return 0;
}

}  // namespace formatfuzz
