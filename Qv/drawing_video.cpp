// Raw pixel buffers for a screen.
#include <cstdlib>

#include "Qv/DrawInfo.h"

namespace {

struct VideoData {
  UBYTE *buffer;  // the first word of the record
};

}  // namespace

void *Qv__AllocVideoData(Screen *, ULONG width, ULONG height, ULONG bitsPerPixel, UBYTE **buffer,
                         ULONG *bytesPerRow) {
  if (buffer) *buffer = nullptr;
  auto *record = static_cast<VideoData *>(std::calloc(1, sizeof(VideoData)));
  if (!record) return nullptr;
  // 64-bit sizes: a huge request fails instead of wrapping round.
  const uint64_t size = (uint64_t{width} + 16) * height * bitsPerPixel / 8 + 1024;
  record->buffer = size <= SIZE_MAX / 2 ? static_cast<UBYTE *>(std::malloc(size)) : nullptr;
  if (!record->buffer) {
    std::free(record);
    return nullptr;
  }
  if (buffer) *buffer = record->buffer;
  if (bytesPerRow) *bytesPerRow = static_cast<ULONG>(((uint64_t{width} * bitsPerPixel / 8) + 15) & ~uint64_t{15});
  return record;
}

void Qv__FreeVideoData(void *record) {
  if (!record) return;
  std::free(static_cast<VideoData *>(record)->buffer);
  std::free(record);
}
