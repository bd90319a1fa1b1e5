// App (class id 0x70000, superclass Group): the root of the user interface;
// its members are Screen objects.
//
// Opening it (Qv_OpenObject, the run method) opens its members and blocks
// the calling thread until QvSIGF_Stop reaches it; closing it
// (Qv_CloseObject) from any thread sends that signal to the task that
// created the App. The members are closed before the run method returns.
//
// Registering the class starts the host layer's task services and the
// window system (the backend named by $VELLICHROME_BACKEND, X11 by default);
// its cleanup stops them.
//
// | id      | name             | argument | effect                     |
// |---------|------------------|----------|----------------------------|
// | 0x7001E | Qv_SetAppName    | text     | kept by pointer            |
// | 0x70028 | Qv_SetAppTitle   | text     | kept by pointer            |
// | 0x70032 | Qv_SetAppInfo    | text     | kept by pointer            |
// | 0x7003C | Qv_SetAppNumber  | number   | kept multiplied by 3       |
// | 0x100A0 | Qv_OpenObject    | -        | the run method; 0          |
// | 0x100A2 | Qv_CloseObject   | -        | QvSIGF_Stop to the owner   |
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_AppClassID = 0x70000;

enum : ULONG {
  Qv_SetAppName = 0x7001E,
  Qv_SetAppTitle = 0x70028,
  Qv_SetAppInfo = 0x70032,
  Qv_SetAppNumber = 0x7003C,
};

ULONG Qv_InitAppClass(Qv_GlobalData *gd);
void Qv_CleanupAppClass();
