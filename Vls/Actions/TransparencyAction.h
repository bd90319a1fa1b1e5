// TransparencyAction (class id 0x13AA0000, superclass RootAction): a change
// of the paint medium's size and pressure for painting transparency. A
// value of -1 was not set (the start value) and is not applied; the preset
// name is kept and stored but not applied. The step has no undo of its own:
// RootAction's applies.
//
//   id          name                       args     result
//   0x110014    Qv_SetMediaSize            value    0   (stored, -32768..32767) and the getter 0x11001E
//   0x110028    Qv_SetMediaPressure        value    0   (stored) and the getter 0x110032
//   0x100068    Qv_SetImageMediaName       name     0   copied, 127 bytes at most (stored); getter 0x100072
//   0x13890029  Qv_SetActionImage          image    kept, then passed on
//   0x13890014  Qv_PerformAction / Preview -        1: the size, then the pressure, each when set
//
// The application does not register the class at
// start-up: a class library that wants it calls Qv_InitTransparencyActionClass.
#pragma once

#include "Qv/main.h"

enum : ULONG {
  QvClassID_TransparencyAction = 0x13AA0000,
};

ULONG Qv_InitTransparencyActionClass(Qv_GlobalData *gd);
void Qv_CleanupTransparencyActionClass();
