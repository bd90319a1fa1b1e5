// The toolkit's memory calls: thin names over the process heap, so that the
// program, the I/O library, the camera plug-in and class libraries all
// allocate and free through one heap.
//
// Every block from these calls (and from AllocVec/AllocMem of the task
// services) is freed with any of Qv_FreeMem, Qv_FreeMemQuick or FreeVec.
#pragma once

#include "host/exec/memory.h"
#include "host/exec/types.h"

#include <cstddef>

// A plain block (not cleared); NULL on failure.
void *Qv_AllocMem(size_t size);
void *Qv_AllocMemQuick(size_t size);

// A zero-filled block; NULL on failure.
void *Qv_AllocMemClear(size_t size);

// A zero-filled array of count elements of size bytes; NULL on failure or
// when count x size does not fit in a size_t.
void *Qv_Calloc(size_t count, size_t size);

// Qv_FreeMem, Qv_FreeMemQuick and FreeVec (host/exec/memory.h) free a block from
// any of the above; NULL is ignored.
