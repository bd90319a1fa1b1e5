// Signals: each task has 32 signal bits. Wait blocks until another thread
// signals the task; SetSignal reads and changes the received bits;
// AllocSignal hands out bits 16 to 31 for message ports.
#pragma once

#include "host/exec/tasks.h"
#include "host/exec/types.h"

// Waits until any signal reaches the calling task, unless a bit of mask has
// already been received. Returns every received bit and clears the bits of
// mask (only those). Any Signal ends the wait, so callers test the result
// and wait again when nothing they care for came.
ULONG Wait(ULONG mask);

// ORs bits into the task's received bits, marks it signalled and wakes it.
void Signal(Task *task, ULONG bits);

// Returns the calling task's received bits as they were; when mask is not 0
// they become (received & ~mask) | newBits. Never wakes anybody.
ULONG SetSignal(ULONG newBits, ULONG mask);

// -1: the lowest free bit from 16 to 31 (its received bit cleared), or -1
// with "\n\n***** No signals left!\n" on standard output when none is free.
// 0 to 31: that bit, or -1 when it is taken. Any other number: -1.
BYTE AllocSignal(LONG signalNumber);

// Frees the bit in the calling task's allocated bits; its received state
// stays. Numbers outside 0 to 31 are ignored.
void FreeSignal(LONG signalNumber);
