// RootQVIO: the base class of every format class (qvio/RootQVIO.h).
//
//  id    method                    arguments   stored
//  all   see qvio/RootQVIO.h                   none: the method table is empty
#include "qvio/RootQVIO.h"

#include "Qv/main.h"
#include "qvio/qvio_buffer.h"

namespace {

struct RootQVIOObject {
  Qv_Object header;
  ULONG load_flags;
  ULONG class_flags;
  ULONG capabilities;
  ULONG reserved;
  ULONG quality;
  ULONG load_options;    // panel object, disposed with the instance
  ULONG save_options;    // panel object, disposed with the instance
  CONST_STRPTR extension;
  QVIO_ImageBuffer *buffer;
};

constexpr ULONG kDefaultQuality = 100;
const Qv_Method kNoMethods[] = {{0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone}};
Qv_Class gRootQVIOClass;

Qv_Object *NewRootQVIO(struct TagItem *) {
  auto *self = static_cast<RootQVIOObject *>(Qv_AllocObjectMem(&gRootQVIOClass));
  if (!self) return nullptr;
  self->header.SuperHandle = Qv_CreateObject("Root");
  if (!self->header.SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  self->quality = kDefaultQuality;
  return &self->header;
}

void DisposeRootQVIO(Qv_Object *obj) {
  auto *self = reinterpret_cast<RootQVIOObject *>(obj);
  Qv_DisposeObject(self->save_options);
  Qv_DisposeObject(self->load_options);
  Qv_DefaultDispose(obj);
}

// Stores a word and answers it, as every setter of the class does.
IPTR Store(ULONG *field, IPTR value) {
  *field = ULONG(value);
  return *field;
}

IPTR DoRootQVIOMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<RootQVIOObject *>(obj);
  switch (id) {
    case Qv_GetQVIOCapabilities: return self->capabilities;
    case Qv_SetQVIOCapabilities: return Store(&self->capabilities, args[0]);
    case Qv_GetQVIOFlags: return self->class_flags;
    case Qv_SetQVIOFlags: return Store(&self->class_flags, args[0]);
    case Qv_GetQVIOReserved: return self->reserved;
    case Qv_SetQVIOReserved: return Store(&self->reserved, args[0]);
    case Qv_QVIOIdentify:
    case Qv_QVIOLoad: return QVIO_NOLOADER;
    case Qv_QVIOSave: return QVIO_NOSAVER;
    // A class without a preview of its own answers as its full identify
    // and load would (asked of the outermost object, where they live).
    case Qv_QVIOIdentifyPreview: return Qv_DoMethod(Qv_GetTopMostObject(obj->Handle), Qv_QVIOIdentify, args[0]);
    case Qv_QVIOLoadPreview: return Qv_DoMethod(Qv_GetTopMostObject(obj->Handle), Qv_QVIOLoad, args[0]);
    case Qv_SetQVIOLoadOptions: return Store(&self->load_options, args[0]);
    case Qv_GetQVIOLoadOptions: return self->load_options;
    case Qv_SetQVIOSaveOptions: return Store(&self->save_options, args[0]);
    case Qv_GetQVIOSaveOptions: return self->save_options;
    case Qv_GetQVIOExtension: return reinterpret_cast<IPTR>(self->extension);
    case Qv_SetQVIOExtension:
      self->extension = Qv_WordToPtr<const char>(args[0]);
      return args[0];
    case Qv_SetQVIOBuffer:
      self->buffer = Qv_WordToPtr<QVIO_ImageBuffer>(args[0]);
      return args[0];
    case Qv_GetQVIOBuffer: return reinterpret_cast<IPTR>(self->buffer);
    case Qv_SetQVIOQuality: return Store(&self->quality, args[0]);
    case Qv_GetQVIOQuality: return self->quality;
    case Qv_GetQVIOLoadFlags: return self->load_flags;
    case Qv_SetQVIOLoadFlags: return Store(&self->load_flags, args[0]);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

ULONG Qv_InitRootQVIOClass(Qv_GlobalData *) {
  if (gRootQVIOClass.Registered) return 1;
  gRootQVIOClass = Qv_Class{};
  gRootQVIOClass.Name = "RootQVIO";
  gRootQVIOClass.ClassID = Qv_RootQVIOClassID;
  gRootQVIOClass.New = NewRootQVIO;
  gRootQVIOClass.Dispose = DisposeRootQVIO;
  gRootQVIOClass.Do = DoRootQVIOMethod;
  gRootQVIOClass.Methods = kNoMethods;
  gRootQVIOClass.InstanceSize = sizeof(RootQVIOObject);
  return Qv_RegisterClass(&gRootQVIOClass, "Root");
}

void Qv_CleanupRootQVIOClass() { Qv_UnregisterClass(&gRootQVIOClass); }
