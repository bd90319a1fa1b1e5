// Qv_DynamicMemory: a growable buffer that collects bytes and 16- and
// 32-bit words for writers of binary formats (IPTC blocks, records of the
// native format).
//
// Words are written little-endian, or big-endian when the buffer's flags
// are exactly QvDYNMEM_BigEndian (1); the flags keep the low two bits of
// the creation flags, so 3 writes little-endian.
//
// Writes go to `position`, which is the length unless a writer moves it
// back to rewrite bytes already written (a length field filled in later,
// say); the length is then the furthest byte ever written. A position
// moved past the length leaves zero bytes in the gap.
#pragma once

#include "host/exec/types.h"

#include <cstddef>

struct TagItem;

enum : ULONG {
  QvDYNMEM_BigEndian = 1,
};

struct Qv_DynamicMemory {
  UBYTE *data;      // one contiguous block of at least length bytes
  size_t length;    // bytes written
  size_t capacity;  // bytes the block holds
  size_t position;  // where the next write goes
  ULONG flags;      // creation flags & 3
};

// A new empty buffer; the tag list is not read. NULL on failure.
Qv_DynamicMemory *Qv_InitDynamicMemoryA(ULONG flags, const TagItem *tags);

template <class... Tags>
Qv_DynamicMemory *Qv_InitDynamicMemory(ULONG flags, Tags... /*tags*/) {
  return Qv_InitDynamicMemoryA(flags, nullptr);
}

// Frees the data and the buffer; NULL is ignored.
void Qv_CleanupDynamicMemory(Qv_DynamicMemory *buffer);

// Writes n bytes at the position. 1, or 0 when memory runs out or the size
// overflows (the buffer is unchanged then).
ULONG Qv_WriteDynamicMemory(Qv_DynamicMemory *buffer, const void *bytes, size_t n);

// Writes a 32-bit, the low 16 bits or the low 8 bits of value, in the
// buffer's byte order. 1, or 0 as for Qv_WriteDynamicMemory.
ULONG Qv_WriteDynamicMemoryULONG(Qv_DynamicMemory *buffer, ULONG value);
ULONG Qv_WriteDynamicMemoryUWORD(Qv_DynamicMemory *buffer, ULONG value);
ULONG Qv_WriteDynamicMemoryUBYTE(Qv_DynamicMemory *buffer, ULONG value);
