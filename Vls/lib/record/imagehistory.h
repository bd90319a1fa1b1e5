// An image's editing history: two lists of action objects kept by every
// top-level image (ListTree objects, first item newest): the history and the
// redo list. A layer is rebuilt by clearing it and performing again, oldest
// first, the actions recorded on it since the newest barrier; barrier steps
// (collapses, applied effects, crops, turns, scales) keep a snapshot for
// their own undo, and an undo budget decides how many snapshots survive.
// A barrier that changes every layer (a crop, a turn, a scale, a depth
// change) also keeps the layers as it left them, and a rebuild starts from
// that copy: what was painted before the step stays as the step made it.
//
// Actions are reached only through their methods (actionids.h), so this
// code knows no action class but by its class id.
//
// Locks (LOCKS.md): the lists are changed and walked under the history
// owner's image lock - recording and replay shared (mode 1), undo
// exclusive (mode 4). The image lock is re-entrant for the thread that
// holds it exclusively, so an undo may record, replay and perform steps
// without blocking on its own lock. Nothing here takes ListLock of the
// image base while an image lock is awaited. The counters other threads
// read (replay, recording hold, redraw enable) are atomic.
#pragma once

#include <cstdint>

#include "host/exec/types.h"

struct Qv_Image;

// ---- recording ---------------------------------------------------------------

// Records an action in the history of the image's history owner (its root
// image, or the image itself): gives it the image's current layer when it
// has none, ends the editing of the layer's edited action (unless it is a
// state action), puts it at the head and, for a snapshot or barrier step,
// applies the undo budget. 1, or 0 when the image cannot be locked.
ULONG Qv_AddImageAction(Qv_Image *image, ULONG action, ULONG unused);
// Records an action made on a layer: brings pending layer changes up to
// date first, gives the action the layer, its owner and the current paint
// target, and records it in the root image's history. 1, or 0 for a null
// layer or action.
ULONG Qv_AddLayerAction(Qv_Image *layer, ULONG action, ULONG unused);
// Brings pending changes of the layer up to date, so that a step on it
// starts from what the user sees: a mode still waiting is taken, a smudge
// not yet fixed is fixed, a layer waiting for its recomposite is fixed or
// recomposited. Nothing for a null layer or an image without layers.
void Qv_BringLayerUpToDate(Qv_Image *layer);
// Pixels a medium edited straight in the image's planes (a smudge, a
// picture stamp) are fixed with its current layer, so that a step on the
// whole image starts from what the user sees (the compositor would build
// the image again without them). Nothing when the image holds none.
void Qv_FixEditedPixels(Qv_Image *image);
// Records an action with Qv_AddImageAction, once the pixels edited in the
// image are fixed (Qv_FixEditedPixels), and performs it: the
// performance's result, or 0 when it could not be recorded (the action is
// then disposed).
ULONG Qv_RecordAndPerformAction(Qv_Image *image, ULONG action);
// The same for a step that does all or nothing (a whole-image turn, scale
// or depth change): when its performance fails (the user stopped it, memory
// ran out) the step leaves the history again and is disposed, so that undo
// does not stop at a step that changed nothing.
ULONG Qv_RecordAndPerformOrWithdraw(Qv_Image *image, ULONG action);
// The newest action of the image's history (of the top-level image of a
// layer), or 0.
ULONG Qv_NewestAction(const Qv_Image *image);
// The top-level image a record belongs to (the record itself for one).
Qv_Image *Qv_RootImageOf(Qv_Image *image);

// The undo budget in bytes: `buffers` image-sized buffers of that size and
// depth, in 64 bits.
uint64_t Qv__HistoryBudgetBytes(ULONG buffers, ULONG width, ULONG height, ULONG depth);
// Walks the list from the newest entry adding up each entry's undo data
// (memory size less stored size, and the layer copies it keeps but for
// those of the newest entry keeping any); every entry met while the sum
// exceeds the budget releases its snapshot and can no longer be undone. A
// budget of 0 releases nothing. Then the layer copies kept by entries older
// than the newest barrier that cannot be undone go: no rebuild reaches them.
void Qv__ApplyUndoBudget(ULONG list, uint64_t budget);

// ---- replay --------------------------------------------------------------------

// The record a layer's pixels are rebuilt in: an image layer's inner
// layer (the coverage its strokes paint), else the layer.
Qv_Image *Qv_ReplayedRecordOf(Qv_Image *layer);
// Rebuilds a layer from its history: its base data is restored (or the
// layer cleared, or given back as the newest barrier left it) and the
// actions made on it since that barrier are performed again, oldest first;
// the rectangle is marked modified after.
void Qv_RedoLayerActions(Qv_Image *layer, LONG x0, LONG y0, LONG x1, LONG y1);
// The same over the whole layer; nothing for null.
void Qv_RedoAllLayerActions(Qv_Image *layer);
// The rebuild an undo of strokes asks for: Qv_RedoAllLayerActions, with
// only the box of the pixels the rebuild changed marked modified where that
// can be told (replaychange.h), so that the undone stroke's box alone is
// recomposited and redrawn. For undo alone: it relies on the composite
// showing the layer as its painted spans say, which the undo of a stroke
// leaves as it found.
void Qv__RedoUndoneLayerActions(Qv_Image *layer);
// The same on the action's layer over the action's box.
void Qv_RedoLayerAction(ULONG action);

// ---- the undo and redo commands --------------------------------------------------

enum : ULONG {
  QvHistory_Replay = 1,    // replay the current layer afterwards when a step asked for it
  QvHistory_NoReplay = 2,  // the caller replays
};

// What Qv__UndoHistoryAction and Qv__RedoHistoryAction tell of their run.
enum : ULONG {
  QvHistoryStep_None = 0,  // nothing was undone or redone
  QvHistoryStep_Done = 1,
  // The image's lock was refused (waiting for it would have closed a circle
  // of threads waiting for each other): nothing was done, and the user is
  // to be told, not left to find the step still there.
  QvHistoryStep_Busy = 2,
};

// Undoes one entry of the image's history (it need not be the newest);
// with entry 0, undoes the newest step (with the entries that go with it).
// Holds the image exclusively. QvHistoryStep_Done when the given entry was
// undone (always QvHistoryStep_None without an entry), QvHistoryStep_Busy
// when the image could not be held.
ULONG Qv__UndoHistoryAction(Qv_Image *image, ULONG entry, ULONG replay);
// Performs the newest undone step again (with the entries undone with it)
// and puts it back at the head of the history. QvHistoryStep_Done when a
// step was redone, QvHistoryStep_Busy when the image could not be held.
ULONG Qv__RedoHistoryAction(Qv_Image *image);
// Disposes every entry of one of the image's lists.
void Qv__ClearHistoryList(Qv_Image *image, ULONG list);
// Records a step that cannot be undone and keeps the layers as they stand:
// a layer rebuilt later (a newer stroke undone) starts from them, not from
// an empty layer, when the history holds none of the steps that made them.
void Qv_RecordLayersAsTheyStand(Qv_Image *image);
// Empties the image's undo list (Clear Undo List). The layers stay as they
// stand (above), and the picture counts as changed no more than before.
void Qv__ClearUndoList(Qv_Image *image);
// Bytes the entries of a list need stored and hold in memory (their layer
// copies too).
void Qv__GetHistorySizes(ULONG list, uint64_t *stored, uint64_t *held);

// ---- history files ---------------------------------------------------------------

// Replaces the image's history with the one in the file (asked for with the
// file requester when path is null) and performs it on the image, oldest
// first; the redo list is cleared. A history file is outside input: it is
// refused whole, with the image untouched, when it names a class that is not
// a registered action class, holds more entries or points than the limits
// below, has a point far outside the current layer (beyond its larger side,
// or 16384 pixels, past its edges), or is damaged. 1, or 0 on cancel or
// refusal.
ULONG Qv_LoadImageActions(Qv_Image *image, CONST_STRPTR path);
// Writes the image's history as stored-object text (asking for the file
// when path is null). 1, or 0 on cancel or a failed write.
ULONG Qv_SaveImageActions(Qv_Image *image, CONST_STRPTR path);

constexpr ULONG QvHistory_MaxEntries = 1u << 16;       // actions in one file
constexpr ULONG QvHistory_MaxPoints = 1u << 24;        // points in one file
