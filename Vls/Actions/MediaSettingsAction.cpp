// MediaSettingsAction (class id 0x13940000, superclass RootAction): a change
// of the paint medium's settings - its preset, size, pressure, squash,
// angle and softness. A setting left at 32000 was not changed and is not
// applied. The settings the medium had before are captured when the action
// first learns its image (and again on every redo), and undo puts all of
// them back.
//
//   id          name                       args     result
//   0x110014    Qv_SetMediaSize            value    0   (stored, %ld) and the getter 0x11001E
//   0x110028    Qv_SetMediaPressure        value    0   (stored) and the getter 0x110032
//   0x110276    Qv_SetMediaSquash          value    0   (stored) and the getter 0x110280
//   0x11028A    Qv_SetMediaAngle           value    0   (stored) and the getter 0x110294
//   0x11029E    Qv_SetMediaSoftness        value    0   (stored) and the getter 0x1102A8
//   0x100068    Qv_SetImageMediaName       name     0   copied (stored) and the getter 0x100072
//   0x13890029  Qv_SetActionImage          image    kept (captures), then passed on
//   0x13890014  Qv_PerformAction / Preview -        1
//   0x13890190  Qv_RedoAction              -        1   captures again, then performs
//   0x13890186  Qv_UndoAction              -        1
//
// The image's recording hold is raised while the medium is changed, so that
// the change records no new step.
#include <cstring>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/record/imageids.h"

namespace {

constexpr WORD kNotSet = 32000;

// The medium's setters take the values as they are; a history may hold any
// number, so the stored values are bounded to what a 16-bit field keeps.
#define QV_MEDIA_ROW(set, get)                                                       \
  qv::MethodRow(set, #set, Qv_MethodSetter, get, Qv_FormatLong, -32768, 32767),      \
      qv::MethodRow(get, #get, Qv_MethodStoredGetter, set, Qv_FormatLong, QV_ANY),
inline constexpr Qv_Method Qv_MediaSettingsActionMethods[] = {
    QV_MEDIA_ROW(Qv_SetMediaSize, Qv_GetMediaSize)
    QV_MEDIA_ROW(Qv_SetMediaPressure, Qv_GetMediaPressure)
    QV_MEDIA_ROW(Qv_SetMediaSquash, Qv_GetMediaSquash)
    QV_MEDIA_ROW(Qv_SetMediaAngle, Qv_GetMediaAngle)
    QV_MEDIA_ROW(Qv_SetMediaSoftness, Qv_GetMediaSoftness)
    qv::MethodRow(Qv_SetMediaActionName, "Qv_SetImageMediaName", Qv_MethodSetter, Qv_GetMediaActionName,
                  Qv_FormatString, QV_ANY),
    qv::MethodRow(Qv_GetMediaActionName, "Qv_GetImageMediaName", Qv_MethodStoredGetter, Qv_SetMediaActionName,
                  Qv_FormatString, QV_ANY),
    qv::MethodRow()};
#undef QV_MEDIA_ROW

// The five settings in the order they are applied.
constexpr ULONG kSetters[] = {Qv_SetMediaSize, Qv_SetMediaPressure, Qv_SetMediaSquash, Qv_SetMediaAngle,
                              Qv_SetMediaSoftness};
constexpr ULONG kGetters[] = {Qv_GetMediaSize, Qv_GetMediaPressure, Qv_GetMediaSquash, Qv_GetMediaAngle,
                              Qv_GetMediaSoftness};
constexpr int kSettings = 5;

struct Qv_MediaSettingsActionObject {
  Qv_Object header;
  Qv_Image *image;
  WORD value[kSettings];     // kNotSet when not changed
  WORD previous[kSettings];  // what the medium had
  ULONG captured;
  char name[128], previous_name[128];
};

Qv_MediaSettingsActionObject *Self(Qv_Object *object) {
  return reinterpret_cast<Qv_MediaSettingsActionObject *>(object);
}

int SlotOf(ULONG id, const ULONG (&ids)[kSettings]) {
  for (int i = 0; i < kSettings; ++i)
    if (ids[i] == id) return i;
  return -1;
}

void Capture(Qv_MediaSettingsActionObject *self) {
  Qv_Image *image = self->image;
  if (!image || !image->media) return;
  for (int i = 0; i < kSettings; ++i) self->previous[i] = WORD(Qv_DoMethod(image->media, kGetters[i]));
  Qv__CopyActionText(self->previous_name, image->media_name);
  self->captured = 1;
}

// Selects the preset when the image has another, then applies the values
// (those not left unset).
void Apply(Qv_Image *image, const char *name, const WORD (&values)[kSettings]) {
  image->record_hold.fetch_add(1);
  if (name[0] && std::strncmp(name, image->media_name, sizeof(image->media_name)) != 0)
    Qv_DoImageMethod(image, Qv_SetGlobalImageMediaName, name);
  if (const ULONG media = image->media)
    for (int i = 0; i < kSettings; ++i)
      if (values[i] != kNotSet) Qv_DoMethod(media, kSetters[i], LONG(values[i]));
  image->record_hold.fetch_sub(1);
}

IPTR Perform(Qv_MediaSettingsActionObject *self) {
  if (!self->image) return 1;
  if (!self->captured) Capture(self);
  Apply(self->image, self->name, self->value);
  return 1;
}

IPTR Undo(Qv_MediaSettingsActionObject *self) {
  if (!self->image || !self->captured) return 1;
  // Only what the step changed goes back.
  WORD back[kSettings];
  for (int i = 0; i < kSettings; ++i) back[i] = self->value[i] != kNotSet ? self->previous[i] : kNotSet;
  Apply(self->image, self->previous_name, back);
  return 1;
}

IPTR DoMediaSettingsAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_MediaSettingsActionObject *self = Self(object);
  if (const int slot = SlotOf(id, kSetters); slot >= 0) {
    self->value[slot] = WORD(Qv_WordToLONG(args[0]));
    return 0;
  }
  if (const int slot = SlotOf(id, kGetters); slot >= 0) return IPTR(LONG(self->value[slot]));
  switch (id) {
    case Qv_SetMediaActionName: Qv__CopyActionText(self->name, reinterpret_cast<const char *>(args[0])); return 0;
    case Qv_GetMediaActionName: return reinterpret_cast<IPTR>(self->name);
    case Qv_SetActionImage:
      self->image = reinterpret_cast<Qv_Image *>(args[0]);
      if (!self->captured) Capture(self);
      return Qv__ActionSuper(object, id, args);
    case Qv_PerformAction:
    case Qv_PreviewAction: return Perform(self);
    case Qv_RedoAction:
      Capture(self);
      return Perform(self);
    case Qv_UndoAction: return Undo(self);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool MediaSettingsAction_Setup(Qv_Object *object, TagItem *tags) {
  Qv_MediaSettingsActionObject *self = Self(object);
  for (WORD &v : self->value) v = kNotSet;
  self->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  if (self->image) Capture(self);
  Qv__SetActionLook(object, 0x201, Qv_GetCatalogString(kTextMediaSettings));
  return true;
}

constexpr qv::ClassInfo kMediaSettingsActionInfo{.Name = "MediaSettingsAction",
                                                 .Super = "RootAction",
                                                 .ClassID = QvClassID_MediaSettingsAction,
                                                 .InstanceSize = sizeof(Qv_MediaSettingsActionObject),
                                                 .Do = DoMediaSettingsAction,
                                                 .Methods = Qv_MediaSettingsActionMethods,
                                                 .Setup = MediaSettingsAction_Setup,
                                                 .Credit = "Vellichrome media step"};
using MediaSettingsActionClass = qv::ClassOf<kMediaSettingsActionInfo>;

}  // namespace

ULONG Qv_InitMediaSettingsActionClass(Qv_GlobalData *gd) { return MediaSettingsActionClass::Init(gd); }
void Qv_CleanupMediaSettingsActionClass() { MediaSettingsActionClass::Cleanup(); }
