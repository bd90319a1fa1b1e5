// TransparencyAction: the medium's size and pressure for transparency
// painting, set when the step is performed (see TransparencyAction.h).
#include "Vls/Actions/TransparencyAction.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "Vls/Actions/actionparts.h"

namespace {

constexpr WORD kNotSet = -1;

// A history may hold any number; the stored values are bounded to what the
// 16-bit fields keep.
inline constexpr Qv_Method Qv_TransparencyActionMethods[] = {
    qv::MethodRow(Qv_SetMediaSize, "Qv_SetMediaSize", Qv_MethodSetter, Qv_GetMediaSize, Qv_FormatLong, -32768,
                  32767),
    qv::MethodRow(Qv_GetMediaSize, "Qv_GetMediaSize", Qv_MethodStoredGetter, Qv_SetMediaSize, Qv_FormatLong,
                  QV_ANY),
    qv::MethodRow(Qv_SetMediaPressure, "Qv_SetMediaPressure", Qv_MethodSetter, Qv_GetMediaPressure,
                  Qv_FormatLong, -32768, 32767),
    qv::MethodRow(Qv_GetMediaPressure, "Qv_GetMediaPressure", Qv_MethodStoredGetter, Qv_SetMediaPressure,
                  Qv_FormatLong, QV_ANY),
    qv::MethodRow(Qv_SetMediaActionName, "Qv_SetImageMediaName", Qv_MethodSetter, Qv_GetMediaActionName,
                  Qv_FormatString, QV_ANY),
    qv::MethodRow(Qv_GetMediaActionName, "Qv_GetImageMediaName", Qv_MethodStoredGetter, Qv_SetMediaActionName,
                  Qv_FormatString, QV_ANY),
    qv::MethodRow()};

struct Qv_TransparencyActionObject {
  Qv_Object header;
  Qv_Image *image;
  WORD pressure, size;  // kNotSet when not set
  char name[128];       // the medium preset's name, kept but not applied
};

// A setting as the 16-bit field keeps it: clamped, never wrapped.
WORD Bounded(IPTR value) { return WORD(std::clamp<LONG>(Qv_WordToLONG(value), -32768, 32767)); }

Qv_TransparencyActionObject *Self(Qv_Object *object) {
  return reinterpret_cast<Qv_TransparencyActionObject *>(object);
}

// The size first, then the pressure; the image's recording hold keeps the
// medium's own change from recording a step of its own.
IPTR Perform(Qv_TransparencyActionObject *self) {
  const ULONG media = self->image ? self->image->media : 0;
  if (!media) return 1;
  self->image->record_hold.fetch_add(1);
  if (self->size != kNotSet) Qv_DoMethod(media, Qv_SetMediaSize, LONG(self->size));
  if (self->pressure != kNotSet) Qv_DoMethod(media, Qv_SetMediaPressure, LONG(self->pressure));
  self->image->record_hold.fetch_sub(1);
  return 1;
}

IPTR DoTransparencyAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_TransparencyActionObject *self = Self(object);
  switch (id) {
    case Qv_SetMediaSize: self->size = Bounded(args[0]); return 0;
    case Qv_GetMediaSize: return IPTR(LONG(self->size));
    case Qv_SetMediaPressure: self->pressure = Bounded(args[0]); return 0;
    case Qv_GetMediaPressure: return IPTR(LONG(self->pressure));
    case Qv_SetMediaActionName: Qv__CopyActionText(self->name, reinterpret_cast<const char *>(args[0])); return 0;
    case Qv_GetMediaActionName: return reinterpret_cast<IPTR>(self->name);
    case Qv_SetActionImage: return Qv__KeepActionRecord(object, &self->image, id, args);
    case Qv_PerformAction:
    case Qv_PreviewAction: return Perform(self);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool TransparencyAction_Setup(Qv_Object *object, TagItem *tags) {
  Qv_TransparencyActionObject *self = Self(object);
  self->size = self->pressure = kNotSet;
  self->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  Qv__SetActionLook(object, 0x201, "Transparency");
  return true;
}

constexpr qv::ClassInfo kTransparencyActionInfo{.Name = "TransparencyAction",
                                                .Super = "RootAction",
                                                .ClassID = QvClassID_TransparencyAction,
                                                .InstanceSize = sizeof(Qv_TransparencyActionObject),
                                                .Do = DoTransparencyAction,
                                                .Methods = Qv_TransparencyActionMethods,
                                                .Setup = TransparencyAction_Setup,
                                                .Credit = "Vellichrome transparency step"};
using TransparencyActionClass = qv::ClassOf<kTransparencyActionInfo>;

}  // namespace

ULONG Qv_InitTransparencyActionClass(Qv_GlobalData *gd) { return TransparencyActionClass::Init(gd); }
void Qv_CleanupTransparencyActionClass() { TransparencyActionClass::Cleanup(); }
