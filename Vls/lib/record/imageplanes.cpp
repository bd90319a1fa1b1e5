// Pixel planes: allocation, freeing and the size checks made before any
// plane is allocated.
//
// Block layout: rows + 1 row pointers (the last one null, which lets
// Qv_ImageDataRows count the rows), then row 0 on the first 64-byte boundary
// after them, each further row one stride on. The block ends at least 64
// bytes after the last row so that a wide load of the last row's stride never
// leaves it.
#include "Vls/lib/record/imageplanes.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kRowAlign = 64;

// Bytes per pixel of a plane of the depth; 0 for a depth without planes.
uint64_t BytesPerPixel(ULONG depth) {
  switch (depth) {
    case 8: return 1;
    case 24: return 3;
    case 32:
    case 96: return 4;
    default: return 0;
  }
}

// Row stride in 64 bits; 0 for a bad depth or width.
uint64_t Stride64(ULONG width, ULONG depth) {
  uint64_t bpp = BytesPerPixel(depth);
  if (bpp == 0 || width == 0 || width > QV_IMAGE_MAX_SIDE) return 0;
  return (uint64_t(width) * bpp + kRowAlign - 1) / kRowAlign * kRowAlign;
}

}  // namespace

ULONG Qv_ImageDataStride(ULONG width, ULONG depth) {
  return static_cast<ULONG>(Stride64(width, depth));
}

BOOL Qv_CheckImageSize(ULONG width, ULONG height, ULONG depth) {
  uint64_t stride = Stride64(width, depth);
  if (stride == 0 || height == 0 || height > QV_IMAGE_MAX_SIDE) return FALSE;
  // The tallest plane of a record has height + 4 rows.
  uint64_t bytes = (stride + sizeof(void *)) * (uint64_t(height) + 4);
  return bytes <= QV_IMAGE_MAX_PLANE_BYTES ? TRUE : FALSE;
}

APTR Qv_AllocImageData(ULONG width, ULONG rows, ULONG depth) {
  uint64_t stride = Stride64(width, depth);
  if (stride == 0 || rows == 0 || rows > QV_IMAGE_MAX_SIDE + 4) return nullptr;
  uint64_t pointers = (uint64_t(rows) + 1) * sizeof(void *);
  uint64_t pixels = stride * rows;
  if (pixels > QV_IMAGE_MAX_PLANE_BYTES) return nullptr;
  // Slack for aligning row 0, plus a spare tail of at least 64 bytes.
  uint64_t total = pointers + pixels + 2 * kRowAlign;
  auto *block = static_cast<UBYTE *>(std::calloc(1, static_cast<size_t>(total)));
  if (!block) return nullptr;
  auto **row_ptrs = reinterpret_cast<UBYTE **>(block);
  uintptr_t first = reinterpret_cast<uintptr_t>(block) + pointers;
  first = (first + kRowAlign - 1) & ~uintptr_t(kRowAlign - 1);
  auto *row = reinterpret_cast<UBYTE *>(first);
  for (ULONG y = 0; y < rows; ++y, row += stride) row_ptrs[y] = row;
  row_ptrs[rows] = nullptr;
  return block;
}

void Qv_FreeImageData(APTR plane) { std::free(plane); }

ULONG Qv_ImageDataRows(const void *plane) {
  if (!plane) return 0;
  auto *const *row_ptrs = static_cast<const UBYTE *const *>(plane);
  ULONG rows = 0;
  while (row_ptrs[rows]) ++rows;
  return rows;
}
