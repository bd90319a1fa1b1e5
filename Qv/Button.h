// Button (class id 0x30000, superclass Group): the toolkit's push button.
// Its members (a Text, a VectorImage, a BitMap or any layout) form the face;
// the Group part draws the frame: style 4 released, 5 pressed. It is also
// the base of PopUp, and so of every menu entry and chooser.
//
// | id       | name                 | argument  | effect                                     |
// |----------|----------------------|-----------|--------------------------------------------|
// | 0x3000A  | Qv_SetButtonFlat     | byte      | frames 6 / 8; a flat button shows no press |
// | 0x30014  | Qv_SetButtonToggle   | byte      | toggles on each press (notifies on press)  |
// | 0x3001E  | Qv_SetButtonFrame    | byte      | pressed frame style; released style 10 for |
// |          |                      |           | 9, 15 for 14, 17 for 16 (tabs, separators) |
// | 0x30028  | Qv_ButtonPressed     | -         | notification: a press completed            |
// | 0x30032  | Qv_SetButtonSelected | word      | selects (nonzero) or deselects             |
// | 0x3003C  | Qv_GetButtonSelected | -         | 1 while selected                           |
// | 0x4A000A | Qv_SetShortcutKey    | character | typed character that presses it; returns it|
// | 0x4A0014 | Qv_GetShortcutKey    | -         | the shortcut key                           |
// Root and Group ids answered: Qv_SelectObject / Qv_DeselectObject (and the
// ...At forms: only when the point is inside) press and release the button
// and return the top-most object (0 when nothing changed);
// Qv_SetGroupFrame 6 (flat) and 19 (flat with hover highlight);
// Qv_SetContinuousNotify (notify on press); Qv_HandleIDCMP; Qv_DragOver.
//
// Input: a left press inside selects (a toggle button toggles); the release
// over the button deselects and fires Qv_ButtonPressed once. Leaving the
// button with the button held cancels the press; coming back resumes it.
// The shortcut key (a typed character; 13 Return, 27 Escape) presses the
// button and is consumed.
#pragma once

#include "Qv/ShortcutKey.h"
#include "Qv/main.h"

constexpr ULONG Qv_ButtonClassID = 0x30000;

// The typed characters of a dialog's keys: Return presses its default
// button, Escape the one that cancels. The only button of a dialog that
// just acknowledges (OK alone) takes both keys: Qv_ShortcutReturnOrEscape.
enum : ULONG { Qv_ShortcutReturn = 13, Qv_ShortcutEscape = 27, Qv_ShortcutReturnOrEscape = 0x1B0D };

// The class's methods (Qv/main_class.h). Qv__SetButtonQuiet: the pressed
// look on (nonzero) or off with nothing notified (a PopUp's face).
#define QV_BUTTON_METHODS(M, A)                                                    \
  A(Qv_SetButtonFlat, 0x3000A, Qv_MethodSetter, 0, Qv_FormatLong, 0, 1)              \
  A(Qv_SetButtonToggle, 0x30014, Qv_MethodSetter, 0, Qv_FormatLong, 0, 1)            \
  A(Qv_SetButtonFrame, 0x3001E, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)           \
  M(Qv_ButtonPressed, 0x30028)                                                     \
  A(Qv_SetButtonSelected, 0x30032, Qv_MethodSetter, Qv_GetButtonSelected, Qv_FormatLong, QV_ANY) \
  A(Qv_GetButtonSelected, 0x3003C, Qv_MethodGetter, Qv_SetButtonSelected, Qv_FormatLong, QV_ANY) \
  M(Qv__SetButtonQuiet, 0x30046)

QV_DECLARE_METHODS(QV_BUTTON_METHODS);
QV_METHOD_TABLE(Qv_ButtonMethods, Qv_ButtonClassID, QV_BUTTON_METHODS);

// A Button also answers the shortcut-key ids Qv_SetShortcutKey and
// Qv_GetShortcutKey, declared by the class that owns them.

// Frame styles buttons use.
enum : ULONG {
  Qv_FrameButton = 4,
  Qv_FrameButtonPressed = 5,
  Qv_FrameFlat = 6,
  Qv_FrameFlatPressed = 8,
  Qv_FrameHoverFlat = 19,
};

// The first member of a group (walked in order, not into sub-groups) whose
// own class is classId; 0 when none. Composite controls find the parts
// their face was built with.
ULONG Qv_FindMemberOfClass(ULONG group, ULONG classId);

ULONG Qv_InitButtonClass(Qv_GlobalData *gd);
void Qv_CleanupButtonClass();
