// Recording actions, the undo budget, replay, undo and redo
// (imagehistory.h). Lock order and counters: see the header and LOCKS.md.
#include "Vls/lib/record/imagehistory.h"

#include <algorithm>
#include <atomic>

#include "Qv/LinkedList.h"
#include "Qv/Root.h"
#include "Qv/main.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/replaychange.h"
#include "Vls/lib/record/undoend.h"

namespace {

ULONG FlagsOf(ULONG action) { return ULONG(Qv_DoMethod(action, Qv_GetActionFlags)); }

Qv_Image *LayerOf(ULONG action) { return reinterpret_cast<Qv_Image *>(Qv_DoMethod(action, Qv_GetActionLayer)); }

ULONG First(ULONG list) { return ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); }
ULONG Older(ULONG list, ULONG entry) { return ULONG(Qv_DoMethod(list, Qv_GetNextItem, entry)); }
ULONG Newer(ULONG list, ULONG entry) { return entry ? ULONG(Qv_DoMethod(list, Qv_GetPrevItem, entry)) : 0; }

bool IsStateAction(ULONG action) {
  const ULONG id = Qv_GetObjectClassID(action);
  return id == QvClassID_ColourAction || id == QvClassID_ModeAction || id == QvClassID_MediaSettingsAction;
}

// Undo data an entry holds beyond what it needs stored (its snapshot).
uint64_t UndoBytesOf(ULONG action) {
  const uint64_t memory = Qv_DoMethod(action, Qv_GetActionMemorySize);
  const uint64_t stored = Qv_DoMethod(action, Qv_GetActionStoredSize);
  return memory > stored ? memory - stored : 0;
}

uint64_t KeptBytesOf(ULONG entry) { return Qv_DoMethod(entry, Qv_GetActionKeptSize); }

// A new step ends the on-screen editing of the layer's edited action.
void EndEditing(Qv_Image *layer) {
  const ULONG edited = layer->edited_action;
  if (!edited) return;
  Qv_DoMethod(edited, Qv_DeselectObject);
  Qv_DoMethod(edited, Qv_EndActionEdit);
}

// A mode chosen in the selector and still waiting on the image's thread
// is taken before the step: the user chose it first (a stroke started
// straight after the choice would paint with the mode before it).
void TakeChosenMode(Qv_Image *root) {
  Qv_Image *paint = root ? root->paint_layer : nullptr;
  if (paint && Qv_ModeChosen(paint)) Qv_DoImageMethod(paint, Qv_SetLayerMode, IPTR(0));
}

}  // namespace

// Pixels a medium edited straight in the image (a smudge) are pending too:
// until they are fixed the compositor leaves the image alone, so a new step
// would not show.
void Qv_BringLayerUpToDate(Qv_Image *layer) {
  if (!layer) return;
  Qv_Image *root = Qv_RootImageOf(layer);
  TakeChosenMode(root);
  const bool pending = layer->needs_fixing || (layer->current_layer && layer->current_layer->needs_fixing);
  if (!root || root == layer || !(pending || root->restore_pending)) return;
  Qv_Image *current = root->current_layer;
  const bool only_layer = current && Qv_RootImageOf(current) == root && !next_layer(first_layer(root));
  if (root->restore_pending) {
    Qv_FixEditedPixels(root);
  } else if (root->base && root->base->AutoRedo) {
    Qv_RedoLayerChanges(current);
  } else if (current && (current->kind == QvImageKind_ImageLayer || only_layer)) {
    Qv_DoImageMethod(root, Qv_FixLayer);
  } else {
    Qv_RedoLayerChanges(current);
  }
}

void Qv_FixEditedPixels(Qv_Image *image) {
  Qv_Image *root = Qv_RootImageOf(image);
  if (root && root->restore_pending && root->current_layer) Qv_DoImageMethod(root, Qv_FixLayer, 0);
}

Qv_Image *Qv_RootImageOf(Qv_Image *image) {
  if (!image) return nullptr;
  if (image->root) return image->root;
  while (image->owner) image = image->owner;
  return image;
}

ULONG Qv_NewestAction(const Qv_Image *image) {
  const Qv_Image *root = Qv_RootImageOf(const_cast<Qv_Image *>(image));
  if (!root || !root->history) return 0;
  return First(root->history);
}

uint64_t Qv__HistoryBudgetBytes(ULONG buffers, ULONG width, ULONG height, ULONG depth) {
  return uint64_t(buffers) * depth * height * width / 8;
}

namespace {

// A four-corner step only moves a placement; the pixels are not its.
bool IsPlacement(ULONG entry, ULONG word) {
  return word == QvClassID_TransformAction &&
         (Qv_DoMethod(entry, Qv_GetTransformActionFlags) & QvTransform_FourCorner) != 0;
}

// A barrier every rebuild stops at, which undo can no longer take out of
// the history: no rebuild reaches the layer copies of the steps older than
// it, so they go.
void FreeUnreachableLayers(ULONG list) {
  ULONG entry = First(list);
  for (; entry; entry = Older(list, entry)) {
    const ULONG word = Qv_GetObjectClassID(entry) & 0xFFFF0000u;
    const bool barrier = (FlagsOf(entry) & QvActionFlag_Barrier) && !IsPlacement(entry, word);
    if (barrier && !Qv_UndoableEntry(entry)) break;
  }
  if (!entry) return;
  for (entry = Older(list, entry); entry; entry = Older(list, entry))
    if (KeptBytesOf(entry)) Qv_DoMethod(entry, Qv_FreeActionLayers);
}

}  // namespace

// The layer copies a step keeps count as its undo data, but for those of
// the newest step keeping any: a rebuild starts from them now.
void Qv__ApplyUndoBudget(ULONG list, uint64_t budget) {
  if (budget != 0) {
    uint64_t sum = 0;
    bool in_use = true;
    for (ULONG entry = First(list); entry; entry = Older(list, entry)) {
      sum += UndoBytesOf(entry);
      if (const uint64_t kept = KeptBytesOf(entry)) {
        if (!in_use) sum += kept;
        in_use = false;
      }
      if (sum > budget) Qv_ReleaseUndoData(entry, 0, QvUndoEnd_Budget);
    }
  }
  FreeUnreachableLayers(list);
}

ULONG Qv_AddImageAction(Qv_Image *image, ULONG action, ULONG) {
  if (!image || !action) return 0;
  Qv_ImageLockGuard locked(image, QvImageLock_Shared);
  if (!locked) return 0;
  ++image->change_count;
  Qv_Image *owner = Qv_RootImageOf(image);
  const ULONG list = owner->history;
  if (!list) return 0;
  if (Qv_Image *current = image->current_layer) {
    if (!LayerOf(action)) Qv_DoMethod(action, Qv_SetActionLayer, current);
    if (!IsStateAction(action)) EndEditing(current);
  }
  Qv_DoMethod(action, Qv_SetActionImage, image);
  Qv_DoMethod(action, Qv_ComputeActionBox);
  if (!Qv_DoMethod(list, Qv_AddHead, action)) return 0;
  // A step performed before it is recorded may keep layers already.
  if (UndoBytesOf(action) > 0 || KeptBytesOf(action) > 0 || (FlagsOf(action) & QvActionFlag_Barrier)) {
    const ULONG buffers = image->base ? image->base->UndoBudget : 0;
    image->undo_budget = Qv__HistoryBudgetBytes(buffers, image->width, image->height, image->depth);
    Qv__ApplyUndoBudget(list, image->undo_budget);
  }
  return 1;
}

ULONG Qv_RecordAndPerformAction(Qv_Image *image, ULONG action) {
  Qv_FixEditedPixels(image);
  if (!Qv_AddImageAction(image, action, 0)) {
    Qv_DisposeObject(action);
    return 0;
  }
  return ULONG(Qv_DoMethod(action, Qv_PerformAction));
}

ULONG Qv_RecordAndPerformOrWithdraw(Qv_Image *image, ULONG action) {
  Qv_FixEditedPixels(image);
  if (!Qv_AddImageAction(image, action, 0)) {
    Qv_DisposeObject(action);
    return 0;
  }
  if (const ULONG done = ULONG(Qv_DoMethod(action, Qv_PerformAction))) return done;
  Qv_Image *owner = Qv_RootImageOf(image);
  bool withdrawn = false;
  {
    Qv_ImageLockGuard locked(owner, QvImageLock_Exclusive);
    // Refused while the image is being disposed: its history takes the step with it.
    if (locked) withdrawn = Qv_DoMethod(owner->history, Qv_Remove, action) != 0;
    if (withdrawn && image->change_count > 0) --image->change_count;  // counted by the recording
  }
  if (withdrawn) Qv_DisposeObject(action);
  return 0;
}

ULONG Qv_AddLayerAction(Qv_Image *layer, ULONG action, ULONG) {
  if (!layer || !action) return 0;
  Qv_BringLayerUpToDate(layer);
  Qv_DoMethod(action, Qv_SetActionLayer, layer);
  Qv_DoMethod(action, Qv_SetActionImage, layer->owner ? layer->owner : layer);
  const ULONG target = layer->base ? layer->base->PaintTarget : 1;
  Qv_DoMethod(action, Qv_SetActionPaintTarget, target ? target : 1);
  return Qv_AddImageAction(Qv_RootImageOf(layer), action, 0);
}

// ---- replay ------------------------------------------------------------------------

namespace {

// Where a layer's rebuild starts: the step whose copy of the layer it
// starts from (0, or a step that kept none: from an empty layer) and the
// oldest entry to perform again.
struct ReplayFrom {
  ULONG barrier = 0;
  ULONG first = 0;
};

// The rebuild starts just newer than the newest barrier, from the layer as
// that barrier left it, or at the newest effect applied to the layer
// itself, from the layer as that effect left it when it kept it. Media
// steps passed on the way are undone, so that the medium is back in its
// state before them. `first` is 0 when nothing is to be performed (the
// deciding entry is the newest).
ReplayFrom ReplayStart(ULONG list, const Qv_Image *layer) {
  ULONG last = 0;
  for (ULONG entry = First(list); entry; entry = Older(list, entry)) {
    last = entry;
    const ULONG id = Qv_GetObjectClassID(entry);
    if (id == QvClassID_MediaSettingsAction) {
      Qv_DoMethod(entry, Qv_UndoAction);
      continue;
    }
    if (IsPlacement(entry, id & 0xFFFF0000u)) continue;
    const ULONG flags = FlagsOf(entry);
    if (Qv_IsCollapseKindAction(id)) {
      // A collapse of either variant is a barrier; an image reset only
      // when it is not of the second. Either leaves nothing in the layer.
      if (Qv_DoMethod(entry, Qv_GetActionQualifier) != 2 || (flags & QvActionFlag_Barrier))
        return {0, Newer(list, entry)};
      continue;
    }
    // Made on the layer, the step is performed again, from the layer as
    // it left it when it kept one.
    if (Qv_IsLayerBaseAction(id) && LayerOf(entry) == layer) return {entry, entry};
    if (flags & QvActionFlag_Barrier) return {entry, Newer(list, entry)};
    // The layer began here: from empty, or from the copy the step kept of
    // what it was made with (a cut's pixels and coverage).
    if (id == QvClassID_DisposeImageAction && LayerOf(entry) == layer &&
        Qv_DoMethod(entry, Qv_GetDisposeActionKind) == QvLayerStep_Added)
      return {entry, Newer(list, entry)};
  }
  return {0, last};
}

bool Replays(ULONG entry, const Qv_Image *layer) {
  const ULONG id = Qv_GetObjectClassID(entry);
  return LayerOf(entry) == layer && (id & 0xFFFF0000u) != QvClassID_TransformAction && !Qv_IsCollapseKindAction(id);
}

// Tells of a rebuilt record's pixels over the rectangle asked, narrowed to
// what the rebuild changed when that can be told: an undone stroke then
// has only its own box recomposited and redrawn.
void TellRebuilt(Qv_Image *rebuilt, const Qv_ReplayChange &change, LONG x0, LONG y0, LONG x1, LONG y1) {
  LONG box[4];
  switch (change.Changed(box)) {
    case Qv_ReplayChange::kNothing: return;
    case Qv_ReplayChange::kBox:
      x0 = std::max(x0, box[0]), y0 = std::max(y0, box[1]);
      x1 = std::min(x1, box[2]), y1 = std::min(y1, box[3]);
      if (x0 > x1 || y0 > y1) return;
      break;
    case Qv_ReplayChange::kEverything: break;
  }
  Qv_ModifiedImageData(rebuilt, x0, y0, x1, y1);
}

}  // namespace

Qv_Image *Qv_ReplayedRecordOf(Qv_Image *layer) {
  if (!layer || layer->kind != QvImageKind_ImageLayer) return layer;
  // Strokes, fills and text on an image layer paint its inner layer's
  // coverage: that is what a rebuild clears and paints again.
  if (layer->inner_layer) return layer->inner_layer;
  return layer->current_layer ? layer->current_layer : layer;
}

namespace {

// Qv_RedoLayerActions; with `narrow`, only what changed is told.
void RebuildLayer(Qv_Image *layer, LONG x0, LONG y0, LONG x1, LONG y1, bool narrow) {
  if (!layer) return;
  Qv_Image *root = Qv_RootImageOf(layer);
  Qv_ImageLockGuard locked(root, QvImageLock_Shared);
  if (!locked || !root->history) return;
  Qv_Image *owner = layer->owner ? layer->owner : layer;
  owner->redraw_enable.fetch_sub(1);
  owner->notify_hold.fetch_add(1);
  const Qv_ReplayChange change(narrow ? Qv_ReplayedRecordOf(layer) : nullptr);
  const ULONG list = root->history;
  const ReplayFrom from = ReplayStart(list, layer);
  if (owner->restore_pending) {
    const LONG dx = layer->pos.x, dy = layer->pos.y;
    Qv_CopyUndoToImageData(owner, x0 + dx, y0 + dy, x1 + dx, y1 + dy, x0 + dx, y0 + dy);
    owner->restore_pending = 0;
  } else {
    Qv_Image *rebuilt = Qv_ReplayedRecordOf(layer);
    Qv_DoImageMethod(rebuilt, Qv_FillLayerData, 0);
    // Nothing is painted yet (unless the barrier kept the layer): the steps
    // performed again mark their spans.
    const bool kept = from.barrier && Qv_DoMethod(from.barrier, Qv_RestoreActionLayer, rebuilt);
    if (!kept && rebuilt->span_first && rebuilt->span_last)
      for (ULONG y = 0; y < rebuilt->height; ++y)
        rebuilt->span_first[y] = LONG(rebuilt->width) - 1, rebuilt->span_last[y] = 0;
  }
  for (ULONG entry = from.first; entry; entry = Newer(list, entry))
    if (Replays(entry, layer)) Qv_DoMethod(entry, Qv_PerformAction);
  owner->notify_hold.fetch_sub(1);
  owner->redraw_enable.fetch_add(1);
  TellRebuilt(Qv_ReplayedRecordOf(layer), change, x0, y0, x1, y1);
}

}  // namespace

void Qv_RedoLayerActions(Qv_Image *layer, LONG x0, LONG y0, LONG x1, LONG y1) {
  RebuildLayer(layer, x0, y0, x1, y1, false);
}

void Qv_RedoAllLayerActions(Qv_Image *layer) {
  if (layer) Qv_RedoLayerActions(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1);
}

void Qv__RedoUndoneLayerActions(Qv_Image *layer) {
  if (layer) RebuildLayer(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1, true);
}

void Qv_RedoLayerAction(ULONG action) {
  Qv_Image *layer = LayerOf(action);
  const auto *box = reinterpret_cast<const LONG *>(Qv_DoMethod(action, Qv_GetActionBox));
  if (!layer) return;
  if (!box) return Qv_RedoAllLayerActions(layer);
  Qv_RedoLayerActions(layer, box[0], box[1], box[0] + box[2], box[1] + box[3]);
}

// ---- undo and redo -------------------------------------------------------------------

namespace {

bool Undoable(ULONG entry) { return Qv_UndoableEntry(entry); }

// The layers whose undone steps asked for a replay; each is replayed once.
struct ReplayList {
  Qv_Image *layers[8] = {};
  int count = 0;
  bool overflow = false;
  void Add(Qv_Image *layer) {
    for (int i = 0; i < count; ++i)
      if (layers[i] == layer) return;
    if (count < 8) layers[count++] = layer;
    else overflow = true;
  }
};

// Replays the layers that asked for it: those of the undone steps, and
// the current layer when a step asked without naming one (or too many did).
void ReplayIfAsked(Qv_Image *image, const ReplayList &asked) {
  if (image->replay_needed.exchange(0) == 0 && asked.count == 0) return;
  for (int i = 0; i < asked.count; ++i) Qv__RedoUndoneLayerActions(asked.layers[i]);
  if (asked.count == 0 || asked.overflow) Qv__RedoUndoneLayerActions(image->current_layer);
}

// Undoes one entry; the image is held exclusively by the caller. A step
// that asks for a replay adds its layer to `asked`.
bool UndoEntry(Qv_Image *image, ULONG entry, ReplayList *asked) {
  if (!Undoable(entry)) return false;
  const ULONG replays_before = image->replay_needed.load();
  const ULONG history = image->history, redo = image->history2;
  image->record_hold.fetch_add(1);
  const ULONG newer = Newer(history, entry);
  Qv_DoMethod(history, Qv_Remove, entry);
  Qv_DoMethod(entry, Qv_DeselectObject);
  const bool undone = Qv_DoMethod(entry, Qv_UndoAction) != 0;
  if (undone && image->replay_needed.load() != replays_before) {
    if (Qv_Image *layer = LayerOf(entry)) asked->Add(layer);
  }
  if (undone) Qv_DoMethod(redo, Qv_AddHead, entry);
  else Qv_DoMethod(history, Qv_InsertMember, entry, newer ? IPTR(newer) : Qv_InsertFirst);
  image->record_hold.fetch_sub(1);
  return undone;
}

// Whether the newest step may be undone: no entry it takes back (the
// newest, and each older one while the entry before it goes with it)
// forbids undo. Older entries do not decide, so the strokes on a picture
// opened from a file go back one by one down to its loaded-state marker,
// which stays.
bool StepAllowed(ULONG history) {
  for (ULONG entry = First(history); entry; entry = Older(history, entry)) {
    const ULONG flags = FlagsOf(entry);
    if (flags & QvActionFlag_NoUndo) return false;
    if (!(flags & QvActionFlag_UndoWithNext)) return true;
  }
  return true;
}

// Whether anything was undone.
bool UndoStep(Qv_Image *image, ReplayList *asked) {
  const ULONG history = image->history;
  if (!StepAllowed(history)) return false;
  bool any = false;
  while (const ULONG entry = First(history)) {
    if (!UndoEntry(image, entry, asked)) break;
    any = true;
    if (!(FlagsOf(entry) & QvActionFlag_UndoWithNext)) break;
  }
  return any;
}

// Performs an undone entry again and puts it back at the head of the
// history; the image is held exclusively by the caller.
bool RedoEntry(Qv_Image *image, ULONG entry) {
  if (!entry || !Qv_DoMethod(entry, Qv_RedoAction)) return false;
  Qv_DoMethod(image->history2, Qv_Remove, entry);
  Qv_DoMethod(image->history, Qv_AddHead, entry);
  return true;
}

// The size and depth of an image, read under its lock.
struct Format {
  ULONG width, height, depth;
  explicit Format(const Qv_Image *image) : width(image->width), height(image->height), depth(image->depth) {}
  bool operator==(const Format &) const = default;
};

// A step undone or redone under the image's exclusive lock tells of a new
// size or depth while the lock is still held, when no view can wait for its
// window's thread to fit it; it is told again once the lock is free.
void TellNewFormat(Qv_ImageLockGuard &locked, Qv_Image *image, const Format &before) {
  const bool changed = Format(image) != before;
  locked.Release();
  if (changed) Qv_ModifiedImageFormat(image);
}

// A step undone or redone is a finished edit, as a stroke is once the
// button is let go: the root image tells the thumbnails, which do not
// follow the pixels' boxes as they change.
void TellEdited(Qv_Image *image) {
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_LayerEdited, image);
}

}  // namespace

ULONG Qv__UndoHistoryAction(Qv_Image *image, ULONG entry, ULONG replay) {
  image = Qv_RootImageOf(image);
  if (!image) return 0;
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  if (!locked) return QvHistoryStep_Busy;
  if (!image->history || !image->history2) return QvHistoryStep_None;
  const Format before(image);
  ReplayList asked;
  const bool undone = entry ? UndoEntry(image, entry, &asked) : UndoStep(image, &asked);
  if (replay == QvHistory_Replay || !entry) ReplayIfAsked(image, asked);
  // The picture is no longer the one last saved: closing it asks first.
  if (undone) ++image->change_count;
  TellNewFormat(locked, image, before);
  TellEdited(image);
  return entry && undone ? QvHistoryStep_Done : QvHistoryStep_None;
}

ULONG Qv__RedoHistoryAction(Qv_Image *image) {
  image = Qv_RootImageOf(image);
  if (!image) return 0;
  // Both lists change: the exclusive lock, taken before anything is read
  // (never a shared one raised later, which two redoing threads would each
  // wait on for ever).
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  if (!locked) return QvHistoryStep_Busy;
  if (!image->history || !image->history2) return QvHistoryStep_None;
  const Format before(image);
  if (!RedoEntry(image, First(image->history2))) return QvHistoryStep_None;
  // The entries undone with it come back with it: each newer one that
  // goes with the one before it.
  for (ULONG entry = First(image->history2); entry && (FlagsOf(entry) & QvActionFlag_UndoWithNext);
       entry = First(image->history2))
    if (!RedoEntry(image, entry)) break;
  ++image->change_count;
  TellNewFormat(locked, image, before);
  TellEdited(image);
  return QvHistoryStep_Done;
}

void Qv__ClearHistoryList(Qv_Image *image, ULONG list) {
  Qv_ImageLockGuard locked(image, QvImageLock_Shared);
  if (!locked || !list) return;
  while (const ULONG entry = First(list)) {
    Qv_DoMethod(list, Qv_Remove, entry);
    Qv_DoMethod(entry, Qv_DeselectObject);
    Qv_DisposeObject(entry);
  }
}

void Qv_RecordLayersAsTheyStand(Qv_Image *image) {
  const ULONG marker = Qv_CreateObject("RootAction", Qv_SetActionFlags, QvActionFlag_NoUndo | QvActionFlag_Barrier,
                                       Qv_SetActionImage, image);
  if (!marker) return;
  if (!Qv_AddImageAction(image, marker, 0)) {
    Qv_DisposeObject(marker);
    return;
  }
  Qv_DoMethod(marker, Qv_KeepActionLayers);
}

void Qv__ClearUndoList(Qv_Image *image) {
  image = Qv_RootImageOf(image);
  if (!image) return;
  Qv__ClearHistoryList(image, image->history);
  // The strokes the list held live on in the layers only: without the
  // marker, undoing a newer stroke would rebuild its layer without them.
  // The marker changes no pixel, so it is no change to save.
  const ULONG before = image->change_count;
  Qv_RecordLayersAsTheyStand(image);
  if (image->change_count > before) --image->change_count;
}

void Qv__GetHistorySizes(ULONG list, uint64_t *stored, uint64_t *held) {
  uint64_t s = 0, h = 0;
  for (ULONG entry = list ? First(list) : 0; entry; entry = Older(list, entry)) {
    s += Qv_DoMethod(entry, Qv_GetActionStoredSize);
    h += Qv_DoMethod(entry, Qv_GetActionMemorySize) + KeptBytesOf(entry);
  }
  if (stored) *stored = s;
  if (held) *held = h;
}
