// The toolkit's memory calls over the process heap.
#include "Qv/memory.h"

#include <cstdint>
#include <cstdlib>

void *Qv_AllocMem(size_t size) { return std::malloc(size); }

void *Qv_AllocMemQuick(size_t size) { return std::malloc(size); }

void *Qv_AllocMemClear(size_t size) { return std::calloc(1, size); }

void *Qv_Calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;  // count x size overflows
  return std::calloc(count, size);
}

// Weak: the task services free their blocks with the same heap call and may
// define these names themselves; either definition is the heap's free.
__attribute__((weak)) void Qv_FreeMem(void *block) { std::free(block); }

__attribute__((weak)) void Qv_FreeMemQuick(void *block) { std::free(block); }
