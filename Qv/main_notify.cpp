// Notifications: entries that make an attribute firing on one object call a
// method on another (or a function).
//
// The lists live in the notify record of an object's Root part: the entries
// of which it is the source, and the back-links of entries of which it is
// the target (so that disposing the target cuts them).
//
// Lock: one global notify lock (a debug semaphore, 100 tries) guards every
// entry list, back-link list and notify record. It is held while lists are
// walked and changed and released around every delivery, so a delivery may
// add, remove and fire notifications. Order: the notify lock -> the handle
// table lock.
//
// Entries are named to callers by a serial number that is never given twice,
// not by their address: a stale entry word can never remove another entry
// that happens to occupy the same memory. Every delivery builds its argument
// words in a buffer of its own, so that a target may remove its entry and two
// threads may fire the same source at once.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Qv/main_internal.h"

namespace {

constexpr ULONG kNotifyTries = 100;
constexpr ULONG kCallBackCount = 0x100AB;
constexpr ULONG kMaxTemplateWords = 4096;

struct BackLink;

struct NotifyEntry {
  MinNode node;             // in the source's entry list
  IPTR serial;              // what callers hold
  ULONG source;             // the source's Root part
  IPTR target;              // handle, pseudo target, or the callback function
  ULONG attribute;
  IPTR trigger;             // stored, never compared
  ULONG count;              // template words, or kCallBackCount
  BackLink *backLink;       // 0 for pseudo targets and callbacks
  IPTR words[1];            // the template: method id and arguments (user data for callbacks)
};

struct BackLink {
  MinNode node;             // in the target Root part's back-link list
  NotifyEntry *entry;
  ULONG targetRoot;
};

}  // namespace

struct Qv_NotifyRecord {
  ULONG changes;            // bumped by every removal a delivery of its firing makes
  MinList entries;
  MinList backLinks;
  void *attached;           // Qv_AttachMemory block
  void *kept;               // KeepAlive block, given to releaseKept
  void (*releaseKept)(void *);
};

namespace {

Qv_Semaphore *gNotifyLock = nullptr;
IPTR gNextSerial = 1;       // under the notify lock

// The entries this thread is delivering, innermost last.
struct Running {
  ULONG source;
  IPTR target;
};
thread_local std::vector<Running> tRunning;

// The words of one delivery: on the stack unless the template is long.
class CallWords {
 public:
  IPTR *Words(std::size_t count) {
    if (count <= kInline) return inline_;
    heap_.resize(count);
    return heap_.data();
  }

 private:
  static constexpr std::size_t kInline = 16;
  IPTR inline_[kInline];
  std::vector<IPTR> heap_;
};

// A firing whose lock the deadlock back-off refused loses its deliveries:
// that is never silent. It goes to standard error (and to the debug report
// when the debug flag is set), naming the source and the attribute.
std::atomic<ULONG> gRefusedFirings{0};
void ReportRefusedFiring(ULONG source, ULONG attribute) {
  gRefusedFirings.fetch_add(1, std::memory_order_relaxed);
  char text[160];
  std::snprintf(text, sizeof text,
                "notification 0x%X of object %u not delivered: the notify lock was refused to avoid a deadlock",
                static_cast<unsigned>(attribute), static_cast<unsigned>(source));
  std::fprintf(stderr, "Vellichrome: %s\n", text);
  qv::Warn("Warning", text);
}

Qv_NotifyRecord *RecordOf(Qv_Object *root, bool make) {
  Qv_ObjectBox *box = root->Box;
  if (!box) return nullptr;
  if (!box->Notify && make) {
    auto *record = static_cast<Qv_NotifyRecord *>(std::calloc(1, sizeof(Qv_NotifyRecord)));
    if (!record) return nullptr;
    NewList(&record->entries);
    NewList(&record->backLinks);
    // Published for the unlocked first look of firing (HasRecord).
    __atomic_store_n(&box->Notify, record, __ATOMIC_RELEASE);
  }
  return box->Notify;
}

// The first look, without the lock: objects that never took part in a
// notification fire at the cost of one load.
bool HasRecord(Qv_Object *root) {
  return root->Box && __atomic_load_n(&root->Box->Notify, __ATOMIC_ACQUIRE) != nullptr;
}

NotifyEntry *FindBySerial(Qv_NotifyRecord *record, IPTR serial) {
  for (MinNode *n = record->entries.mlh_Head; n->mln_Succ; n = n->mln_Succ) {
    auto *entry = reinterpret_cast<NotifyEntry *>(n);
    if (entry->serial == serial) return entry;
  }
  return nullptr;
}

// Whether this thread is delivering a firing of `source`.
bool DeliveringFrom(ULONG source) {
  for (const Running &r : tRunning) {
    if (r.source == source) return true;
  }
  return false;
}

// The entry with the serial, or the first one added after it: entries are
// added at the tail with rising serials, so the list runs in serial order.
NotifyEntry *FindFromSerial(Qv_NotifyRecord *record, IPTR serial) {
  for (MinNode *n = record->entries.mlh_Head; n->mln_Succ; n = n->mln_Succ) {
    auto *entry = reinterpret_cast<NotifyEntry *>(n);
    if (entry->serial >= serial) return entry;
  }
  return nullptr;
}

void FreeEntry(NotifyEntry *entry) {
  // Only a removal made by a delivery of the source's firing ends that
  // firing: another thread taking out an entry of its own does not rob the
  // listeners behind the one being called of their delivery.
  if (DeliveringFrom(entry->source)) {
    if (Qv_Object *root = qv::FindInstance(entry->source, true, false)) {
      if (root->Box && root->Box->Notify) ++root->Box->Notify->changes;
      qv::Unpin(root);
    }
  }
  if (BackLink *link = entry->backLink) {
    Remove(&link->node);
    std::free(link);
  }
  Remove(&entry->node);
  std::free(entry);
}

NotifyEntry *NewEntry(ULONG words) {
  const std::size_t bytes = offsetof(NotifyEntry, words) + sizeof(IPTR) * (words ? words : 1);
  return static_cast<NotifyEntry *>(std::calloc(1, bytes));
}

bool IsPseudoTarget(IPTR target) {
  return target == Qv_TriggerValue || target == Qv_ActiveImageTarget ||
         target == Qv_ActiveLayerTarget || target == Qv_ActivePaintLayerTarget;
}

ULONG ResolveTarget(IPTR target, const IPTR *fired) {
  if (target == Qv_TriggerValue) return static_cast<ULONG>(fired[1]);
  if (IsPseudoTarget(target)) {
    Qv_GlobalData *gd = Qv_GetGlobalData();
    return gd->ResolvePseudoTarget ? gd->ResolvePseudoTarget(target) : 0;
  }
  return static_cast<ULONG>(target);
}

bool TargetRunningHere(ULONG source, ULONG target) {
  for (const Running &r : tRunning) {
    if (r.source == source && r.target == target) return true;
  }
  return false;
}

// Links a back-link into the target's Root part; under the notify lock.
bool LinkBackLink(NotifyEntry *entry, ULONG target) {
  const ULONG rootHandle = Qv_GetRootPart(target);
  Qv_Object *root = Qv_LockObjectInstance(rootHandle);
  if (!root) return false;
  bool linked = false;
  Qv_NotifyRecord *record = RecordOf(root, true);
  auto *link = static_cast<BackLink *>(std::calloc(1, sizeof(BackLink)));
  if (record && link) {
    link->entry = entry;
    link->targetRoot = rootHandle;
    AddTail(&record->backLinks, &link->node);
    entry->backLink = link;
    linked = true;
  } else {
    std::free(link);
  }
  Qv_UnlockObjectInstance(root);
  return linked;
}

// After a delivery: the source may have been disposed by it (its handle is
// then gone, and with it the record).
bool StillListening(Qv_Object *root, Qv_NotifyRecord *record) {
  return qv::FindInstance(root->Handle, false, false) == root && root->Box->Notify == record;
}

}  // namespace

namespace qv {

bool CreateNotifyLock() {
  if (!gNotifyLock) gNotifyLock = Qv_AllocSemaphore();
  return gNotifyLock != nullptr;
}

void FreeNotifyLock() {
  Qv_FreeSemaphore(gNotifyLock);
  gNotifyLock = nullptr;
}

// args: source, attribute, trigger value, target, n, words.
IPTR RootAddNotifyEntry(Qv_Object *root, IPTR *args) {
  const ULONG attribute = static_cast<ULONG>(args[1]);
  const IPTR trigger = args[2];
  const IPTR target = args[3];
  const ULONG count = static_cast<ULONG>(args[4]);
  const IPTR *words = Qv_WordToPtr<const IPTR>(args[5]);
  if (!target || count == 0 || count > kMaxTemplateWords || !words) return 0;

  NotifyEntry *entry = NewEntry(count);
  if (!entry) return 0;
  entry->source = root->Handle;
  entry->target = target;
  entry->attribute = attribute;
  entry->trigger = trigger;
  entry->count = count;
  std::memcpy(entry->words, words, sizeof(IPTR) * count);

  // An entry that cannot be linked is a failure the caller hears of.
  Qv_SemaphoreLock lock(gNotifyLock, kNotifyTries);
  Qv_NotifyRecord *record = lock ? RecordOf(root, true) : nullptr;
  if (!record) {
    std::free(entry);
    return 0;
  }
  AddTail(&record->entries, &entry->node);
  if (!IsPseudoTarget(target) && !LinkBackLink(entry, static_cast<ULONG>(target))) {
    Remove(&entry->node);
    std::free(entry);
    return 0;
  }
  entry->serial = gNextSerial++;
  return entry->serial;
}

// args: attribute, trigger value, function, user data.
IPTR RootAddCallBackNotifyEntry(Qv_Object *root, IPTR *args) {
  if (!args[2]) return 0;
  NotifyEntry *entry = NewEntry(1);
  if (!entry) return 0;
  entry->source = root->Handle;
  entry->attribute = static_cast<ULONG>(args[0]);
  entry->trigger = args[1];
  entry->target = args[2];
  entry->count = kCallBackCount;
  entry->words[0] = args[3];
  Qv_SemaphoreLock lock(gNotifyLock, kNotifyTries);
  Qv_NotifyRecord *record = lock ? RecordOf(root, true) : nullptr;
  if (!record) {
    std::free(entry);
    return 0;
  }
  AddTail(&record->entries, &entry->node);
  entry->serial = gNextSerial++;
  return entry->serial;
}

// args: entry.
IPTR RootRemoveNotifyEntry(Qv_Object *root, IPTR *args) {
  if (!HasRecord(root)) return 0;
  Qv_SemaphoreLock lock(gNotifyLock, kNotifyTries);
  if (!lock) return 0;
  if (root->Box->Notify) {
    if (NotifyEntry *entry = FindBySerial(root->Box->Notify, args[0])) FreeEntry(entry);
  }
  return 1;
}

// args: source, pointer to (attribute, value 1, value 2, ...).
IPTR RootFireNotify(Qv_Object *root, IPTR *args) {
  IPTR *fired = Qv_WordToPtr<IPTR>(args[1]);
  if (!fired || !HasRecord(root)) return 0;
  const ULONG source = root->Handle;
  const ULONG attribute = static_cast<ULONG>(fired[0]);
  // Held while the entries are walked, left around every delivery.
  Qv_SemaphoreLock lock(gNotifyLock, kNotifyTries);
  if (!lock) {
    ReportRefusedFiring(source, attribute);
    return 0;
  }
  Qv_NotifyRecord *record = root->Box->Notify;
  if (!record) return 0;
  CallWords call;
  const ULONG changes = record->changes;
  MinNode *n = record->entries.mlh_Head;
  while (n->mln_Succ) {
    auto *entry = reinterpret_cast<NotifyEntry *>(n);
    auto *successor = reinterpret_cast<NotifyEntry *>(n->mln_Succ);
    const IPTR successorSerial = successor->node.mln_Succ ? successor->serial : 0;

    if (entry->attribute == attribute) {
      if (entry->count == kCallBackCount) {
        auto function = reinterpret_cast<Qv_NotifyCallBack>(entry->target);
        const IPTR userData = entry->words[0];
        tRunning.push_back({source, 0});
        lock.Release();
        function(userData, source, attribute, fired + 1);
        tRunning.pop_back();
        if (!lock.Obtain(kNotifyTries)) {
          ReportRefusedFiring(source, attribute);
          return 0;
        }
        if (!StillListening(root, record)) break;
      } else {
        const ULONG target = ResolveTarget(entry->target, fired);
        if (target && !TargetRunningHere(source, target)) {
          // The call: method id, then the arguments with placeholders filled;
          // a method reading one word more reads 0.
          IPTR *words = call.Words(entry->count + 1);
          std::memcpy(words, entry->words, sizeof(IPTR) * entry->count);
          words[entry->count] = 0;
          for (ULONG i = 1; i < entry->count; ++i) {
            if (entry->words[i] == Qv_TriggerValue) words[i] = fired[i];
            else if (entry->words[i] == Qv_FirstTriggerValue) words[i] = fired[1];
            else if (entry->words[i] == Qv_SecondTriggerValue) words[i] = fired[2];
          }
          tRunning.push_back({source, target});
          lock.Release();
          Qv_DoMethodA(target, static_cast<ULONG>(words[0]), words + 1);
          tRunning.pop_back();
          if (!lock.Obtain(kNotifyTries)) {
            ReportRefusedFiring(source, attribute);
            return 0;
          }
          if (!StillListening(root, record)) break;
        }
      }
    }
    // A delivery that took entries out of the list (its own, for example)
    // ends this firing; otherwise go on with the successor, or, when another
    // thread took that out meanwhile, with the first entry listed after it.
    if (record->changes != changes) break;
    if (!successorSerial) break;
    NotifyEntry *next = FindFromSerial(record, successorSerial);
    if (!next) break;
    n = &next->node;
  }
  return 0;
}

// The record functions below go on even when the lock could not be had (it
// fails only when waiting would deadlock).
IPTR AttachMemory(Qv_Object *root, void *block) {
  Qv_SemaphoreLock lock(gNotifyLock, Qv_SemaphoreForever);
  // A second block replaces the first without freeing it.
  Qv_NotifyRecord *record = RecordOf(root, true);
  if (record) record->attached = block;
  return record ? 1 : 0;
}

IPTR KeepAlive(Qv_Object *root, void *block, void (*release)(void *)) {
  Qv_SemaphoreLock lock(gNotifyLock, Qv_SemaphoreForever);
  Qv_NotifyRecord *record = RecordOf(root, true);
  void *previous = nullptr;
  void (*releasePrevious)(void *) = nullptr;
  if (record) {
    previous = record->kept;
    releasePrevious = record->releaseKept;
    record->kept = block;
    record->releaseKept = release;
  }
  lock.Release();
  if (releasePrevious) releasePrevious(previous);
  return record ? 1 : 0;
}

void DisposeNotifyRecord(Qv_Object *root) {
  if (!HasRecord(root)) return;
  Qv_SemaphoreLock lock(gNotifyLock, Qv_SemaphoreForever);
  Qv_NotifyRecord *record = root->Box->Notify;
  if (!record) return;
  // Entries of which this object is the source.
  while (!IsListEmpty(&record->entries)) {
    FreeEntry(reinterpret_cast<NotifyEntry *>(record->entries.mlh_Head));
  }
  // Entries of which it is the target never fire again: they are taken out
  // of their sources' lists and freed.
  while (!IsListEmpty(&record->backLinks)) {
    auto *link = reinterpret_cast<BackLink *>(record->backLinks.mlh_Head);
    FreeEntry(link->entry);
  }
  __atomic_store_n(&root->Box->Notify, nullptr, __ATOMIC_RELEASE);
  lock.Release();
  std::free(record->attached);
  if (record->releaseKept) record->releaseKept(record->kept);
  std::free(record);
}

}  // namespace qv

using namespace qv;

IPTR Qv_AddNotifyA(ULONG source, ULONG attribute, IPTR triggerValue, IPTR target, ULONG n,
                   const IPTR *words) {
  if (!source || !target || !words || n == 0) return 0;
  auto args = Qv_Words(source, attribute, triggerValue, target, n, words);
  return Qv_DoMethodA(source, Qv_AddNotifyEntry, args.data());
}

IPTR Qv_AddCallBackNotify(ULONG source, ULONG attribute, IPTR triggerValue,
                          Qv_NotifyCallBack function, IPTR userData) {
  if (!source || !function) return 0;
  return Qv_DoMethod(source, Qv_AddCallBackNotifyEntry, attribute, triggerValue, function, userData);
}

IPTR Qv_RemoveNotify(ULONG source, IPTR entry) {
  if (!source || !entry) return 0;
  return Qv_DoMethod(source, Qv_RemoveNotifyEntry, entry);
}

IPTR Qv_DoNotifyA(ULONG object, IPTR *attrAndValues) {
  if (!object || !attrAndValues) return 0;
  return Qv_DoMethod(object, Qv_FireNotify, object, attrAndValues);
}

ULONG Qv_LockObject(ULONG object) {
  return static_cast<ULONG>(Qv_DoMethod(object, Qv_LockObjectMethod));
}

void Qv_UnlockObject(ULONG object) { Qv_DoMethod(object, Qv_UnlockObjectMethod); }

Qv_Semaphore *Qv_GetNotifyLock() { return gNotifyLock; }

ULONG Qv_RefusedNotifications() { return gRefusedFirings.load(std::memory_order_relaxed); }
