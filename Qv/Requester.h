// Asking the user: message boxes, modal requesters around any object tree,
// placing a requester beside the main window, and handing a document or
// address to the desktop.
//
// Qv_MessageBoxA(title, text, type): a modal toolkit window with the text
// and its buttons; further arguments are not read. Returns 1 for OK or
// Yes, else 0 (Escape and the close box answer as Cancel or No). Before the
// screen exists (or without a display) the text goes to standard error;
// an OK-only box then answers 1 and a question 0.
//   type 1, 8  OK (a warning)
//   type 4     Yes and No
//   other      OK and Cancel
//
// Qv_ShowRequesterA(title, object, type, parent, flags, tags; the
// variable-argument form's tags end with QvTAG_Done): shows the
// object above "Ok" and "Cancel" (Return and Escape) in a new modal window
// that is added to `parent` while it is open, and sleeps until it is
// answered (ended early by the calling task's stop signal). 1 for Ok, 0 for
// Cancel, the close box or a window that could not be made. Type 1 hides
// Cancel. Flags: Qv_RequesterDisposeAfter disposes the object afterwards,
// Qv_RequesterDisposeOnCancel when the answer is not Ok. Tags:
// Qv_SetWindowDefaultW / H (230 each), Qv_SetWindowID (geometry memory; a
// nonzero id also places the window beside the main window). The object is
// lent to the window and taken back before the window goes.
//
// Qv_TakeBackFromWindow(window, object): takes a lent object out of its
// group inside `window`. The removal runs on the window's thread, so that
// thread is never half way through drawing the object when it leaves; the
// call returns once the object is out (it is removed here after a timeout,
// or when the window has no thread). 1 when the object had a parent.
//
// Qv_ExecuteCommand(target, ignored): opens the document, folder or
// address with the desktop's opener (xdg-open, started directly with the
// target as its one argument, never through a shell). A target that starts
// with '-' is refused (it would be read as an option). 1 when the opener
// reported success.
#pragma once

#include <array>
#include <string>

#include "host/exec/tags.h"
#include "host/exec/types.h"

enum : ULONG {
  Qv_MessageWarning = 1,
  Qv_MessageOkCancel = 2,
  Qv_MessageYesNo = 4,
  Qv_MessageWarning2 = 8,
};

enum : ULONG {
  Qv_RequesterOkOnly = 1,
  Qv_RequesterDisposeAfter = 0x10,
  Qv_RequesterDisposeOnCancel = 0x20,
};

ULONG Qv_MessageBoxA(CONST_STRPTR title, CONST_STRPTR text, ULONG type);
// The text a message box shows: lines over 60 characters folded at a
// blank, else after a '/', else at the limit.
std::string Qv__FoldMessageText(const std::string &text);
// The form with further arguments, which are not read.
template <class... Args>
inline ULONG Qv_MessageBox(CONST_STRPTR title, CONST_STRPTR text, ULONG type, Args...) {
  return Qv_MessageBoxA(title, text, type);
}
ULONG Qv_ShowRequesterA(CONST_STRPTR title, ULONG object, ULONG type, ULONG parent, ULONG flags,
                        const struct TagItem *tags);
template <class... Args>
inline ULONG Qv_ShowRequester(CONST_STRPTR title, ULONG object, ULONG type, ULONG parent, ULONG flags,
                              Args... tagsAndValues) {
  const auto tags = Qv_TagList(tagsAndValues...);
  return Qv_ShowRequesterA(title, object, type, parent, flags, tags.data());
}
void Qv_AlignRequestorPosition(ULONG window);
ULONG Qv_TakeBackFromWindow(ULONG window, ULONG object);
ULONG Qv_ExecuteCommand(CONST_STRPTR target, IPTR ignored);
