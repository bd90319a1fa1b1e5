// Where undo ends short of the picture as it was opened, and why. A step of
// the history stops being undoable when the undo budget lets its undo data
// go, when a layer is added after it, or when the user releases the undo
// data from the undo list; the code that ends it says why here, and the
// undo command tells the user (once per image and cause) instead of
// stopping without a word.
//
// The causes are kept beside the steps, by the object handle of the step
// and of the image (handles are never given twice, so a kept word can
// never be read for another object) until the step is disposed, under a
// lock of their own that is a leaf: nothing is called while it is held.
#pragma once

#include <cstdint>

#include "host/exec/types.h"

struct Qv_Image;

// Why a step can no longer be undone.
enum : ULONG {
  QvUndoEnd_None = 0,           // it can be undone, or undo starts there
  QvUndoEnd_Budget = 1,         // its undo data went to keep within the undo budget
  QvUndoEnd_LayersChanged = 2,  // a layer was added after it
  QvUndoEnd_Released = 3,       // its undo data was released from the undo list
  QvUndoEnd_Other = 4,          // anything else
  QvUndoEnd_Count = 5,
  // No cause kept for a step: the image was in use, so this undo was not
  // done (told every time it happens).
  QvUndoEnd_Busy = QvUndoEnd_Count,
};

// Whether a history entry can be undone: it answers Qv_GetActionUndoable
// and carries no QvActionFlag_NoUndo. False for 0.
bool Qv_UndoableEntry(ULONG entry);

// An entry's undo data released (Qv_ReleaseObjectMemory with `limit`; the
// bytes released), or the entry made not undoable (Qv_SetActionUndoable 0);
// when it could be undone before and cannot after, it keeps `cause`.
uint64_t Qv_ReleaseUndoData(ULONG entry, uint64_t limit, ULONG cause);
void Qv_EndUndo(ULONG entry, ULONG cause);

// Lets the entry's kept cause go: a step calls it as it is disposed, so
// that a long session does not keep the causes of the steps it dropped
// (asked for after, the entry's cause is QvUndoEnd_Other).
void Qv_ForgetUndoEnd(ULONG entry);

// Why undo cannot take an entry back: its kept cause (QvUndoEnd_Other when
// none was kept), or QvUndoEnd_None when it can be undone, for 0, and for
// the marker of the picture as it was opened (QvActionFlag_NoUndo), where
// undo starts rather than stops. Read under the image's lock.
ULONG Qv_UndoEndOf(ULONG entry);
// The same for the newest step of the image's history (of the top-level
// image of a layer), under the image's shared lock.
ULONG Qv_HistoryUndoEnd(Qv_Image *image);
// The cause the first time it is asked for the image, QvUndoEnd_None after
// (and for QvUndoEnd_None): what the user has not been told yet.
ULONG Qv_TakeUndoEndToTell(Qv_Image *image, ULONG cause);
