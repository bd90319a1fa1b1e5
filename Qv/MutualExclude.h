// MutualExclude (class id 0x210000, superclass Group): radio choices. Each
// object added with Qv_AddTail becomes a row with a radio glyph in front;
// one row is active. A click on a row makes it active.
//
// | id       | name                      | argument | effect                                  |
// |----------|---------------------------|----------|-----------------------------------------|
// | 0x21000A | Qv_SetMutualExcludeActive | index    | that row (the last when too large) is   |
// |          |                           |          | active; returns its index; also the     |
// |          |                           |          | notification, fired once per change     |
// | 0x210014 | Qv_GetMutualExcludeActive | -        | the active row's index (0 when none)    |
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_MutualExcludeClassID = 0x210000;

enum : ULONG {
  Qv_SetMutualExcludeActive = 0x21000A,
  Qv_GetMutualExcludeActive = 0x210014,
};

ULONG Qv_InitMutualExcludeClass(Qv_GlobalData *gd);
void Qv_CleanupMutualExcludeClass();
