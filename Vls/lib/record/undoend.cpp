// Where undo ends, and why (see undoend.h).
#include "Vls/lib/record/undoend.h"

#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>

#include "Qv/LinkedList.h"
#include "Qv/Root.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

std::mutex gLock;
std::unordered_map<ULONG, ULONG> gCauses;  // entry handle -> cause
std::set<std::pair<ULONG, ULONG>> gTold;   // (image handle, cause)

ULONG FlagsOf(ULONG entry) { return ULONG(Qv_DoMethod(entry, Qv_GetActionFlags)); }

void KeepCause(ULONG entry, bool before, ULONG cause) {
  // Keeps a cause only on the change from undoable to not undoable, so a later release cannot
  // overwrite the first cause. The entry is asked before gLock is taken, as nothing may be called
  // under it.
  if (!before || Qv_UndoableEntry(entry)) return;
  std::lock_guard<std::mutex> hold(gLock);
  gCauses[entry] = cause;
}

}  // namespace

bool Qv_UndoableEntry(ULONG entry) {
  return entry && Qv_DoMethod(entry, Qv_GetActionUndoable) != 0 && !(FlagsOf(entry) & QvActionFlag_NoUndo);
}

uint64_t Qv_ReleaseUndoData(ULONG entry, uint64_t limit, ULONG cause) {
  if (!entry) return 0;
  // Must be asked before the release, which may itself end the undo.
  const bool before = Qv_UndoableEntry(entry);
  const uint64_t released = Qv_DoMethod(entry, Qv_ReleaseObjectMemory, IPTR(limit));
  KeepCause(entry, before, cause);
  return released;
}

void Qv_EndUndo(ULONG entry, ULONG cause) {
  if (!entry) return;
  const bool before = Qv_UndoableEntry(entry);
  Qv_DoMethod(entry, Qv_SetActionUndoable, 0);
  KeepCause(entry, before, cause);
}

ULONG Qv_UndoEndOf(ULONG entry) {
  // The opening marker is not undoable either, so without the flag test it would come out as
  // QvUndoEnd_Other.
  if (!entry || (FlagsOf(entry) & QvActionFlag_NoUndo) || Qv_UndoableEntry(entry)) return QvUndoEnd_None;
  std::lock_guard<std::mutex> hold(gLock);
  const auto kept = gCauses.find(entry);
  return kept != gCauses.end() ? kept->second : ULONG(QvUndoEnd_Other);
}

void Qv_ForgetUndoEnd(ULONG entry) {
  if (!entry) return;
  std::lock_guard<std::mutex> hold(gLock);
  gCauses.erase(entry);
}

ULONG Qv_HistoryUndoEnd(Qv_Image *image) {
  image = Qv_RootImageOf(image);
  if (!image) return QvUndoEnd_None;
  Qv_ImageLockGuard locked(image, QvImageLock_Shared);
  if (!locked || !image->history) return QvUndoEnd_None;
  // An empty history gives entry 0, which Qv_UndoEndOf answers with QvUndoEnd_None.
  return Qv_UndoEndOf(ULONG(Qv_DoMethod(image->history, Qv_GetFirstItem)));
}

ULONG Qv_TakeUndoEndToTell(Qv_Image *image, ULONG cause) {
  image = Qv_RootImageOf(image);
  // QvUndoEnd_Busy equals QvUndoEnd_Count (5), so it is turned away here and never marked as told.
  if (!image || cause == QvUndoEnd_None || cause >= QvUndoEnd_Count) return QvUndoEnd_None;
  std::lock_guard<std::mutex> hold(gLock);
  // The insertion succeeds once per pair: cause 1 asked twice for one image gives 1, then 0, while
  // cause 2 still gives 2 the first time.
  return gTold.emplace(Qv_GetImageHandle(image), cause).second ? cause : ULONG(QvUndoEnd_None);
}
