// The class registry: the list of registered classes, guarded by the global
// lock of Qv_GlobalData (held only for the list operation itself).
#include <cstring>

#include "Qv/main_internal.h"

namespace {

struct GlobalLockGuard {
  Qv_GlobalData *gd;
  explicit GlobalLockGuard(Qv_GlobalData *data) : gd(data) { ObtainSemaphore(&gd->Lock); }
  ~GlobalLockGuard() { ReleaseSemaphore(&gd->Lock); }
  GlobalLockGuard(const GlobalLockGuard &) = delete;
  GlobalLockGuard &operator=(const GlobalLockGuard &) = delete;
};

bool InList(const Qv_GlobalData *gd, const Qv_Class *cl) {
  for (const Qv_Class *c = gd->FirstClass; c; c = c->Succ) {
    if (c == cl) return true;
  }
  return false;
}

}  // namespace

ULONG Qv_AddClass(Qv_Class *cl) {
  if (!cl || !cl->Name) return 0;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  GlobalLockGuard guard(gd);
  if (InList(gd, cl)) return 0;
  // Appended, so that the first registered class of a name is found first.
  cl->Succ = nullptr;
  cl->Pred = nullptr;
  if (!gd->FirstClass) {
    gd->FirstClass = cl;
  } else {
    Qv_Class *last = gd->FirstClass;
    while (last->Succ) last = last->Succ;
    last->Succ = cl;
    cl->Pred = last;
  }
  return 1;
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

ULONG Qv_RegisterClass(Qv_Class *cl, CONST_STRPTR superName) {
  if (!cl) return 0;
  cl->Version = 2;
  if (superName) cl->SuperClass = Qv_FindClassFromName(superName);
  if (!Qv_AddClass(cl)) return 0;
  cl->Registered = 1;
  return 1;
}

void Qv_UnregisterClass(Qv_Class *cl) {
  if (!cl || !cl->Registered) return;
  Qv_RemoveClass(cl);
  cl->Registered = 0;
}
