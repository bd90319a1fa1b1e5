// Huge-page and small-page blocks (hugeblocks.h).
#include "host/exec/hugeblocks.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kPage = 4096;

}  // namespace

// Mapped with a huge page to spare, then trimmed to the aligned block, so
// that the block is the whole mapping and unmaps by its own address.
void *Qv_MapHugeBlock(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  // The spare 2 MiB guarantees an aligned start inside the mapping: 3 MiB mapped at 5 MiB gives a
  // block at 6 MiB, with 1 MiB trimmed from each end.
  const std::size_t length = bytes + kHugePage;
  void *mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
  const std::size_t head = aligned - start;
  // The tail cut must begin on a page boundary, so 5000 bytes keep 8192.
  const std::size_t kept = (bytes + kPage - 1) & ~(kPage - 1);
  if (head) munmap(mapping, head);
  if (length - head > kept) munmap(reinterpret_cast<void *>(aligned + kept), length - head - kept);
  void *block = reinterpret_cast<void *>(aligned);
  // A refused advice goes unreported, as the block still works in ordinary pages.
  madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void *Qv_MapSmallPageBlock(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void *block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  madvise(block, bytes, MADV_NOHUGEPAGE);
  return block;
}

void Qv_UnmapHugeBlock(void *block, std::size_t bytes) {
  // munmap works on whole pages, so the unrounded size also releases the last, partly used page.
  if (block) munmap(block, bytes);
}

void Qv_AdviseHugePages(void *block, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  // Rounds inward, start up and end down, so memory outside the block is not marked: 5 MiB from 1
  // MiB marks 2 to 6 MiB.
  const std::uintptr_t first = (start + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
  const std::uintptr_t end = (start + bytes) & ~std::uintptr_t(kHugePage - 1);
  if (block && first < end) madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
}
