// A class library for the loader tests. VC_BEHAVIOUR 1 registers its class
// and succeeds, 2 registers it and then fails, 3 registers a class of another
// name.
#include "Qv/main.h"

namespace {

constexpr ULONG kAnswer = 0x7E0000A;       // -> 4242
constexpr ULONG kGlobalSeen = 0x7E00014;   // -> the record the entry received

Qv_Class gClass;
Qv_GlobalData *gSeen = nullptr;

Qv_Object *NewExternal(TagItem *) {
  auto *self = static_cast<Qv_Object *>(Qv_AllocObjectMem(&gClass));
  if (!self) return nullptr;
  self->SuperHandle = Qv_CreateObject("Root");
  if (!self->SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  return self;
}

IPTR DoExternal(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case kAnswer: return 4242;
    case kGlobalSeen: return reinterpret_cast<IPTR>(gSeen);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ULONG Qv_InitExternalClass(Qv_GlobalData *gd) {
  gSeen = gd;
  gClass.Name = VC_BEHAVIOUR == 3 ? "SomeOtherClass" : VC_CLASS_NAME;
  gClass.ClassID = 0x7E00000;
  gClass.New = NewExternal;
  gClass.Dispose = Qv_DefaultDispose;
  gClass.Do = DoExternal;
  gClass.InstanceSize = sizeof(Qv_Object);
  if (!Qv_RegisterClass(&gClass, "Root")) return 0;
  return VC_BEHAVIOUR == 2 ? 0 : 1;
}
