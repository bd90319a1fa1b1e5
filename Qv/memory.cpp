// The toolkit's memory calls over the process heap.
//
// A request for 0 bytes still yields a block of its own, so that NULL
// always means failure.
#include "Qv/memory.h"

#include <cstdint>
#include <cstdlib>

namespace {

size_t AtLeastOne(size_t size) { return size ? size : 1; }

}  // namespace

void *Qv_AllocMem(size_t size) { return std::malloc(AtLeastOne(size)); }

void *Qv_AllocMemQuick(size_t size) { return std::malloc(AtLeastOne(size)); }

void *Qv_AllocMemClear(size_t size) { return std::calloc(1, AtLeastOne(size)); }

void *Qv_Calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;  // count x size overflows
  return std::calloc(1, AtLeastOne(count * size));
}
