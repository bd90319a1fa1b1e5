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
// | 0x90190  | Qv_SetPopUpXOffset    | pixels     | added to the position                      |
// | 0x9019A  | Qv_SetPopUpYOffset    | pixels     |                                            |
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

#include "host/exec/types.h"

struct Qv_GlobalData;
struct Window;

constexpr ULONG Qv_PopUpClassID = 0xC0000;

enum : ULONG {
  Qv_SetPopUpChildMode = 0xC000A,
  Qv_SetPopUpPos = 0xC0014,
  Qv_GetPopUpPos = 0xC0015,
  Qv_SetPopUpXOffset = 0x90190,
  Qv_SetPopUpYOffset = 0x9019A,
  Qv_ClosePopUp = 0xC0064,
  Qv_PopUpClosed = 0xC006E,
  Qv_PopUpOpening = 0xC0082,
  Qv_SetPopUpNativeMenu = 0xC00A0,
  Qv_GetPopUpContent = 0xC00AA,
};

// Placements (Qv_SetPopUpPos).
enum : ULONG {
  Qv_PopUpAtPointer = 0,
  Qv_PopUpOverButton = 1,
  Qv_PopUpRightOfButton = 2,
  Qv_PopUpOverButton2 = 4,
  Qv_PopUpBelowButton = 8,
  Qv_PopUpAboveButton = 0x10,
  Qv_PopUpCentredAbove = 0x20,
};

// The host window of the pop-up open at nesting level `level` (0 the
// outermost), NULL when none is open; and how many are open. For tests
// and for the screenshot of an open menu.
struct Window *Qv_GetOpenPopUpWindow(ULONG level);
ULONG Qv_GetOpenPopUpCount();

ULONG Qv_InitPopUpClass(Qv_GlobalData *gd);
void Qv_CleanupPopUpClass();
