// ToolButton (class id 0x490000, superclass Group): a toolbar button that
// steps through state pictures. State 0 is up and shows picture 0; each
// click after the first steps to the next state, wrapping to 1 past the
// last picture. A button with one picture is down in state 1 and shows
// that picture, framed as pressed.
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

#include "Qv/main.h"

constexpr ULONG Qv_ToolButtonClassID = 0x490000;

#define QV_TOOLBUTTON_METHODS(M, A)                                                                     \
  A(Qv_SetToolButtonState, 0x49000A, Qv_MethodSetter, Qv_GetToolButtonState, Qv_FormatLong, 0, 0x7FFF)  \
  A(Qv_GetToolButtonState, 0x490014, Qv_MethodGetter, Qv_SetToolButtonState, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_TOOLBUTTON_METHODS);
QV_METHOD_TABLE(Qv_ToolButtonMethods, Qv_ToolButtonClassID, QV_TOOLBUTTON_METHODS);

ULONG Qv_InitToolButtonClass(Qv_GlobalData *gd);
void Qv_CleanupToolButtonClass();
