// Memory of the host layer: blocks from the runtime heap (malloc), so that a
// block from any of these calls may be freed by any of the free calls, and
// messages left on a port can be freed by DeleteMsgPort.
#pragma once

#include "host/exec/types.h"

// Asks for a zero-filled block; every other flag bit is ignored.
inline constexpr ULONG QvMEMF_Clear = 0x10000u;

// A block of size bytes, zero-filled with QvMEMF_Clear; NULL on failure.
void *AllocVec(ULONG size, ULONG flags);
void *AllocMem(ULONG size, ULONG flags);

// Free a block from the calls above (or malloc). NULL is ignored; FreeMem
// ignores the size.
void FreeVec(void *block);
void FreeMem(void *block, ULONG size);
void Qv_FreeMem(void *block);
void Qv_FreeMemQuick(void *block);
