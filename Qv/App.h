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
// Group ids answered: Qv_OpenObject is the run method (0); Qv_CloseObject
// sends QvSIGF_Stop to the owner (0).
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_AppClassID = 0x70000;

// The class's methods (Qv/main_class.h). The texts are kept by pointer; the
// number is kept multiplied by 3. None is read back or stored; setters
// answer 0.
#define QV_APP_METHODS(M, A)                                                \
  A(Qv_SetAppName, 0x7001E, Qv_MethodSetter, 0, Qv_FormatString, QV_ANY)     \
  A(Qv_SetAppTitle, 0x70028, Qv_MethodSetter, 0, Qv_FormatString, QV_ANY)    \
  A(Qv_SetAppInfo, 0x70032, Qv_MethodSetter, 0, Qv_FormatString, QV_ANY)     \
  A(Qv_SetAppNumber, 0x7003C, Qv_MethodSetter, 0, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_APP_METHODS);
QV_METHOD_TABLE(Qv_AppMethods, Qv_AppClassID, QV_APP_METHODS);

ULONG Qv_InitAppClass(Qv_GlobalData *gd);
void Qv_CleanupAppClass();

// Called by the run method once the stop signal came, before the members
// close: the toolkit ends there what window threads still wait for (its
// requesters), so that closing their windows does not wait on them. Set at
// start-up; null for none.
using Qv_AppRunEndedHook = void (*)();
void Qv_SetAppRunEndedHook(Qv_AppRunEndedHook hook);
