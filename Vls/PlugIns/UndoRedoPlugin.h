// UndoRedoPlugin (class id 0x3E8000B, superclass RootPlugin): the toolbar's
// undo and redo panel. Four controls in a row without a header: the undo
// button, a menu of the active image's history, the redo button and a menu
// of its undone steps.
//
// The undo button takes back the newest step with the steps recorded with
// it (Qv__UndoHistoryAction); the redo button performs the newest undone
// step again. The undo menu lists the history newest first, down to the
// first step that cannot be undone, at most Qv__HistoryMenuLimit() + 1
// entries; choosing an entry undoes every step down to it. Below the list
// it offers to release the history's undo memory and to clear the history.
// The redo menu lists the undone steps; choosing one performs every step up
// to it again. Its last entry clears the undone steps.
//
// | id      | name                | effect                                   |
// |---------|---------------------|------------------------------------------|
// | 0x10154 | Qv_StoreChildObjects| 1: the panel is stored as its class name |
// Everything else goes to RootPlugin.
//
// Threads: the callbacks run on the thread of the window that shows the
// panel and hold the active image's shared lock while they run; the undo
// and redo steps take the image's exclusive lock for the whole walk, at
// its start (the owner of the only shared holds may take it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/exec/types.h"

struct Qv_Image;

constexpr ULONG Qv_UndoRedoPluginClassID = 0x3E8000B;

// The user words of the panel's buttons and fixed menu entries.
enum : ULONG {
  Qv_UndoRedoUndoButton = 0,
  Qv_UndoRedoRedoButton = 1,
  Qv_UndoMenuClear = 4,
  Qv_RedoMenuClear = 5,
  Qv_UndoMenuRelease = 6,
};

// The most history entries a menu lists, less one: half the screen's
// height in text lines of the measuring drawing context; 10 when there is
// no measuring context or screen.
ULONG Qv__HistoryMenuLimit();
// Adds to the menu group a Group holding a MenuItem (its text the step's
// name, the group's and the item's user data the entry) per entry of the
// list, newest first, stopping at the first entry that cannot be undone
// and after limit + 1 entries; below them, for the image's history, a
// separator and a row that chooses nothing (user data 0) marking where undo
// ends, and why, when it ends short of the picture as opened. 1, or 0 when
// the image cannot be locked.
ULONG Qv__FillHistoryMenu(Qv_Image *image, ULONG list, ULONG menuGroup, ULONG limit);
// The undo list's row that marks where undo ends, by QvUndoEnd_ cause.
const char *Qv__UndoEndMark(ULONG cause);
// What the user is told when undo stops at a step it cannot take back, by
// QvUndoEnd_ cause; the budget's text names the budget in force and where
// to raise it.
std::string Qv__UndoEndMessage(ULONG cause);
// The undo command (Edit > Undo, Ctrl+Z, the toolbar's Undo): undoes the
// image's newest step, or, when undo cannot take it back, answers the
// cause to tell the user (once per image and cause: QvUndoEnd_None when
// told before), or QvUndoEnd_Busy (every time) when the image could not be
// held for the undo.
ULONG Qv__UndoOrWhyNot(Qv_Image *image, ULONG replay);
// Tells the user why undo stopped or was not done (a message box waiting
// for OK); nothing for QvUndoEnd_None. Called with no image held.
void Qv__TellUndoEnd(ULONG cause);
// Tells the user that a redo was not done when Qv__RedoHistoryAction
// answered QvHistoryStep_Busy; nothing otherwise. Called with no image held.
void Qv__TellRedoOutcome(ULONG outcome);
// Asks the entries, newest first, to release their undo memory (each told
// the limit) until they released `limit` bytes together; every entry with
// a limit of 0. The bytes released.
uint64_t Qv__ReleaseHistoryMemory(ULONG list, uint64_t limit);
// "<text> (<n> KB)": n = (held - stored) / 1024, and 0 when the stored sum
// is above the held one (never a wrapped count).
void Qv__FormatMemoryLabel(char *out, size_t size, const char *text, uint64_t stored, uint64_t held);
// Undoes the image's steps newest first until `entry` was undone, an undo
// fails or the history is empty; the current layer is replayed once
// afterwards when a step asked for it. The number of steps undone.
ULONG Qv__UndoHistoryTo(Qv_Image *image, ULONG entry);
// Performs the undone steps again, newest undone first, until `entry` was
// redone or a redo fails. The number of steps redone.
ULONG Qv__RedoHistoryTo(Qv_Image *image, ULONG entry);

// The panel's notification callbacks (Qv_NotifyCallBack), user data the
// panel: the two buttons' presses, and each menu's opening, choice and
// closing.
void Qv__UndoRedoCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
void Qv__UndoPopUpCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
void Qv__RedoPopUpCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
