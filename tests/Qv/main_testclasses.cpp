#include "main_testclasses.h"

#include <cstring>

namespace qvtest {

std::function<void(ULONG)> gHook;
std::atomic<int> gDisposed{0};

namespace {

Qv_Class gLeaf;
Qv_Class gMiddle;

Qv_Object *NewMiddle(TagItem *) {
  auto *self = static_cast<MiddleObject *>(Qv_AllocObjectMem(&gMiddle));
  if (!self) return nullptr;
  self->Header.SuperHandle = Qv_CreateObject("Root");
  if (!self->Header.SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  return &self->Header;
}

IPTR DoMiddle(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<MiddleObject *>(obj);
  switch (id) {
    // Values are read and written atomically: tests call from several threads.
    case kSetMiddleValue: __atomic_store_n(&self->value, Qv_WordToLONG(args[0]), __ATOMIC_RELAXED); return 1;
    case kGetMiddleValue: return static_cast<IPTR>(static_cast<SIPTR>(__atomic_load_n(&self->value, __ATOMIC_RELAXED)));
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

Qv_Object *NewLeaf(TagItem *) {
  auto *self = static_cast<LeafObject *>(Qv_AllocObjectMem(&gLeaf));
  if (!self) return nullptr;
  self->Header.SuperHandle = Qv_CreateObject("TestMiddle");
  if (!self->Header.SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  return &self->Header;
}

void DisposeLeaf(Qv_Object *obj) {
  ++gDisposed;
  Qv_DefaultDispose(obj);
}

IPTR DoLeaf(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<LeafObject *>(obj);
  __atomic_add_fetch(&self->calls, 1, __ATOMIC_RELAXED);
  switch (id) {
    case kSetLeafValue:
      __atomic_store_n(&self->value, Qv_WordToLONG(args[0]), __ATOMIC_RELAXED);
      Qv_DoNotify(obj->Handle, kSetLeafValue, args[0]);
      return 1;
    case kGetLeafValue: return static_cast<IPTR>(static_cast<SIPTR>(__atomic_load_n(&self->value, __ATOMIC_RELAXED)));
    case kRecordArgs: std::memcpy(self->recorded, args, sizeof(self->recorded)); return 1;
    case kRunHook: {
      const ULONG handle = obj->Handle;   // the instance may be gone after the hook
      if (gHook) gHook(handle);
      return 1;
    }
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

void RegisterTestClasses() {
  if (!Qv_FindClassFromName("TestMiddle")) {
    gMiddle = Qv_Class{};
    gMiddle.Name = "TestMiddle";
    gMiddle.ClassID = kMiddleClassID;
    gMiddle.New = NewMiddle;
    gMiddle.Dispose = Qv_DefaultDispose;
    gMiddle.Do = DoMiddle;
    gMiddle.InstanceSize = sizeof(MiddleObject);
    Qv_RegisterClass(&gMiddle, "Root");
  }
  if (!Qv_FindClassFromName("TestLeaf")) {
    gLeaf = Qv_Class{};
    gLeaf.Name = "TestLeaf";
    gLeaf.ClassID = kLeafClassID;
    gLeaf.New = NewLeaf;
    gLeaf.Dispose = DisposeLeaf;
    gLeaf.Do = DoLeaf;
    gLeaf.InstanceSize = sizeof(LeafObject);
    Qv_RegisterClass(&gLeaf, "TestMiddle");
  }
}

}  // namespace qvtest
