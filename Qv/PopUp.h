// PopUp (class id 0xC0000, superclass Button): a button that opens a
// pop-up. The pop-up is either a borderless window showing the content
// group (or what a Qv_PopUpOpening listener stored in the content slot),
// or, with Qv_SetPopUpNativeMenu 1, a menu drawn by the toolkit from the
// content's entries (MenuItem, Text, Space as separator; groups
// flattened). Either way the pop-up tracks the pointer and the keys
// modally (the pointer is grabbed) until a choice is made, a click lands
// outside, or Escape is pressed; the choice, the handle of the chosen
// object, is notified on Qv_ClosePopUp.
//
// | id       | name                  | argument   | effect                                     |
// |----------|-----------------------|------------|--------------------------------------------|
// | 0xC000A  | Qv_SetPopUpChildMode  | 0 / 1      | 1: members added go to the content group   |
// | 0xC0014  | Qv_SetPopUpPos        | placement  | 0 pointer, 1 and 4 over the button, 2      |
// |          |                       |            | right of it (left near the screen's right  |
// |          |                       |            | edge), 8 below it, 0x10 above its top-left,|
// |          |                       |            | 0x20 centred on the pointer above it; an   |
// |          |                       |            | object handle: that entry under the pointer|
// | 0xC0015  | Qv_GetPopUpPos        | -          | the placement                              |
// | 0x90190  | Qv_SetWindowOffsetX   | pixels     | (the Window's ids) added to the position   |
// | 0x9019A  | Qv_SetWindowOffsetY   | pixels     |                                            |
// | 0xC00A0  | Qv_SetPopUpNativeMenu | 0 / 1      | show the content as a menu                 |
// | 0xC0082  | Qv_PopUpOpening       | -          | notification before opening: the content   |
// |          |                       |            | slot's address                             |
// | 0xC0064  | Qv_ClosePopUp         | choice     | closes; a nonzero choice is notified first |
// | 0xC006E  | Qv_PopUpClosed        | -          | notification after closing (the content)   |
// | 0xC00AA  | Qv_GetPopUpContent    | -          | the content group                          |
// Qv_SelectObject opens, Qv_DeselectObject closes. A left or right press
// on the button opens. Menus open only on their window's thread; asked
// on another thread the opening is posted there.
#pragma once

#include "Qv/main.h"

struct Window;

constexpr ULONG Qv_PopUpClassID = 0xC0000;

#define QV_POPUP_METHODS(M, A)                                                                 \
  A(Qv_SetPopUpChildMode, 0xC000A, Qv_MethodSetter, 0, Qv_FormatLong, 0, 1)                     \
  A(Qv_SetPopUpPos, 0xC0014, Qv_MethodSetter, Qv_GetPopUpPos, Qv_FormatHex, QV_ANY)             \
  A(Qv_GetPopUpPos, 0xC0015, Qv_MethodGetter, Qv_SetPopUpPos, Qv_FormatHex, QV_ANY)             \
  M(Qv_ClosePopUp, 0xC0064)                                                                   \
  M(Qv_PopUpClosed, 0xC006E)                                                                  \
  M(Qv_PopUpOpening, 0xC0082)                                                                 \
  A(Qv_SetPopUpNativeMenu, 0xC00A0, Qv_MethodSetter, 0, Qv_FormatLong, 0, 1)                    \
  M(Qv_GetPopUpContent, 0xC00AA)

QV_DECLARE_METHODS(QV_POPUP_METHODS);
QV_METHOD_TABLE(Qv_PopUpMethods, Qv_PopUpClassID, QV_POPUP_METHODS);

// Placements (Qv_SetPopUpPos).
enum : ULONG {
  Qv_PopUpAtPointer = 0,
  Qv_PopUpOverButton = 1,
  Qv_PopUpRightOfButton = 2,
  Qv_PopUpOverButton2 = 4,
  Qv_PopUpBelowButton = 8,
  Qv_PopUpAboveButton = 0x10,
  // Centred on the pointer, its top half a button height above the
  // button's: a slider's pop-up moved by its vertical offset puts the knob
  // at the button where the press opened it.
  Qv_PopUpCentredAbove = 0x20,
};

// The host window of the pop-up open at nesting level `level` (0 the
// outermost), NULL when none is open; and how many are open. For tests
// and for the screenshot of an open menu.
struct Window *Qv_GetOpenPopUpWindow(ULONG level);
ULONG Qv_GetOpenPopUpCount();

ULONG Qv_InitPopUpClass(Qv_GlobalData *gd);
void Qv_CleanupPopUpClass();
