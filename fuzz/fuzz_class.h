// Fuzz targets that read an input through one format class as the load
// driver would: the file written by fuzz_file.h, a peek of its first 512
// bytes, its stream, the driver's preferred types; identify, then (when it
// answers a size the driver accepts and the memory is had) load. Pictures
// above four megapixels are only identified: their memory would make each
// run slow without reaching more code.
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
  const bool identified = Qv_DoMethod(object, identify, header) == QVIO_OK;
  const bool plausible = buffer->width && buffer->height && buffer->width <= 65536 && buffer->height <= 65536 &&
                         uint64_t(buffer->width) * buffer->height <= (1u << 22);
  if (identified && !buffer->preview_decoded && plausible && QVIO_AllocBufferMem(buffer)) {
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
// through a fresh object of the class, in full and (withPreview) as a
// preview.
inline int FuzzClass(const char *className, const uint8_t *data, size_t size, bool withPreview = true) {
  if (size > 1024 * 1024) return 0;
  if (!Write(data, size)) std::abort();
  const ULONG object = Qv_CreateObject(className);
  if (!object) std::abort();
  ReadThroughClass(object, data, size, false);
  if (withPreview) ReadThroughClass(object, data, size, true);
  Qv_DisposeObject(object);
  return 0;
}

}  // namespace fuzzfile
