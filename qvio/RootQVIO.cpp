// RootQVIO: the base class of every format class (qvio/RootQVIO.h).
//
//  id    method      arguments   stored
//  all   see qvio/RootQVIO.h     none
#include "qvio/RootQVIO.h"

#include "Vls/lib/record/imagehooks.h"
#include "qvio/qvio_buffer.h"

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
  ULONG options_made;    // 1 once the panels were made or given
  CONST_STRPTR extension;
  CONST_STRPTR options_title;  // 0: the options window's plain title
  QVIO_ImageBuffer *buffer;
  ULONG save_depths;
};

using RootQVIOAttributes = qv::Attributes<Qv_RootQVIOMethods>;
constexpr ULONG kDefaultQuality = 100;

RootQVIOObject *Self(Qv_Object *obj) { return reinterpret_cast<RootQVIOObject *>(obj); }

bool SetupRootQVIO(Qv_Object *obj, struct TagItem *) {
  Self(obj)->quality = kDefaultQuality;
  return true;
}

void ReleaseRootQVIO(Qv_Object *obj) {
  Qv_DisposeObject(Self(obj)->save_options);
  Qv_DisposeObject(Self(obj)->load_options);
}

// The panels of the outermost object's class, made on the first question.
void MakeOptions(Qv_Object *obj) {
  RootQVIOObject *self = Self(obj);
  if (self->options_made) return;
  self->options_made = 1;
  Qv_DoMethod(Qv_GetTopMostObject(obj->Handle), Qv_QVIOMakeOptions);
}

// Every setter of the class answers the value it stored.
template <ULONG Id, class T>
IPTR Store(Qv_Object *obj, T &field, IPTR word) {
  RootQVIOAttributes::Set<Id>(obj, field, word);
  return qv::WordFromValue(field);
}

IPTR DoRootQVIOMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  RootQVIOObject *self = Self(obj);
  switch (id) {
    case Qv_GetQVIOCapabilities: return self->capabilities;
    case Qv_SetQVIOCapabilities: return Store<Qv_SetQVIOCapabilities>(obj, self->capabilities, args[0]);
    case Qv_GetQVIOFlags: return self->class_flags;
    case Qv_SetQVIOFlags: return Store<Qv_SetQVIOFlags>(obj, self->class_flags, args[0]);
    case Qv_GetQVIOReserved: return self->reserved;
    case Qv_SetQVIOReserved: return Store<Qv_SetQVIOReserved>(obj, self->reserved, args[0]);
    case Qv_QVIOIdentify:
    case Qv_QVIOLoad: return QVIO_NOLOADER;
    case Qv_QVIOSave: return QVIO_NOSAVER;
    // A class without a preview of its own answers as its full identify
    // and load would (asked of the outermost object, where they live).
    case Qv_QVIOIdentifyPreview: return Qv_DoMethod(Qv_GetTopMostObject(obj->Handle), Qv_QVIOIdentify, args[0]);
    case Qv_QVIOLoadPreview: return Qv_DoMethod(Qv_GetTopMostObject(obj->Handle), Qv_QVIOLoad, args[0]);
    case Qv_SetQVIOLoadOptions:
      self->options_made = 1;
      return Store<Qv_SetQVIOLoadOptions>(obj, self->load_options, args[0]);
    case Qv_GetQVIOLoadOptions: MakeOptions(obj); return self->load_options;
    case Qv_SetQVIOSaveOptions:
      self->options_made = 1;
      return Store<Qv_SetQVIOSaveOptions>(obj, self->save_options, args[0]);
    case Qv_GetQVIOSaveOptions: MakeOptions(obj); return self->save_options;
    case Qv_QVIOMakeOptions: return 0;
    case Qv_GetQVIOExtension: return qv::WordFromValue(self->extension);
    case Qv_SetQVIOExtension: return Store<Qv_SetQVIOExtension>(obj, self->extension, args[0]);
    case Qv_SetQVIOBuffer: return Store<Qv_SetQVIOBuffer>(obj, self->buffer, args[0]);
    case Qv_GetQVIOBuffer: return qv::WordFromValue(self->buffer);
    case Qv_SetQVIOQuality: return Store<Qv_SetQVIOQuality>(obj, self->quality, args[0]);
    case Qv_GetQVIOQuality: return self->quality;
    case Qv_GetQVIOLoadFlags: return self->load_flags;
    case Qv_SetQVIOLoadFlags: return Store<Qv_SetQVIOLoadFlags>(obj, self->load_flags, args[0]);
    case Qv_GetQVIOSaveDepths: return self->save_depths;
    case Qv_SetQVIOSaveDepths: return Store<Qv_SetQVIOSaveDepths>(obj, self->save_depths, args[0]);
    case Qv_GetQVIOKeepsFloat: return (self->class_flags & QVIO_FLAG_FLOATRANGE) ? 1 : 0;
    case Qv_GetQVIOOptionsTitle: return qv::WordFromValue(self->options_title);
    case Qv_SetQVIOOptionsTitle: return Store<Qv_SetQVIOOptionsTitle>(obj, self->options_title, args[0]);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kRootQVIOInfo{.Name = "RootQVIO",
                                      .Super = "Root",
                                      .ClassID = Qv_RootQVIOClassID,
                                      .InstanceSize = sizeof(RootQVIOObject),
                                      .Do = DoRootQVIOMethod,
                                      .Methods = Qv_RootQVIOMethods,
                                      .Setup = SetupRootQVIO,
                                      .Release = ReleaseRootQVIO};
using RootQVIOClass = qv::ClassOf<kRootQVIOInfo>;

}  // namespace

// Registering the base class starts the library's side of the image hooks:
// image records free the IPTC captions the library made.
ULONG Qv_InitRootQVIOClass(Qv_GlobalData *gd) {
  const ULONG ok = RootQVIOClass::Init(gd);
  if (ok) {
    Qv_ImageHooks hooks = Qv_GetImageHooks();
    hooks.FreeIPTC = QVIO_FreeIPTC;
    Qv_SetImageHooks(&hooks);
  }
  return ok;
}

void Qv_CleanupRootQVIOClass() {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  if (hooks.FreeIPTC == QVIO_FreeIPTC) {
    hooks.FreeIPTC = nullptr;
    Qv_SetImageHooks(&hooks);
  }
  RootQVIOClass::Cleanup();
}
