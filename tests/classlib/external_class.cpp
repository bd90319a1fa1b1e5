// A class library for the loader tests. VC_BEHAVIOUR 1 registers its class
// and succeeds, 2 registers it and then fails, 3 registers a class of another
// name.
#include "Qv/main.h"

namespace {

constexpr ULONG kAnswer = 0x7E0000A;       // -> 4242
constexpr ULONG kGlobalSeen = 0x7E00014;   // -> the record the entry received

Qv_GlobalData *gSeen = nullptr;

IPTR DoExternal(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case kAnswer: return 4242;
    case kGlobalSeen: return reinterpret_cast<IPTR>(gSeen);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kExternalInfo{.Name = VC_BEHAVIOUR == 3 ? "SomeOtherClass" : VC_CLASS_NAME,
                                      .Super = "Root",
                                      .ClassID = 0x7E00000,
                                      .InstanceSize = sizeof(Qv_Object),
                                      .Do = DoExternal};

}  // namespace

extern "C" __attribute__((visibility("default"))) ULONG Qv_InitExternalClass(Qv_GlobalData *gd) {
  gSeen = gd;
  if (!qv::ClassOf<kExternalInfo>::Init(gd)) return 0;
  return VC_BEHAVIOUR == 2 ? 0 : 1;
}
