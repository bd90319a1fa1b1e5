// The attribute path and the shared class functions (Qv/main_class.h).
#include <cstdio>

#include "Qv/main_internal.h"

namespace {

// Far more levels than any composition has; stops a damaged chain.
constexpr int kMaxChainLength = 64;

// Nesting of Qv_QuietSets scopes on this thread.
thread_local int tQuietDepth = 0;

bool Constructing(const Qv_Object *instance) {
  return __atomic_load_n(&instance->Flags, __ATOMIC_ACQUIRE) & Qv_ObjectInConstruction;
}

}  // namespace

bool Qv_IsObjectInConstruction(const Qv_Object *instance) {
  if (!instance) return false;
  if (Constructing(instance)) return true;
  // A superclass part is made (and finished) inside its outer object's New:
  // it counts as being made for as long as the outermost object is.
  ULONG outer = instance->DerivedHandle;
  for (int level = 0; outer && level < kMaxChainLength; ++level) {
    Qv_Object *part = qv::FindInstance(outer, true, false);
    if (!part) return false;
    const bool constructing = Constructing(part);
    outer = part->DerivedHandle;
    qv::Unpin(part);
    if (constructing) return true;
  }
  return false;
}

void Qv_BeginQuietSets() { ++tQuietDepth; }
void Qv_EndQuietSets() {
  if (tQuietDepth > 0) --tQuietDepth;
}

void qv::FinishConstruction(Qv_Object *instance) {
  __atomic_and_fetch(&instance->Flags, ~ULONG(Qv_ObjectInConstruction), __ATOMIC_RELEASE);
}

bool qv::AttributeRefused(Qv_Object *obj, const Qv_Method &row) {
  if (Qv_IsObjectInConstruction(obj)) return false;
  if (Qv_GlobalDataPtr && Qv_GlobalDataPtr->Debug) {
    char text[200];
    std::snprintf(text, sizeof text, "%s can only be given when the object is made",
                  row.Name ? row.Name : "The attribute");
    Qv_DebugReport("Warning", text);
  }
  return true;
}

namespace {

// An object that was never laid out, or is hidden, is laid out when it is
// shown: only one that has its place now is laid out again in it.
void RelayoutInPlace(ULONG object) {
  const auto *box = Qv_WordToPtr<const Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
  if (!box || box->Width <= 0 || box->Height <= 0 || Qv_DoMethod(object, Qv_GetHideCount) != 0) return;
  Qv_RelayoutAndRedrawObject(object);
}

}  // namespace

void qv::AttributeChanged(Qv_Object *obj, const Qv_Method &row, IPTR newValue, ULONG how) {
  if ((how & Qv_SetQuiet) || tQuietDepth > 0) return;
  if (!(how & Qv_SetNoRedraw)) {
    if (row.Kind & Qv_MethodRelayouts) {
      RelayoutInPlace(Qv_GetTopMostObject(obj->Handle));
    } else if (row.Kind & Qv_MethodRedraws) {
      Qv_DoMethod(Qv_GetTopMostObject(obj->Handle), Qv_DrawObject);
    }
  }
  if (!(how & Qv_SetNoNotify)) Qv_DoNotify(obj->Handle, row.MethodID, newValue);
}

// ---------------------------------------------------------------------------
// The shared class functions

Qv_Object *qv::NewInstance(Qv_Class *cl, const ClassInfo &info, struct TagItem *tags) {
  auto *self = static_cast<Qv_Object *>(Qv_AllocObjectMem(cl));
  if (!self) return nullptr;
  if (info.MakeSuper || info.Super) {
    self->SuperHandle = info.MakeSuper ? info.MakeSuper(tags) : Qv_CreateObject(info.Super);
    if (!self->SuperHandle) {
      Qv_FreeObjectMem(self);
      return nullptr;
    }
    // The part learns its outer object now rather than when Qv_NewObjectA
    // returns, so that Setup may give it creation-only attributes.
    if (Qv_Object *part = FindInstance(self->SuperHandle, true, false)) {
      part->DerivedHandle = self->Handle;
      Unpin(part);
    }
  }
  if (info.Setup && !info.Setup(self, tags)) {
    FreeInstance(info, self);
    return nullptr;
  }
  return self;
}

void qv::DisposeInstance(const ClassInfo &info, Qv_Object *self) {
  if (!self) return;
  if (info.Retire && info.Retire(self)) return;
  FreeInstance(info, self);
}

void qv::FreeInstance(const ClassInfo &info, Qv_Object *self) {
  if (!self) return;
  if (info.Release) info.Release(self);
  Qv_DisposeObject(self->SuperHandle);
  self->SuperHandle = 0;
  Qv_FreeObjectMem(self);
}

ULONG qv::RegisterClassInfo(Qv_Class *cl, const ClassInfo &info, Qv_NewFunc newFunc,
                            Qv_DisposeFunc disposeFunc) {
  if (cl->Registered) {
    if (Qv_FindClassFromName(info.Name) == cl) return 1;
    // Left marked by an object system that has since been cleaned up without
    // this class's Cleanup (test classes): start afresh.
    *cl = Qv_Class{};
  }
  cl->Name = info.Name;
  cl->Credit = info.Credit;
  cl->ClassID = info.ClassID;
  cl->New = newFunc;
  cl->Dispose = disposeFunc;
  cl->Do = info.Do;
  cl->Methods = info.Methods;
  cl->InstanceSize = info.InstanceSize;
  cl->SortNumber = info.SortNumber;
  return Qv_RegisterClass(cl, info.Super);
}
