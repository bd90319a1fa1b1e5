// StringEdit (class id 0x1E0000, superclass Root): the text field.
//
// The field draws and edits its text itself: a press inside gives it the
// keyboard focus (caret at the pointer; Shift extends the selection; a drag
// selects), and while focused it takes typed characters and the editing
// keys: Left/Right (Ctrl: by word), Home/End (Ctrl in multi-line fields:
// whole text), Up/Down in multi-line fields, Shift with any of them to
// select, Backspace, Delete, Return (a newline in multi-line fields,
// otherwise it confirms the text), Tab and Shift+Tab (the text is confirmed
// and the next or previous field of the window, in the order input reaches
// them, takes the keys with its text selected; round from the last to the
// first), Ctrl+A select all, Ctrl+C / Ctrl+X /
// Ctrl+V (and Ctrl+Insert / Shift+Delete / Shift+Insert) through the
// clipboard (Qv/Clipboard.h; password fields never copy or cut).
//
// Listeners hear of the text when it is confirmed: by Qv_SetStringEditText
// and Qv_SetNumericValue at once, and for typed text when the field loses
// the focus (a press elsewhere in the window, another field taking the
// focus, the window going inactive - the field takes the keys again when
// its window is the active one again - or closing), on Return in a one-line
// field, or by Qv_SyncStringEditText - each time only when the text
// differs from what they last heard. A field given Qv_SetContinuousNotify 1
// confirms typed text at each change instead. The notification is
// Qv_SetStringEditText with a copy of the text (valid while the listeners
// are told), or in numeric fields
// Qv_SetNumericValue with the text read as a number (strtol base 0). A
// text set by a listener while the field's listeners are being told is
// kept without telling them again (two fields wired to each other stop).
// Each key the field uses is also told as Qv_StringEditTyped with a copy of
// the text as it stands, before anything is confirmed, for listeners that
// follow the typing (a number field's gauge).
//
// Root ids answered: Qv_AskObjectSize, Qv_SetObjectBox, Qv_DrawObject,
// Qv_HandleIDCMP (2 for pointer events, 1 for the keys a focused field
// uses), Qv_SetDrawInfo (0 when the window closes: the typed text is
// confirmed). Group and number-field ids answered: Qv_SetGroupFrame (the
// frame round the field: 11 by default, 6 none and no inset),
// Qv_SetNumericValue (i32: shows it as "%ld" and notifies) and
// Qv_GetNumericValue (the text read by strtol). Runs on the owning
// window's thread; any thread may confirm the field (Qv_SyncStringEditText)
// or read its value and caret while the window thread types: those read
// the text under the field's own lock, and listeners hear a copy. The
// buffer Qv_GetStringEditText answers stays zero-terminated inside its
// block while it changes (its last byte is never written).
#pragma once

#include "Qv/NumericEdit.h"
#include "Qv/main.h"

constexpr ULONG Qv_StringEditClassID = 0x1E0000;

// The class's methods (Qv/main_class.h). The text setter tells its
// listeners itself (see above), so it is a method; none is stored.
//   Qv_SetStringEditText      copies at most the maximum of characters; 0
//   Qv_GetStringEditText      the buffer (UTF-8)
//   Qv_SetStringEditFlags     Qv_StringEdit* bits; 0
//   Qv_SetStringEditMaxChars  characters; the text is cut to it; 0
//   Qv_SyncStringEditText     confirms typed text
//   Qv_GetStringEditCursor    characters before the caret
//   Qv__StringEditIgnored1/2  accepted and answered with 0
//   Qv__StringEditLoseFocus   another field of the window took the focus
//   Qv_StringEditTyped        told (never sent) with the text as typed
//   Qv__StringEditTakeFocus   Tab moved the keys here: focused, all selected
//   Qv_GetStringEditFocused   1 while the field has the keys (window thread)
#define QV_STRINGEDIT_METHODS(M, A)                                                          \
  M(Qv_SetStringEditText, 0x1E000A)                                                          \
  M(Qv_GetStringEditText, 0x1E0014)                                                          \
  A(Qv_SetStringEditFlags, 0x1E001E, Qv_MethodSetter, 0, Qv_FormatHex, QV_ANY)                \
  M(Qv_SetStringEditMaxChars, 0x1E0028)                                                      \
  M(Qv__StringEditIgnored1, 0x1E0046)                                                        \
  M(Qv__StringEditIgnored2, 0x1E0050)                                                        \
  M(Qv_SyncStringEditText, 0x1E005A)                                                         \
  M(Qv_GetStringEditCursor, 0x1E0064)                                                        \
  M(Qv__StringEditLoseFocus, 0x1E006E)                                                      \
  M(Qv_StringEditTyped, 0x1E0078)                                                            \
  M(Qv__StringEditTakeFocus, 0x1E0082)                                                      \
  M(Qv_GetStringEditFocused, 0x1E008C)

QV_DECLARE_METHODS(QV_STRINGEDIT_METHODS);
QV_METHOD_TABLE(Qv_StringEditMethods, Qv_StringEditClassID, QV_STRINGEDIT_METHODS);

// Flags (Qv_SetStringEditFlags).
enum : ULONG {
  Qv_StringEditNumeric = 1,
  Qv_StringEditMultiLine = 8,
  Qv_StringEditPassword = 16,
};

// Frame styles of the field (Qv_SetGroupFrame).
enum : ULONG {
  Qv_StringEditFrameNone = 6,
  Qv_StringEditFrameRecessed = 11,
};

constexpr ULONG Qv_StringEditDefaultMaxChars = 256;

ULONG Qv_InitStringEditClass(Qv_GlobalData *gd);
void Qv_CleanupStringEditClass();
