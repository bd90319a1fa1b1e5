// Pixel planes: allocation, freeing and the size checks made before any
// plane is allocated.
//
// Block layout: rows + 1 row pointers (the last one null, which lets
// Qv_ImageDataRows count the rows), then row 0 on the first 64-byte boundary
// after them, each further row one stride on. The block ends at least 64
// bytes after the last row so that a wide load of the last row's stride never
// leaves it.
//
// Large blocks (a photograph's plane) are mapped from the kernel on their
// own, on a 2 MiB boundary and marked for huge pages: they come zeroed
// without being written, and their first touch costs one fault per 2 MiB
// instead of one per 4 KiB, on whichever thread fills them. Small blocks
// come from the heap. Freeing tells the two apart by a table of the mapped
// blocks (a leaf lock, held only to look a block up).
//
// A block may have more than one holder (two layers showing the same
// pixels): the same table counts the holders beyond the first, and a free
// by one of them only drops its count.
#include "Vls/lib/record/imageplanes.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "host/exec/hugeblocks.h"

namespace {

constexpr uint64_t kRowAlign = 64;
constexpr uint64_t kMappedFrom = 4ull << 20;  // blocks this large are mapped

struct MappedBlocks {
  std::mutex lock;
  std::unordered_map<void *, size_t> blocks;   // block -> length
  std::unordered_map<void *, ULONG> sharers;   // block -> holders beyond the first
};

MappedBlocks &Mapped() {
  static MappedBlocks *table = new MappedBlocks;  // outlives every static plane
  return *table;
}

// A zeroed block of `bytes` in huge pages, from the kernel; null on failure.
void *MapBlock(uint64_t bytes) {
  void *block = Qv_MapHugeBlock(size_t(bytes));
  if (!block) return nullptr;
  MappedBlocks &table = Mapped();
  std::lock_guard<std::mutex> hold(table.lock);
  table.blocks.emplace(block, size_t(bytes));
  return block;
}

// Unmaps a block MapBlock made; false for any other.
bool UnmapBlock(void *block) {
  MappedBlocks &table = Mapped();
  size_t length;
  {
    std::lock_guard<std::mutex> hold(table.lock);
    const auto it = table.blocks.find(block);
    if (it == table.blocks.end()) return false;
    length = it->second;
    table.blocks.erase(it);
  }
  Qv_UnmapHugeBlock(block, length);
  return true;
}

// One holder of a shared block lets it go: true when others still hold it.
bool DropSharer(void *block) {
  MappedBlocks &table = Mapped();
  std::lock_guard<std::mutex> hold(table.lock);
  const auto it = table.sharers.find(block);
  if (it == table.sharers.end()) return false;
  if (--it->second == 0) table.sharers.erase(it);
  return true;
}

void *AllocBlock(uint64_t bytes) {
  if (bytes >= kMappedFrom)
    if (void *block = MapBlock(bytes)) return block;
  return std::calloc(1, static_cast<size_t>(bytes));
}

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
  auto *block = static_cast<UBYTE *>(AllocBlock(total));
  if (!block) return nullptr;
  auto **row_ptrs = reinterpret_cast<UBYTE **>(block);
  uintptr_t first = reinterpret_cast<uintptr_t>(block) + pointers;
  first = (first + kRowAlign - 1) & ~uintptr_t(kRowAlign - 1);
  auto *row = reinterpret_cast<UBYTE *>(first);
  for (ULONG y = 0; y < rows; ++y, row += stride) row_ptrs[y] = row;
  row_ptrs[rows] = nullptr;
  return block;
}

void Qv_FreeImageData(APTR plane) {
  if (!plane || DropSharer(plane)) return;
  if (!UnmapBlock(plane)) std::free(plane);
}

APTR Qv_ShareImageData(APTR plane) {
  if (!plane) return nullptr;
  MappedBlocks &table = Mapped();
  std::lock_guard<std::mutex> hold(table.lock);
  ++table.sharers[plane];
  return plane;
}

ULONG Qv_ImageDataRows(const void *plane) {
  if (!plane) return 0;
  auto *const *row_ptrs = static_cast<const UBYTE *const *>(plane);
  ULONG rows = 0;
  while (row_ptrs[rows]) ++rows;
  return rows;
}
