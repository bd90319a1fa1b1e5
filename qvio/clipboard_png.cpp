// PNG in memory for the clipboard (qvio/clipboard_png.h).
#include "qvio/clipboard_png.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "qvio/qvio.h"

namespace qvio::clippng {
namespace {

// Converts between PNG bytes in memory and an image buffer, with 8-bit RGB rows as the form in
// between. ReadSize and Decode both open the data through Begin, which applies the size limits, so
// a caller can learn the size, allocate the buffer and then decode. Encode goes the other way and
// applies the same limit on the sides.
constexpr ULONG kMostSide = 65536;
// The side limit alone is not enough: 65536 x 65536 pixels at 3 bytes would be about 12.9 billion
// bytes.
constexpr uint64_t kMostBytes = uint64_t(1) << 31;

struct Image {
  png_image image;
  Image() {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  // Frees what libpng attached to the image on every return path, including the early ones.
  ~Image() { png_image_free(&image); }
};

bool Begin(const std::string &png, Image *read) {
  return !png.empty() && png_image_begin_read_from_memory(&read->image, png.data(), png.size()) != 0 &&
         read->image.width >= 1 && read->image.height >= 1 && read->image.width <= kMostSide &&
         read->image.height <= kMostSide && uint64_t(read->image.width) * read->image.height * 3 <= kMostBytes;
}

}  // namespace

bool ReadSize(const std::string &png, ULONG *width, ULONG *height) {
  Image read;
  if (!Begin(png, &read)) return false;
  *width = read.image.width;
  *height = read.image.height;
  return true;
}

ULONG Decode(const std::string &png, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  Image read;
  if (!Begin(png, &read) || read.image.width != b->width || read.image.height != b->height) return QVIO_BADDATA;
  // Must come before PNG_IMAGE_SIZE and PNG_IMAGE_ROW_STRIDE, which compute from the format.
  read.image.format = PNG_FORMAT_RGB;
  std::vector<UBYTE> pixels;
  try {
    pixels.resize(PNG_IMAGE_SIZE(read.image));
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  png_color white{255, 255, 255};
  const png_int_32 stride = png_int_32(PNG_IMAGE_ROW_STRIDE(read.image));
  if (!png_image_finish_read(&read.image, &white, pixels.data(), stride, nullptr)) return QVIO_BADDATA;
  QVIO_SetBufferData(b, 0, 0, LONG(b->width), LONG(b->height), ULONG(stride), QVIO_PIX_RGB24, pixels.data());
  return QVIO_OK;
}

ULONG Encode(QVIO_Header *header, std::string *png) {
  QVIO_ImageBuffer *b = header->buffer;
  if (!b || !b->width || !b->height || b->width > kMostSide || b->height > kMostSide) return QVIO_BADDATA;
  std::vector<UBYTE> pixels;
  try {
    pixels.resize(size_t(b->width) * b->height * 3);
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  if (!QVIO_GetBufferData(b, 0, 0, LONG(b->width), LONG(b->height), b->width * 3, QVIO_PIX_RGB24, pixels.data()))
    return QVIO_BADDATA;
  Image write;
  write.image.width = b->width;
  write.image.height = b->height;
  write.image.format = PNG_FORMAT_RGB;
  png_alloc_size_t bytes = 0;
  // With no memory given, this call only works out the size. Row stride 0 means tightly packed
  // rows, as pixels holds them.
  if (!png_image_write_to_memory(&write.image, nullptr, &bytes, 0, pixels.data(), 0, nullptr)) return QVIO_BADDATA;
  try {
    png->resize(bytes);
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  if (!png_image_write_to_memory(&write.image, png->data(), &bytes, 0, pixels.data(), 0, nullptr)) return QVIO_BADDATA;
  // The second call sets bytes to the length really written.
  png->resize(bytes);
  return QVIO_OK;
}

}  // namespace qvio::clippng
