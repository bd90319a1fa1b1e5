// The growable buffer.
//
// The block grows to at least twice its capacity, so a buffer filled by
// many small writes is moved only a logarithmic number of times; every
// size sum is checked for overflow before anything is allocated.
#include "Qv/DynamicMemory.h"

#include "Qv/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Makes room for end bytes. The first write allocates even when end is 0,
// so that data is a valid block after any successful write.
bool Reserve(Qv_DynamicMemory *buffer, size_t end) {
  if (buffer->data && end <= buffer->capacity) return true;
  size_t grown = buffer->capacity <= SIZE_MAX / 2 ? buffer->capacity * 2 : SIZE_MAX;
  size_t capacity = end > grown ? end : grown;
  // realloc of 0 bytes may free the block; ask for at least one.
  void *block = std::realloc(buffer->data, capacity ? capacity : 1);
  if (!block) return false;
  buffer->data = static_cast<UBYTE *>(block);
  buffer->capacity = capacity;
  return true;
}

ULONG WriteWord(Qv_DynamicMemory *buffer, ULONG value, size_t size) {
  UBYTE bytes[4];
  bool bigEndian = buffer && buffer->flags == QvDYNMEM_BigEndian;
  for (size_t i = 0; i < size; ++i) {
    size_t shift = 8 * (bigEndian ? size - 1 - i : i);
    bytes[i] = static_cast<UBYTE>(value >> shift);
  }
  return Qv_WriteDynamicMemory(buffer, bytes, size);
}

}  // namespace

Qv_DynamicMemory *Qv_InitDynamicMemoryA(ULONG flags, const TagItem * /*tags*/) {
  auto *buffer = static_cast<Qv_DynamicMemory *>(Qv_AllocMemClear(sizeof(Qv_DynamicMemory)));
  if (!buffer) return nullptr;
  buffer->flags = flags & 3;
  return buffer;
}

void Qv_CleanupDynamicMemory(Qv_DynamicMemory *buffer) {
  if (!buffer) return;
  std::free(buffer->data);
  Qv_FreeMem(buffer);
}

ULONG Qv_WriteDynamicMemory(Qv_DynamicMemory *buffer, const void *bytes, size_t n) {
  if (!buffer || (!bytes && n > 0)) return 0;
  size_t start = buffer->position;
  if (n > SIZE_MAX - start) return 0;
  size_t end = start + n;
  if (!Reserve(buffer, end)) return 0;
  if (start > buffer->length) std::memset(buffer->data + buffer->length, 0, start - buffer->length);
  if (n > 0) std::memcpy(buffer->data + start, bytes, n);
  buffer->position = end;
  if (end > buffer->length) buffer->length = end;
  return 1;
}

ULONG Qv_WriteDynamicMemoryULONG(Qv_DynamicMemory *buffer, ULONG value) { return WriteWord(buffer, value, 4); }

ULONG Qv_WriteDynamicMemoryUWORD(Qv_DynamicMemory *buffer, ULONG value) { return WriteWord(buffer, value, 2); }

ULONG Qv_WriteDynamicMemoryUBYTE(Qv_DynamicMemory *buffer, ULONG value) { return WriteWord(buffer, value, 1); }
