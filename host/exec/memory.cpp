// Heap blocks: plain malloc/calloc/free, so that all the free calls are one.
#include "host/exec/memory.h"

#include <cstdlib>

void *AllocVec(ULONG size, ULONG flags) {
  // A zero-byte request still yields a distinct block, as callers compare
  // the result with NULL to detect failure.
  const std::size_t bytes = size ? size : 1;
  return (flags & QvMEMF_Clear) ? std::calloc(1, bytes) : std::malloc(bytes);
}

void *AllocMem(ULONG size, ULONG flags) { return AllocVec(size, flags); }

void FreeVec(void *block) { std::free(block); }
void FreeMem(void *block, ULONG) { std::free(block); }
void Qv_FreeMem(void *block) { std::free(block); }
void Qv_FreeMemQuick(void *block) { std::free(block); }
