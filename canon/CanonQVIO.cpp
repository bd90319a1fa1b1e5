// The camera plug-in: the format classes CanonQVIO (camera raw files) and
// CanonCaptureQVIO (tethered bracketed capture), found by the I/O library's
// plug-in scan as CanonQVIO.so and entered through Qv_InitExternalClass.
//
// The vendor's camera interface is not available on this platform, so both
// classes register and keep the contract of a format class but recognise
// nothing: identify answers QVIO_UNKNOWNFORMAT and the load driver moves on
// to the next class (the plug-in stands last in the list).
#include "Qv/main.h"
#include "qvio/qvio.h"

namespace {

struct CanonObject {
  Qv_Object header;
};

Qv_Class gCanonClass, gCaptureClass;

// The RootQVIO part with the class's capabilities, flags and extension.
Qv_Object *NewCanonObject(Qv_Class *cl, ULONG capabilities, CONST_STRPTR extension) {
  auto *self = static_cast<CanonObject *>(Qv_AllocObjectMem(cl));
  if (!self) return nullptr;
  self->header.SuperHandle = Qv_CreateObject("RootQVIO", Qv_SetQVIOCapabilities, capabilities, Qv_SetQVIOFlags,
                                             QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE | QVIO_FLAG_PREVIEW,
                                             Qv_SetQVIOExtension, extension);
  if (!self->header.SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  return &self->header;
}

Qv_Object *NewCanon(struct TagItem *) { return NewCanonObject(&gCanonClass, QVIO_CAPS_LOADONLY, "Canon"); }
Qv_Object *NewCapture(struct TagItem *) {
  return NewCanonObject(&gCaptureClass, QVIO_CAP_LOAD | QVIO_CAP_SOURCE, "CanonCapture");
}

IPTR DoCanonMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_QVIOIdentify:
    case Qv_QVIOIdentifyPreview: return QVIO_UNKNOWNFORMAT;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

ULONG Register(Qv_Class *cl, CONST_STRPTR name, Qv_NewFunc create) {
  // Still registered from an earlier start of the object system: nothing to do.
  if (Qv_FindClassFromName(name) == cl) return 1;
  *cl = Qv_Class{};
  cl->Name = name;
  cl->ClassID = 7003;
  cl->New = create;
  cl->Dispose = Qv_DefaultDispose;
  cl->Do = DoCanonMethod;
  cl->InstanceSize = sizeof(CanonObject);
  return Qv_RegisterClass(cl, "RootQVIO");
}

}  // namespace

extern "C" {
// The class-library entry the object system calls when it loads the plug-in.
__attribute__((visibility("default"))) ULONG Qv_InitExternalClass(Qv_GlobalData *globalData) {
  if (!globalData || !Qv_FindClassFromName("RootQVIO")) return 0;
  return Register(&gCanonClass, "CanonQVIO", NewCanon) && Register(&gCaptureClass, "CanonCaptureQVIO", NewCapture);
}
}
