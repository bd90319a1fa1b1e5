// Creating and disposing objects by class name.
#include "Qv/LinkedList.h"
#include "Qv/main_internal.h"

namespace {

// Makes the object; it stays in construction when `finish` is false.
ULONG NewObject(CONST_STRPTR className, struct TagItem *tags, bool finish) {
  if (!className) return 0;
  Qv_Class *cl = Qv_FindClassFromName(className);
  if (!cl) cl = qv::LoadClassLibrary(className);
  if (!cl || !cl->New) return 0;

  Qv_Object *instance = cl->New(tags);
  if (!instance) return 0;
  const ULONG handle = instance->Handle;
  // The superclass part learns which object it belongs to.
  if (instance->SuperHandle) {
    if (Qv_Object *part = Qv_LockObjectInstance(instance->SuperHandle)) {
      part->DerivedHandle = handle;
      Qv_UnlockObjectInstance(part);
    }
  }
  __atomic_add_fetch(&cl->LiveObjects, 1, __ATOMIC_RELAXED);
  if (finish) qv::FinishConstruction(instance);
  return handle;
}

}  // namespace

ULONG Qv_NewObjectA(CONST_STRPTR className, struct TagItem *tags) {
  return NewObject(className, tags, true);
}

ULONG Qv_CreateObjectA(CONST_STRPTR className, struct TagItem *tags) {
  const ULONG handle = NewObject(className, nullptr, false);
  if (!handle) return 0;
  // Each tag is a method call whose argument words start at the tag's value;
  // creation-only attributes are accepted until the last one.
  TagItem *cursor = tags;
  while (TagItem *tag = NextTagItem(&cursor)) {
    if (tag->ti_Tag == QvTAG_More) continue;
    Qv_DoMethodA(handle, tag->ti_Tag, &tag->ti_Data);
  }
  if (Qv_Object *instance = qv::FindInstance(handle, true, false)) {
    qv::FinishConstruction(instance);
    qv::Unpin(instance);
  }
  return handle;
}

ULONG Qv_AddObjectA(ULONG parent, CONST_STRPTR className, struct TagItem *tags) {
  const ULONG handle = Qv_CreateObjectA(className, tags);
  if (handle && parent) Qv_DoMethod(parent, Qv_AddTail, handle);
  return handle;
}

void Qv_DisposeObject(ULONG handle) {
  Qv_Object *instance = qv::BeginDisposal(handle);
  if (!instance) return;
  qv::WaitForOtherCalls(instance);
  Qv_Class *cl = instance->Class;
  if (cl && cl->Dispose) {
    cl->Dispose(instance);
  } else {
    Qv_DefaultDispose(instance);
  }
  if (cl) __atomic_sub_fetch(&cl->LiveObjects, 1, __ATOMIC_RELAXED);
  // The memory goes with the last pin: ours, or a call of this thread that
  // is still running on the object (a method that disposed its own object).
  qv::Unpin(instance);
}

void Qv_DefaultDispose(Qv_Object *instance) {
  if (!instance) return;
  Qv_DisposeObject(instance->SuperHandle);
  Qv_FreeObjectMem(instance);
}

IPTR Qv_DoPassThroughMethod(Qv_Object *instance, ULONG methodId, IPTR *args) {
  return Qv_DoMethodA(instance->SuperHandle, methodId, args);
}

// What a method called without argument words reads: zeros, in read-only
// memory so that a method writing to its arguments faults at once.
static const IPTR kNoArguments[16] = {};

IPTR Qv_DoMethodA(ULONG handle, ULONG methodId, IPTR *args) {
  if (handle == 0) return 0;
  if (!args) args = const_cast<IPTR *>(kNoArguments);
  Qv_Object *instance = qv::FindInstance(handle, true, true);
  if (!instance) return 0;
  Qv_DispatchFunc dispatch = instance->Class->Do;
  const IPTR result = dispatch ? dispatch(instance, methodId, args) : 0;
  qv::Unpin(instance);
  return result;
}
