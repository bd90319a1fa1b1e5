// ToolButton (class id 0x490000, superclass Group): a toolbar button that
// steps through state pictures. Picture 0 is the up state; each click
// after the first steps to the next picture, wrapping to 1 past the last.
// Its members (Qv_AddTail: BitMap pictures) go into a stacked group that
// shows the picture of the state; the other list ids go there too.
//
// | id       | name                   | argument | effect                                    |
// |----------|------------------------|----------|-------------------------------------------|
// | 0x49000A | Qv_SetToolButtonState  | state    | shows that picture (1 when past the last);|
// |          |                        |          | also the notification; returns the state  |
// | 0x490014 | Qv_GetToolButtonState  | -        | the state                                 |
// Qv_SelectObject from state 0 sets state 1; Qv_DeselectObject returns to
// state 0 and fires Qv_DeselectObject and Qv_SetToolButtonState 0. The
// picture shown always matches the state.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_ToolButtonClassID = 0x490000;

enum : ULONG {
  Qv_SetToolButtonState = 0x49000A,
  Qv_GetToolButtonState = 0x490014,
};

ULONG Qv_InitToolButtonClass(Qv_GlobalData *gd);
void Qv_CleanupToolButtonClass();
