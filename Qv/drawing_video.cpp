// Raw pixel buffers for a screen.
#include <cstdlib>

#include "Qv/DrawInfo.h"

namespace {

struct VideoData {
  UBYTE *buffer;  // the first word of the record
};

constexpr uint64_t kMaxVideoBytes = uint64_t{1} << 32;

}  // namespace

void *Qv__AllocVideoData(Screen *, ULONG width, ULONG height, ULONG bitsPerPixel, UBYTE **buffer,
                         ULONG *bytesPerRow) {
  if (buffer) *buffer = nullptr;
  auto *record = static_cast<VideoData *>(std::calloc(1, sizeof(VideoData)));
  if (!record) return nullptr;
  // A screen's buffer: anything beyond 4 GiB, or a size that overflows,
  // is refused rather than wrapped round.
  uint64_t size = 0;
  const bool overflow = __builtin_mul_overflow(uint64_t{width} + 16, uint64_t{height}, &size) ||
                        __builtin_mul_overflow(size, uint64_t{bitsPerPixel}, &size);
  size = size / 8 + 1024;
  record->buffer = !overflow && size <= kMaxVideoBytes ? static_cast<UBYTE *>(std::malloc(size)) : nullptr;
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
