// RootMedia: the paint medium's class record, its settings and its master
// and alpha images (the ids are in RootMedia.h; the engine is in
// mediabrush.cpp, mediadab.cpp and mediastroke.cpp).
//
// Settings are clamped on the way in, so a preset file or a history can
// never ask for a brush larger than QvMediaMaxSize or a blur the blur mode
// refuses.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/Requester.h"
#include "Vls/Image.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/lib/record/imageids.h"
#include "media/classes.h"
#include "media/mediaengine.h"

namespace {

// The stored attributes, in the order preset files list them.
#define QV_MEDIA_STORED(S)                                                                         \
  S(Qv_SetMasterMediaImageName, Qv_GetMasterMediaImageName, Qv_FormatString, QV_ANY)             \
  S(Qv_SetMasterMediaAlphaImageName, Qv_GetMasterMediaAlphaImageName, Qv_FormatString, QV_ANY)   \
  S(Qv_SetMediaSize, Qv_GetMediaSize, Qv_FormatLong, 1, QvMediaMaxSize)                          \
  S(Qv_SetMediaPressure, Qv_GetMediaPressure, Qv_FormatLong, 0, 255)                             \
  S(Qv_SetMediaFreehandMode, Qv_GetMediaFreehandMode, Qv_FormatLong, 0, 1)                       \
  S(Qv_SetMediaSmearMode, Qv_GetMediaSmearMode, Qv_FormatLong, 0, 2)                             \
  S(Qv_SetMediaImageMode, Qv_GetMediaImageMode, Qv_FormatLong, 0, 1)                             \
  S(Qv_SetMediaJitter, Qv_GetMediaJitter, Qv_FormatLong, 0, 100)                                 \
  S(Qv_SetMediaFlags, Qv_GetMediaFlags, Qv_FormatHex, QV_ANY)                                    \
  S(Qv_SetMediaModeName, Qv_GetMediaModeName, Qv_FormatString, QV_ANY)

// Each stored attribute expands to two rows, its setter and its getter, which name each other and
// share one format and range. Every row ends in a comma, so the closing row of the table can
// follow the expansion directly.
#define QV_MEDIA_ROWS(set, get, format, ...)                                   \
  qv::MethodRow(set, #set, Qv_MethodSetter, get, format, __VA_ARGS__),         \
      qv::MethodRow(get, #get, Qv_MethodStoredGetter, set, format, __VA_ARGS__),

// The empty row closes the table. Squash, angle and softness are handled in DoRootMedia but have
// no row here, so Clamped cannot serve them and they are bounded where they are dispatched.
constexpr Qv_Method kRootMediaMethods[] = {QV_MEDIA_STORED(QV_MEDIA_ROWS) qv::MethodRow()};
static_assert(qv::WellFormedTable(kRootMediaMethods, Qv_RootMediaMethodWord));

// Load flags of a master image: quiet (no message of the loader's own).
constexpr ULONG kMasterLoadFlags = 20;

// The cast only holds for an instance of this class; Qv_LockMediaPart checks that with IsInstance
// before it casts.
Qv_RootMediaObject *Self(Qv_Object *obj) { return reinterpret_cast<Qv_RootMediaObject *>(obj); }

// The row's range applied to a value word.
LONG Clamped(ULONG setter, IPTR word) {
  // The setter must have a row in the table, because the index found is used as it is.
  const Qv_Method &row = kRootMediaMethods[qv::FindRow(kRootMediaMethods, setter)];
  LONG value = 0;
  qv::ValueFromWord(row, word, &value);
  return value;
}

// A rebuild at the brush's pixel size (the steps inside it still go to the
// outermost object). It is sent here, not to the outermost object, whose
// size may mean something else (a picture brush's percentage); a medium
// whose size was never set keeps its first brush width.
IPTR Rebuild(Qv_Object *obj) {
  const Qv_RootMediaObject *self = Self(obj);
  // For example, a squash set on a medium with size 0 and the width from SetupRootMedia asks for a
  // brush of 70.
  return Qv_DoMethod(obj->Handle, Qv_SetMediaSize, self->size ? self->size : self->width);
}

// Taking the array by reference keeps its length for sizeof. A longer name is cut to
// QvMediaNameLength - 1 characters and still terminated, and a null word gives the empty name.
void CopyName(char (&to)[QvMediaNameLength], IPTR word) {
  const char *name = reinterpret_cast<const char *>(word);
  std::snprintf(to, sizeof(to), "%s", name ? name : "");
}

// Returns a new image that the caller must dispose of, or null, in which case nothing is left
// allocated.
Qv_Image *LoadImageFile(const char *path, ULONG flags) {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  if (!image) return nullptr;
  // The file code sits above the media: it is reached through the image hooks.
  auto fill = Qv_GetImageHooks().FillImage;
  // A program that installed no FillImage hook ends up here too, just like a file that cannot be
  // read.
  if (!fill || !fill(image, path, path, 0, flags, nullptr)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  return image;
}

// Only an image loaded by name belongs to the medium and is disposed of; one handed in by pointer
// is merely forgotten. The callers hold the medium, so no dab under a hold sees the pointer
// change.
void DropMaster(Qv_RootMediaObject *self) {
  if (self->master_loaded) Qv__MediaDisposeImage(self->master);
  self->master = nullptr;
  self->master_loaded = 0;
}

// The same ownership rule as for the master, kept by its own flag, since one image may be loaded
// and the other given.
void DropAlpha(Qv_RootMediaObject *self) {
  if (self->alpha_loaded) Qv__MediaDisposeImage(self->alpha_image);
  self->alpha_image = nullptr;
  self->alpha_loaded = 0;
}

// An empty name just removes the master. The name is kept when loading fails, so the getter still
// reports what was asked for while the result is 0.
IPTR SetMasterName(Qv_RootMediaObject *self, IPTR word) {
  Qv_MediaHold hold(self);
  CopyName(self->master_name, word);
  // The old image goes before the new one is loaded, so a failed load leaves no master rather than
  // the previous one.
  DropMaster(self);
  if (!self->master_name[0]) return 0;
  self->master = LoadImageFile(self->master_name, kMasterLoadFlags);
  // Marks the image as the medium's own, which is what makes DropMaster dispose of it later.
  self->master_loaded = self->master ? 1 : 0;
  if (!self->master) {
    std::fprintf(stderr, "Could not open media image.\n");
    // A message box only where the program has a screen to show it on.
    if (Qv_ImageBase && Qv_ImageBase->Screen) {
      // The fixed text takes 28 characters, so 64 extra bytes leave room for the longest name and
      // the terminator.
      char text[QvMediaNameLength + 64];
      std::snprintf(text, sizeof(text), "Could not open media image: %s", self->master_name);
      Qv_MessageBoxA(Qv_GetCatalogString(kTextVellichromeWarning), text, 8);
    }
  }
  return reinterpret_cast<IPTR>(self->master);
}

IPTR SetAlphaName(Qv_RootMediaObject *self, IPTR word) {
  Qv_MediaHold hold(self);
  CopyName(self->alpha_name, word);
  DropAlpha(self);
  if (!self->alpha_name[0]) return 0;
  // Loaded without the master's quiet flags; a failure is reported here only by the 0 returned.
  self->alpha_image = LoadImageFile(self->alpha_name, 0);
  self->alpha_loaded = self->alpha_image ? 1 : 0;
  return reinterpret_cast<IPTR>(self->alpha_image);
}

// The image stays the caller's: DropMaster has cleared master_loaded and it is not set again. The
// brush is not rebuilt here, so FollowSource sends a size afterwards.
IPTR SetGivenMaster(Qv_RootMediaObject *self, Qv_Image *image) {
  Qv_MediaHold hold(self);
  DropMaster(self);
  self->master = image;
  // Cleared so that the stored name does not point to a file the medium no longer uses.
  self->master_name[0] = 0;
  return 0;
}

// Null is a normal argument: FollowSource passes it when the source has no alpha, which drops the
// previous one.
IPTR SetGivenAlpha(Qv_RootMediaObject *self, Qv_Image *image) {
  Qv_MediaHold hold(self);
  DropAlpha(self);
  self->alpha_image = image;
  self->alpha_name[0] = 0;
  return 0;
}

// The paint layer of the active image takes the medium's mode, on the
// image's own thread.
IPTR SetModeName(Qv_RootMediaObject *self, IPTR word) {
  CopyName(self->mode_name, word);
  if (self->mode_name[0]) {
    // The shared lock covers reading paint_layer and queuing the call. With no active image the
    // mode name is still stored.
    if (Qv_Image *active = Qv_LockActiveImageA(QvImageLock_Shared, nullptr)) {
      if (Qv_Image *paint = active->paint_layer) Qv_DoAsyncImageMethod(paint, Qv_SetLayerMode, self->mode_name);
      Qv_UnlockImageA(active, QvImageLock_Shared, nullptr);
    }
  }
  return self->mode_name[0] ? reinterpret_cast<IPTR>(self->mode_name) : 0;
}

// Squash, angle and softness: stored, then the brush is rebuilt.
IPTR SetShape(Qv_Object *obj, LONG *field, LONG value) {
  *field = value;
  // Rebuild passes on only a size, so the new shape has to be in its field before this call.
  Rebuild(obj);
  return qv::ToWord(value);
}

IPTR DoRootMedia(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_RootMediaObject *self = Self(obj);
  switch (id) {
    case Qv_SetMediaSize: return Qv__MediaSetSize(self, Clamped(id, args[0]));
    // Read atomically without holding the medium, so asking for the size need not wait for a
    // stroke. It promises nothing about the other fields.
    case Qv_GetMediaSize: return qv::ToWord(std::atomic_ref<LONG>(self->size).load(std::memory_order_relaxed));
    // Only stored, with no rebuild, since the strength is applied when a dab is made. A value of
    // 300 is kept as 255.
    case Qv_SetMediaPressure: self->pressure = UWORD(Clamped(id, args[0])); return 0;
    case Qv_GetMediaPressure: return self->pressure;
    case Qv_DrawMedia:
      return args[0] ? Qv__MediaDraw(self, *reinterpret_cast<const Qv_MediaDrawMsg *>(args[0])) : 0;
    case Qv_SetMasterMediaImageName: return SetMasterName(self, args[0]);
    case Qv_GetMasterMediaImageName: return reinterpret_cast<IPTR>(self->master_name);
    case Qv_SetMediaBrushImage: Qv__MediaGiveBrush(self, reinterpret_cast<Qv_Image *>(args[0])); return 0;
    case Qv_GetMediaBrushImage: return reinterpret_cast<IPTR>(self->brush);
    case Qv_AllocMediaBrush: return Qv__MediaAllocBrush(self);
    case Qv_FreeMediaBrush: Qv__MediaFreeBrush(self); return 0;
    case Qv_RenderMediaBrush: return Qv__MediaRenderBrush(self);
    case Qv_SetMediaFreehandMode: self->freehand = ULONG(Clamped(id, args[0])); return 0;
    case Qv_GetMediaFreehandMode: return self->freehand;
    case Qv_SetMediaSmearMode: self->smear_mode = ULONG(Clamped(id, args[0])); return 0;
    case Qv_GetMediaSmearMode: return self->smear_mode;
    case Qv_SetMediaImageMode: self->image_mode = ULONG(Clamped(id, args[0])); return 0;
    case Qv_GetMediaImageMode: return self->image_mode;
    case Qv_SetMasterMediaAlphaImageName: return SetAlphaName(self, args[0]);
    case Qv_GetMasterMediaAlphaImageName: return reinterpret_cast<IPTR>(self->alpha_name);
    case Qv_SetMediaJitter: self->jitter = Clamped(id, args[0]); return 0;
    case Qv_GetMediaJitter: return qv::ToWord(self->jitter);
    case Qv_GetMediaWidth: return qv::ToWord(self->width);
    case Qv_GetMediaHeight: return qv::ToWord(self->height);
    // Taken whole, as its row sets no range.
    case Qv_SetMediaFlags: self->flags = ULONG(args[0]); return 0;
    case Qv_GetMediaFlags: return self->flags;
    case Qv_SetMediaModeName: return SetModeName(self, args[0]);
    // An unset mode reads as 0, whereas the image name getters return a pointer to an empty
    // string.
    case Qv_GetMediaModeName: return self->mode_name[0] ? reinterpret_cast<IPTR>(self->mode_name) : 0;
    case Qv_SetMediaMasterImage: return SetGivenMaster(self, reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_SetMediaAlphaImage: return SetGivenAlpha(self, reinterpret_cast<Qv_Image *>(args[0]));
    // The bounds stop short of 100 either way: 150 becomes 99 and -150 becomes -99.
    case Qv_SetMediaSquash: return SetShape(obj, &self->squash, std::clamp<LONG>(Qv_WordToLONG(args[0]), -99, 99));
    case Qv_GetMediaSquash: return qv::ToWord(self->squash);
    // The remainder keeps its sign, so 370 becomes 10 and -370 becomes -10; readers must expect
    // -359 to 359.
    case Qv_SetMediaAngle: return SetShape(obj, &self->angle, Qv_WordToLONG(args[0]) % 360);
    case Qv_GetMediaAngle: return qv::ToWord(self->angle);
    case Qv_SetMediaSoftness: return SetShape(obj, &self->softness, std::clamp<LONG>(Qv_WordToLONG(args[0]), 0, 255));
    case Qv_GetMediaSoftness: return qv::ToWord(self->softness);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// The size is not set here, so that Rebuild can tell a medium that was never sized and fall back
// to the width.
bool SetupRootMedia(Qv_Object *obj, TagItem *) {
  Qv_RootMediaObject *self = Self(obj);
  self->width = self->height = 70;
  self->pressure = 20;
  InitSemaphore(&self->semaphore);
  return true;
}

void ReleaseRootMedia(Qv_Object *obj) {
  Qv_RootMediaObject *self = Self(obj);
  {
    // The inner block ends the hold before the semaphore is cleaned up; the two must not overlap.
    Qv_MediaHold hold(self);
    Qv__MediaFreeBrush(self);
    DropMaster(self);
    DropAlpha(self);
    if (self->blur_mode) Qv_DisposeObject(self->blur_mode);
    self->blur_mode = 0;
  }
  CleanupSemaphore(&self->semaphore);
}

constexpr qv::ClassInfo kRootMediaInfo{.Name = "RootMedia",
                                        .Super = "Root",
                                        .ClassID = QvClassID_RootMedia,
                                        .InstanceSize = sizeof(Qv_RootMediaObject),
                                        .Do = DoRootMedia,
                                        .Methods = kRootMediaMethods,
                                        .Setup = SetupRootMedia,
                                        .Release = ReleaseRootMedia};
using RootMediaClass = qv::ClassOf<kRootMediaInfo>;

}  // namespace

// Follows SuperHandle from the object down to its RootMedia part, so an ImageMedia's own handle is
// resolved at the second step. The part comes back locked, and the caller must release it with
// Qv_UnlockObjectInstance, as PartRef does. Null means nothing is left locked.
Qv_RootMediaObject *Qv_LockMediaPart(ULONG object) {
  // The limit of eight levels ends the walk even if the chain of parts never does.
  for (int depth = 0; object && depth < 8; ++depth) {
    Qv_Object *instance = Qv_LockObjectInstance(object);
    if (!instance) return nullptr;
    if (RootMediaClass::IsInstance(instance)) return Self(instance);
    // Read while the instance is still locked, as it may not be touched after the unlock.
    object = instance->SuperHandle;
    Qv_UnlockObjectInstance(instance);
  }
  return nullptr;
}

ULONG Qv_InitRootMediaClass(Qv_GlobalData *gd) { return RootMediaClass::Init(gd); }
void Qv_CleanupRootMediaClass() { RootMediaClass::Cleanup(); }
