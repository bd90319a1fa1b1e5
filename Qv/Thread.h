// Thread (class id 0xF0000, superclass Root): runs an entry function on a
// task of its own.
//
// Opening the object (Qv_OpenObject) starts the task; closing it
// (Qv_CloseObject) or disposing it asks the task to stop with QvSIGF_Stop,
// sent once a tick (20 ms) until the entry function has returned, and waits
// for that. The entry function must watch for QvSIGF_Stop (poll
// SetSignal(0, 0) or Wait for it) and return promptly. The object lives on
// after its task ended and can be opened again.
//
// The entry function receives the object's user data (Root's
// Qv_SetUserData), as it was when the object was opened.
//
// | id       | name                   | argument | effect                             |
// |----------|------------------------|----------|------------------------------------|
// | 0xF000A  | Qv_SetThreadEntry      | function | the entry function; 0              |
// | 0xF0014  | Qv_SetThreadStackSize  | bytes    | passed as QvNP_StackSize (the host |
// |          |                        |          | gives every task at least 256 KiB) |
// | 0xF001E  | Qv_SetThreadName       | text     | the task name (kept by pointer)    |
// | 0xF0028  | Qv_SetThreadPriority   | value    | > 0 higher, < 0 lower              |
// | 0x100A0  | Qv_OpenObject          | -        | starts the task; 0                 |
// | 0x100A2  | Qv_CloseObject         | -        | stops the task and waits; 0        |
//
// Every other id goes to Root.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ThreadClassID = 0xF0000;

enum : ULONG {
  Qv_SetThreadEntry = 0xF000A,
  Qv_SetThreadStackSize = 0xF0014,
  Qv_SetThreadName = 0xF001E,
  Qv_SetThreadPriority = 0xF0028,
};

// An entry function; it runs on the Thread object's own task.
typedef void (*Qv_ThreadEntryFunc)(IPTR userData);

ULONG Qv_InitThreadClass(Qv_GlobalData *gd);
void Qv_CleanupThreadClass();
