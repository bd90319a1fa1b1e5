// The class registry: the list of registered classes, guarded by the global
// lock of Qv_GlobalData (held only for the list operation itself).
#include <cstdio>
#include <cstring>

#include "Qv/main_internal.h"

namespace {

// Once the object system has stopped, its global lock is gone and so is
// the class list (the next start begins an empty one): a class removed
// then (a test's class after the clean-up) takes no lock, since obtaining
// it would make the lock again only for the next start to drop it unfreed.
struct GlobalLockGuard {
  Qv_GlobalData *gd;
  bool held;
  explicit GlobalLockGuard(Qv_GlobalData *data)
      : gd(data), held(data->Lock.ss_Lock.load(std::memory_order_acquire) != nullptr) {
    if (held) ObtainSemaphore(&gd->Lock);
  }
  ~GlobalLockGuard() {
    if (held) ReleaseSemaphore(&gd->Lock);
  }
  GlobalLockGuard(const GlobalLockGuard &) = delete;
  GlobalLockGuard &operator=(const GlobalLockGuard &) = delete;
};

bool InList(const Qv_GlobalData *gd, const Qv_Class *cl) {
  for (const Qv_Class *c = gd->FirstClass; c; c = c->Succ) {
    if (c == cl) return true;
  }
  return false;
}

// Appended, so that the first registered class of a name is found first.
void Append(Qv_GlobalData *gd, Qv_Class *cl) {
  cl->Succ = nullptr;
  cl->Pred = nullptr;
  if (!gd->FirstClass) {
    gd->FirstClass = cl;
    return;
  }
  Qv_Class *last = gd->FirstClass;
  while (last->Succ) last = last->Succ;
  last->Succ = cl;
  cl->Pred = last;
}

// The registered class that already carries the class id of cl, else null.
// A class id with a class word (class word << 16) names one class: searches
// by class id, a method's class word and the debug report would otherwise
// find whichever came first. Small ids without a class word (the numbers of
// the mode and format classes) are shared by many classes on purpose and
// nothing searches them.
const Qv_Class *HolderOfId(const Qv_GlobalData *gd, const Qv_Class *cl) {
  if ((cl->ClassID >> 16) == 0) return nullptr;
  for (const Qv_Class *c = gd->FirstClass; c; c = c->Succ) {
    if (c->ClassID == cl->ClassID) return c;
  }
  return nullptr;
}

void ReportTakenId(const Qv_Class *cl, CONST_STRPTR holder) {
  char text[256];
  std::snprintf(text, sizeof text, "The class %s is not registered: its class id 0x%lX is the class %s's",
                cl->Name, static_cast<unsigned long>(cl->ClassID), holder);
  Qv_DebugReport("Class registry", text);
}

}  // namespace

ULONG Qv_AddClass(Qv_Class *cl) {
  if (!cl || !cl->Name) return 0;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  char holder[128];
  {
    GlobalLockGuard guard(gd);
    if (InList(gd, cl)) return 0;
    const Qv_Class *taken = HolderOfId(gd, cl);
    if (!taken) {
      Append(gd, cl);
      return 1;
    }
    std::snprintf(holder, sizeof holder, "%s", taken->Name);
  }
  // Reported outside the global lock: the report may show a window.
  ReportTakenId(cl, holder);
  return 0;
}

ULONG Qv_RemoveClass(Qv_Class *cl) {
  if (!cl) return 0;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  GlobalLockGuard guard(gd);
  if (!InList(gd, cl)) return 1;
  if (cl->Pred) {
    cl->Pred->Succ = cl->Succ;
  } else {
    gd->FirstClass = cl->Succ;
  }
  if (cl->Succ) cl->Succ->Pred = cl->Pred;
  cl->Succ = nullptr;
  cl->Pred = nullptr;
  return 1;
}

Qv_Class *Qv_FindClassFromName(CONST_STRPTR name) {
  if (!name) return nullptr;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  GlobalLockGuard guard(gd);
  for (Qv_Class *c = gd->FirstClass; c; c = c->Succ) {
    if (std::strcmp(c->Name, name) == 0) return c;
  }
  return nullptr;
}

// A class may register before its superclass (the application's order puts
// most modes before RootMode): once the superclass comes, the classes that
// name it get their SuperClass, so stored-object text and attribute look-ups
// see the whole chain.
static void LinkWaitingSubclasses(Qv_Class *cl) {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  GlobalLockGuard guard(gd);
  for (Qv_Class *c = gd->FirstClass; c; c = c->Succ)
    if (!c->SuperClass && c->SuperName && c != cl && std::strcmp(c->SuperName, cl->Name) == 0) c->SuperClass = cl;
}

ULONG Qv_RegisterClass(Qv_Class *cl, CONST_STRPTR superName) {
  if (!cl) return 0;
  cl->Version = 2;
  cl->SuperName = superName;
  if (superName) cl->SuperClass = Qv_FindClassFromName(superName);
  if (!Qv_AddClass(cl)) return 0;
  cl->Registered = 1;
  LinkWaitingSubclasses(cl);
  return 1;
}

void Qv_UnregisterClass(Qv_Class *cl) {
  if (!cl || !cl->Registered) return;
  Qv_RemoveClass(cl);
  cl->Registered = 0;
  // Its subclasses wait for it again, as before it registered.
  Qv_GlobalData *gd = Qv_GetGlobalData();
  GlobalLockGuard guard(gd);
  for (Qv_Class *c = gd->FirstClass; c; c = c->Succ)
    if (c->SuperClass == cl) c->SuperClass = nullptr;
}
