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
// Root ids answered: Qv_OpenObject starts the task (0); Qv_CloseObject
// stops it and waits (0). Every other id goes to Root.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_ThreadClassID = 0xF0000;

// The class's methods (Qv/main_class.h). All four are read when the task
// starts; setters answer 0.
//   Qv_SetThreadEntry      the entry function (Qv_ThreadEntryFunc)
//   Qv_SetThreadStackSize  bytes, passed as QvNP_StackSize (the host gives
//                          every task at least 256 KiB)
//   Qv_SetThreadName       the task name (kept by pointer; 0: the default)
//   Qv_SetThreadPriority   > 0 higher, < 0 lower
#define QV_THREAD_METHODS(M, A)                                                   \
  A(Qv_SetThreadEntry, 0xF000A, Qv_MethodSetter, 0, Qv_FormatHex, QV_ANY)          \
  A(Qv_SetThreadStackSize, 0xF0014, Qv_MethodSetter, 0, Qv_FormatHex, QV_ANY)      \
  A(Qv_SetThreadName, 0xF001E, Qv_MethodSetter, 0, Qv_FormatString, QV_ANY)        \
  A(Qv_SetThreadPriority, 0xF0028, Qv_MethodSetter, 0, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_THREAD_METHODS);
QV_METHOD_TABLE(Qv_ThreadMethods, Qv_ThreadClassID, QV_THREAD_METHODS);

// An entry function; it runs on the Thread object's own task.
typedef void (*Qv_ThreadEntryFunc)(IPTR userData);

ULONG Qv_InitThreadClass(Qv_GlobalData *gd);
void Qv_CleanupThreadClass();
