// Fuzz targets that read an input through one format class as the load
// driver would: the file written by fuzz_file.h, a peek of its first 512
// bytes, its stream, the driver's preferred types; identify, then (when it
// answers QVIO_OK and the size policy allows the memory) load.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Qv/main.h"
#include "fuzz_file.h"
#include "qvio/qvio.h"

namespace fuzzfile {

inline void ReadThroughClass(ULONG object, const uint8_t *data, size_t size, bool preview) {
  auto *buffer = static_cast<QVIO_ImageBuffer *>(std::calloc(1, sizeof(QVIO_ImageBuffer)));
  auto *header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  if (!buffer || !header) std::abort();
  UBYTE peek[512] = {};
  std::memcpy(peek, data, size < sizeof peek ? size : sizeof peek);
  NewList(&buffer->layers);
  buffer->header = header;
  header->buffer = buffer;
  header->peek = peek;
  header->peek_length = sizeof peek;
  header->file_size = ULONG(size);
  header->file_name = Path().data();
  header->stream = std::fopen(Path().c_str(), "rb");
  header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  header->pref_grey_type = QVIO_BUF_GREY8;
  header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
  header->pref_float_type = QVIO_BUF_RGBFLOAT;
  header->rows_per_step = 32;
  const ULONG identify = preview ? Qv_QVIOIdentifyPreview : Qv_QVIOIdentify;
  const ULONG load = preview ? Qv_QVIOLoadPreview : Qv_QVIOLoad;
  // The driver's plausibility check (sides of 1 to 65536), and a cap on the
  // pixels so that a fuzzer's run is not spent filling huge buffers.
  if (Qv_DoMethod(object, identify, header) == QVIO_OK && !buffer->preview_decoded && buffer->width &&
      buffer->height && buffer->width <= 65536 && buffer->height <= 65536 &&
      uint64_t(buffer->width) * buffer->height <= (1u << 22) && QVIO_AllocBufferMem(buffer)) {
    if (header->stream) std::fseek(header->stream, 0, SEEK_SET);
    Qv_DoMethod(object, load, header);
  }
  if (header->stream) std::fclose(header->stream);
  header->stream = nullptr;
  header->peek = nullptr;
  header->file_name = nullptr;
  QVIO_FreeBuffer(buffer);
}

// The body of a format class's fuzz target: the input as a whole file read
// through a fresh object of the class, in full and as a preview; configure
// (may be null) sets each object up first.
inline int FuzzClass(const char *className, const uint8_t *data, size_t size, void (*configure)(ULONG) = nullptr) {
  if (size > 1024 * 1024) return 0;
  if (!Write(data, size)) std::abort();
  for (bool preview : {false, true}) {
    const ULONG object = Qv_CreateObject(className);
    if (!object) std::abort();
    if (configure) configure(object);
    ReadThroughClass(object, data, size, preview);
    Qv_DisposeObject(object);
  }
  return 0;
}

}  // namespace fuzzfile
