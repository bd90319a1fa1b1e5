// Image class: how a layer looks and what it paints with - vignette,
// preserve transparency, mode, colour, paint medium, alpha and secondary
// images - and the handlers of the change notices that layers and those
// images fire. Settings that belong in the history are made as actions; a
// repeated setting of the same kind on the same layer reuses the newest
// action.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "Qv/FloatColour.h"
#include "Qv/StoredText.h"
#include "Vls/ImageInternal.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/display/selectionoutline.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/selection.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/dos/dos.h"
#include "host/exec/exec.h"

namespace {

void NotifyRoot(ULONG id, IPTR a, IPTR b = 0) {
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageNotify(Qv_ImageBase->RootImage, id, a, b);
}

// ---- vignette and preserve transparency ------------------------------------------

// Stores a setting and recomposites when it changed; the stored value.
IPTR StoreAndRedo(Qv_Image *layer, ULONG &field, ULONG value) {
  if (field != value) {
    field = value;
    Qv__RedoChangedLayer(layer);
  }
  return field;
}

// ---- mode and colour ---------------------------------------------------------------

// The newest action of the layer's history when it is of the class (and
// made on this layer), else a new one recorded on the layer; 0 on failure.
ULONG ReuseOrRecord(Qv_Image *layer, CONST_STRPTR class_name, ULONG class_id) {
  Qv_Image *root = layer->root;
  if (ULONG newest = Qv__NewestActionOf(layer, class_id, true)) return newest;
  const ULONG action = Qv__MakeAction(class_name, root, layer);
  if (action && !Qv_AddLayerAction(layer, action, 0)) {
    Qv_DisposeObject(action);
    return 0;
  }
  return action;
}

// Whether "<name>Mode" names a registered class: a mode name may come from
// a file or a script, and never loads a class library.
bool IsRegisteredModeName(CONST_STRPTR name) {
  char class_name[sizeof(Qv_Image::mode_name) + 8];
  const int n = std::snprintf(class_name, sizeof(class_name), "%sMode", name);
  return n > 4 && size_t(n) < sizeof(class_name) && Qv_FindClassFromName(class_name) != nullptr;
}

// No name (0) is the image base's current mode, read when this runs under
// the base's lock: the mode selector queues that, since its panel thread may
// choose another mode meanwhile.
// The mode the layer ends in: the one it is still to take, else its own.
// Compared with the committed mode alone, a mode chosen back while another
// is pending would be taken for the current one and dropped.
std::array<char, sizeof(Qv_Image::mode_name)> NewestModeName(Qv_Image *layer) {
  std::array<char, sizeof(Qv_Image::mode_name)> name{};
  Qv_ImageLockGuard locked(layer->owner ? layer->owner : layer, QvImageLock_Shared);
  std::snprintf(name.data(), name.size(), "%s", Qv_NewestModeName(layer));
  return name;
}

IPTR SetLayerMode(Qv_Image *layer, CONST_STRPTR name) {
  char current[sizeof(Qv_ImageBaseData::DefaultModeName)];
  if (!name) {
    // Taken before the name is read: a mode chosen after this is marked
    // again and taken by the next call.
    Qv_TakeModeChosen(layer);
    Qv_CopyDefaultModeName(layer->base, current, sizeof(current));
    name = current;
  }
  if (!layer->root || !name[0]) return 0;
  if (std::strncmp(name, NewestModeName(layer).data(), sizeof(layer->mode_name)) == 0) return 0;
  if (!IsRegisteredModeName(name)) return 0;
  const ULONG action = ReuseOrRecord(layer, "ModeAction", QvClassID_ModeAction);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_SetLayerMode, name);
  Qv_DoMethod(action, Qv_PerformAction);
  return 0;
}

ULONG ColourWord(const UBYTE rgb[3]) { return ULONG(rgb[0]) | ULONG(rgb[1]) << 8 | ULONG(rgb[2]) << 16; }

IPTR SetLayerColourRGB(Qv_Image *layer, ULONG rgb) {
  rgb &= 0xFFFFFF;
  if (rgb == ColourWord(layer->colour) || !layer->root) return 0;
  const ULONG action = ReuseOrRecord(layer, "ColourAction", QvClassID_ColourAction);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_SetColourActionRGB, ColourWord(layer->colour));
  Qv_DoMethod(action, Qv_SetColourActionNewRGB, rgb);
  Qv_DoMethod(action, Qv_PerformAction);
  return 0;
}

// One component (0 red, 1 green, 2 blue) against the pending colour.
IPTR SetLayerColourComponent(Qv_Image *layer, int c, ULONG value) {
  value &= 0xFF;
  UBYTE rgb[3];
  {
    // Read under the lock the colour action writes it under.
    Qv_ImageLockGuard locked(layer, QvImageLock_Shared);
    std::memcpy(rgb, layer->pending_colour, sizeof(rgb));
  }
  if (rgb[c] == value) return value;
  rgb[c] = UBYTE(value);
  return SetLayerColourRGB(layer, ColourWord(rgb));
}

IPTR SetLayerColourFloat(Qv_Image *layer, const IPTR *words) {
  float rgb[3];
  Qv_UnpackFloatColour(words, rgb);
  if (std::equal(rgb, rgb + 3, layer->fcolour) || !layer->root) return 0;
  const ULONG action = ReuseOrRecord(layer, "ColourAction", QvClassID_ColourAction);
  if (!action) return 0;
  const Qv_FloatColourWords old = Qv_PackFloatColour(layer->fcolour[0], layer->fcolour[1], layer->fcolour[2]);
  Qv_DoMethodA(action, Qv_SetColourActionFloat, const_cast<IPTR *>(old.word));
  Qv_DoMethodA(action, Qv_SetColourActionNewFloat, const_cast<IPTR *>(words));
  Qv_DoMethod(action, Qv_PerformAction);
  return 0;
}

// ---- media --------------------------------------------------------------------------

ULONG MediaAction(Qv_Image *image, bool *made) {
  *made = false;
  if (ULONG newest = Qv__NewestActionOf(image, QvClassID_MediaSettingsAction, false)) return newest;
  *made = true;
  return Qv__MakeAction("MediaSettingsAction", image, image->current_layer);
}

IPTR SetImageMedia(Qv_Image *image, ULONG media) {
  if (!media) return 0;
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  if (!locked) return 0;
  ULONG action = 0;
  if (image->record_hold.load() == 0) {
    bool made = false;
    action = MediaAction(image, &made);
    if (action && made) {
      const ULONG recorded = image->current_layer ? Qv_AddLayerAction(image->current_layer, action, 0)
                                                  : Qv_AddImageAction(image, action, 0);
      if (!recorded) Qv_DisposeObject(action), action = 0;
    }
  }
  const ULONG old = image->media;
  image->media = media;
  if (const char *name = reinterpret_cast<const char *>(Qv_DoMethod(media, Qv_GetObjectName)))
    std::snprintf(image->media_name, sizeof(image->media_name), "%s", name);
  const IPTR old_smear = old ? Qv_DoMethod(old, Qv_GetMediaSmearMode) : 0;
  if (Qv_DoMethod(media, Qv_GetMediaSmearMode) != old_smear)
    for (Qv_Image *l = first_layer(image); l; l = next_layer(l)) l->needs_fixing++;
  if (action) {
    Qv_DoMethod(action, Qv_SetMediaActionName, image->media_name);
    Qv_DoMethod(action, Qv_SetMediaPressure, Qv_DoMethod(media, Qv_GetMediaPressure));
    Qv_DoMethod(action, Qv_SetMediaSize, Qv_DoMethod(media, Qv_GetMediaSize));
  }
  return 0;
}

// The getter of a medium setting recorded in the history, 0 for another tag.
ULONG MediaGetterOf(ULONG setter) {
  constexpr std::array<std::array<ULONG, 2>, 5> kPairs{{{Qv_SetMediaSize, Qv_GetMediaSize},
                                                        {Qv_SetMediaPressure, Qv_GetMediaPressure},
                                                        {Qv_SetMediaSquash, Qv_GetMediaSquash},
                                                        {Qv_SetMediaAngle, Qv_GetMediaAngle},
                                                        {Qv_SetMediaSoftness, Qv_GetMediaSoftness}}};
  for (const auto &pair : kPairs)
    if (pair[0] == setter) return pair[1];
  return 0;
}

// The medium is one object shared by every image that paints with it: a
// setting changed through one image changes it for all of them. Each of the
// others records the change too, before it is made (its step keeps the
// value it replaces), so that an undo there, which paints its strokes again
// from its history, paints them with the settings they were made with, not
// with one chosen later while another image was active. The step is no
// change of those pictures: it leaves their count of unsaved changes alone.
void RecordInImagesSharing(Qv_Image *image, ULONG tag, IPTR value) {
  Qv_ImageBaseData *base = image->base;
  const ULONG media = image->media, getter = MediaGetterOf(tag);
  if (!base || !media || !getter || LONG(Qv_DoMethod(media, getter)) == Qv_WordToLONG(value)) return;
  ObtainSemaphore(&base->ListLock);
  for (Qv_Image *other = first_image(base); other; other = next_image(other)) {
    if (other == image || other->media != media) continue;
    Qv_ImageLockGuard locked(other, QvImageLock_Exclusive);
    if (!locked || other->record_hold.load() != 0) continue;
    bool made = false;
    const ULONG action = MediaAction(other, &made);
    if (!action) continue;
    Qv_DoMethod(action, Qv_SetMediaActionName, other->media_name);
    Qv_DoMethod(action, tag, value);
    const ULONG changes = other->change_count;
    if (made && !Qv_AddLayerAction(other->current_layer ? other->current_layer : other, action, 0))
      Qv_DisposeObject(action);
    other->change_count = changes;
  }
  ReleaseSemaphore(&base->ListLock);
}

IPTR SetImageMediaAttribute(Qv_Image *image, ULONG tag, IPTR value) {
  RecordInImagesSharing(image, tag, value);
  bool made = false;
  const ULONG action = MediaAction(image, &made);
  if (!action) return 0;
  Qv_DoMethod(action, Qv_SetMediaActionName, image->media_name);
  Qv_DoMethod(action, tag, value);
  NotifyRoot(tag, value);
  if (made && !Qv_AddLayerAction(image->current_layer ? image->current_layer : image, action, 0)) {
    Qv_DisposeObject(action);
    return 0;
  }
  Qv_DoMethod(action, Qv_PerformAction);
  if (tag == Qv_SetMediaSize || tag == Qv_SetMediaPressure) NotifyRoot(tag, value);
  return 0;
}

// The preset of that name: from the media list, or restored from its file
// and added to the list.
IPTR SetGlobalMediaName(Qv_Image *image, CONST_STRPTR name) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base || !name || !name[0]) return 0;
  ObtainSemaphore(&base->ListLock);
  const bool chosen = base->GlobalMedia && std::strcmp(name, base->DefaultMediaName) == 0;
  ReleaseSemaphore(&base->ListLock);
  if (chosen) return 0;
  bool from_list = true;
  ULONG media = base->MediaList ? ULONG(Qv_DoMethod(base->MediaList, Qv_FindObjectByName, name)) : 0;
  if (!media) {
    // Preset names come from the user's lists: a plain name only.
    for (const char *p = name; *p; ++p)
      if (*p == '/' || *p == '\\') return 0;
    char file[QvMAX_PATH], path[QvMAX_PATH];
    std::snprintf(file, sizeof(file), "Data/Media/Presets/%s.QvStr", name);
    media = Qv_GetDataPath(file, path) ? Qv_RestoreObjectFromDisk(path) : 0;
    if (media) Qv_DoMethod(media, Qv_SetObjectName, name);
    from_list = false;
  }
  if (!media) return 0;
  Qv_SetGlobalMedia(base, media, name);
  if (!from_list && base->MediaList) Qv_DoMethod(base->MediaList, Qv_AddTail, media);
  NotifyRoot(Qv_SetGlobalImageMediaName, IPTR(name));
  SetImageMedia(image, media);
  ObtainSemaphore(&base->ListLock);
  for (Qv_Image *other = first_image(base); other; other = next_image(other))
    if (other != image) Qv_DoAsyncImageMethod(other, Qv_SetImageMedia, media);
  ReleaseSemaphore(&base->ListLock);
  if (from_list) {
    const char *mode = reinterpret_cast<const char *>(Qv_DoMethod(media, Qv_GetMediaModeName));
    if (Qv_Image *active = Qv_LockActiveImageA(QvImageLock_Shared, nullptr)) {
      if (mode && mode[0] && active->current_layer)
        Qv_DoAsyncImageMethod(active->current_layer, Qv_SetLayerMode, mode);
      Qv_UnlockImage(active, QvImageLock_Shared);
    }
  }
  return 0;
}

// ---- alpha and secondary images ----------------------------------------------------

IPTR SetAlphaImage(Qv_Image *layer, Qv_Image *alpha, bool secondary) {
  Qv_Image *&slot = secondary ? layer->secondary_image : layer->alpha_image;
  IPTR &notify = secondary ? layer->secondary_notify : layer->alpha_notify;
  Qv_ImagePos &pos = secondary ? layer->secondary_pos : layer->alpha_pos;
  Qv_ImagePos &composed = secondary ? layer->secondary_pos_composed : layer->alpha_pos_composed;
  if (slot && notify) Qv_RemoveNotify(Qv_GetImageHandle(slot), notify);
  notify = 0;
  const bool changed = slot != alpha;
  slot = alpha;
  if (alpha) {
    const LONG x = pos.x, y = pos.y;
    Qv_ResetImagePos(alpha, &pos);
    Qv_MoveImagePos(alpha, &pos, x, y);
    const ULONG handler = secondary ? Qv_SecondaryImageModified : Qv_AlphaImageModified;
    notify = Qv_AddNotify(Qv_GetImageHandle(alpha), Qv_ImageDataModified, Qv_EveryValue, Qv_GetImageHandle(layer), 7,
                          handler, Qv_TriggerValue, Qv_TriggerValue, Qv_TriggerValue, Qv_TriggerValue,
                          Qv_TriggerValue, Qv_TriggerValue);
    Qv_TransformImagePosByLayerPos(layer, alpha, &pos, &composed);
  } else if (secondary) {
    Qv_TransformImagePosByLayerPos(layer, layer->owner, &pos, &composed);
  }
  if (secondary && changed && layer->mode && (Qv_DoMethod(layer->mode, Qv_GetModeFlags) & 1))
    Qv_DoMethod(layer->mode, Qv_SetSecondaryImage, alpha);
  Qv__RedoLayer(layer);
  const ULONG id = secondary ? Qv_SetSecondaryImage : Qv_SetAlphaImage;
  if (layer->owner) Qv_DoImageNotify(layer->owner, id, layer, alpha);
  NotifyRoot(id, IPTR(layer), IPTR(alpha));
  return 0;
}

IPTR SetImagePos(Qv_Image *layer, Qv_ImagePos &pos, const IPTR *args) {
  pos.x = Qv_WordToLONG(args[0]), pos.y = Qv_WordToLONG(args[1]);
  pos.width = Qv_WordToLONG(args[2]), pos.height = Qv_WordToLONG(args[3]);
  Qv__RedoLayer(layer);
  return 0;
}

// ---- change-notice handlers -----------------------------------------------------------

struct Notice {
  ULONG kind;
  Qv_Image *record;
  LONG x1, y1, x2, y2;
};

Notice NoticeOf(const IPTR *args) {
  return {ULONG(args[0]), reinterpret_cast<Qv_Image *>(args[1]), Qv_WordToLONG(args[2]), Qv_WordToLONG(args[3]),
          Qv_WordToLONG(args[4]), Qv_WordToLONG(args[5])};
}

// Whether a paint layer above `layer` in the image has a mode that reads
// the whole picture below it, so that its pixels anywhere follow a change
// of `layer`.
bool WholePictureAbove(const Qv_Image *image, const Qv_Image *layer) {
  bool above = false;
  for (Qv_Image *l = first_layer(image); l; l = next_layer(l)) {
    if (l == layer) {
      above = true;
    } else if (above && l->kind == QvImageKind_PaintLayer && l->mode &&
               (Qv_DoMethod(l->mode, Qv_GetModeFlags) & QvModeFlag_ReadsWholePicture)) {
      return true;
    }
  }
  return false;
}

// A layer's pixels or its mode changed: recomposite the image the change
// shows in (the owner for a paint layer, the top-level image for an image
// layer) over the layer's box, and tell that image's views that its pixels
// changed.
IPTR LayerModified(Qv_Image *image, const IPTR *args, bool image_layer) {
  const Notice n = NoticeOf(args);
  Qv_Image *layer = n.record;
  if (!layer || n.kind > QvModified_Mode) return 0;
  Qv_Image *root = layer->root ? layer->root : image;
  if (root->notify_hold.load() > 0) return 0;
  Qv_Image *target = image_layer ? root : image;
  LONG x1 = n.x1, y1 = n.y1, x2 = n.x2, y2 = n.y2;
  Qv_TransformBoundingBox(&layer->pos, &x1, &y1, &x2, &y2);
  const LONG w = LONG(target->width) - 1, h = LONG(target->height) - 1;
  x1 = std::clamp<LONG>(x1, 0, w), x2 = std::clamp<LONG>(x2, 0, w);
  y1 = std::clamp<LONG>(y1, 0, h), y2 = std::clamp<LONG>(y2, 0, h);
  if (x1 > x2 || y1 > y2) return 0;
  if (WholePictureAbove(target, layer)) x1 = 0, y1 = 0, x2 = w, y2 = h;
  Qv_ProcessImage(target, x1, y1, x2, y2);
  Qv__FireImageDataModified(target, QvModified_Rect, x1, y1, x2, y2);
  return 0;
}

IPTR AlphaImageModified(Qv_Image *layer, const IPTR *args) {
  const Notice n = NoticeOf(args);
  if (n.kind == QvModified_Disposing) return SetAlphaImage(layer, nullptr, false);
  if (n.kind > QvModified_Format) return 0;
  const LONG dx = layer->alpha_pos.x, dy = layer->alpha_pos.y;
  Qv__FireImageDataModified(layer, QvModified_Rect, n.x1 + dx, n.y1 + dy, n.x2 + dx, n.y2 + dy);
  return 0;
}

IPTR SecondaryImageModified(Qv_Image *layer, IPTR *args) {
  const Notice n = NoticeOf(args);
  if (n.kind == QvModified_Disposing) SetAlphaImage(layer, nullptr, true);
  if (layer->mode && (Qv_DoMethod(layer->mode, Qv_GetModeFlags) & 1))
    return Qv_DoMethodA(layer->mode, Qv_SecondaryImageModified, args);
  return 0;
}

IPTR SelectionModified(Qv_Image *image, const IPTR *args) {
  const Notice n = NoticeOf(args);
  if (n.kind > QvModified_Format && n.kind != QvModified_Disposing) return 0;
  Qv_ProcessImage(image, n.x1, n.y1, n.x2, n.y2);
  if (n.kind != QvModified_Disposing) {
    if (Qv_Image *sel = Qv_LockSelection(image, QvImageLock_SharedInner)) {
      if (sel->depth == 32) Qv__MakeSelectionOutline32f(sel, sel->fdata_single, n.x1, n.y1, n.x2, n.y2);
      else Qv__MakeSelectionOutline(sel, sel->data_single, n.x1, n.y1, n.x2, n.y2);
      Qv_UnlockSelection(image, QvImageLock_SharedInner);
    }
  }
  Qv__FireImageDataModified(image, QvModified_Rect, n.x1, n.y1, n.x2, n.y2);
  return 0;
}

}  // namespace

ULONG Qv__NewestActionOf(Qv_Image *layer, ULONG class_id, bool same_layer) {
  const ULONG newest = Qv_NewestAction(layer);
  if (!newest || Qv_GetObjectClassID(newest) != class_id) return 0;
  if (same_layer && reinterpret_cast<Qv_Image *>(Qv_DoMethod(newest, Qv_GetActionLayer)) != layer) return 0;
  return newest;
}

ULONG Qv__MakeAction(CONST_STRPTR class_name, Qv_Image *image, Qv_Image *layer) {
  return Qv_CreateObject(class_name, Qv_SetActionImage, image, Qv_SetActionLayer, layer);
}

IPTR Qv__ImageSettingMethod(Qv_Image *image, ULONG id, IPTR *args, bool *handled) {
  *handled = true;
  switch (id) {
    case Qv_SetLayerVignetteMode: return StoreAndRedo(image, image->vignette_mode, ULONG(args[0]));
    case Qv_GetLayerVignetteMode: return image->vignette_mode;
    case Qv_SetLayerVignetteSize: return StoreAndRedo(image, image->vignette_size, ULONG(args[0]));
    case Qv_GetLayerVignetteSize: return image->vignette_size;
    case Qv_SetLayerVignetteSoftness: return StoreAndRedo(image, image->vignette_softness, ULONG(args[0]));
    case Qv_GetLayerVignetteSoftness: return image->vignette_softness;
    case Qv_SetLayerVignetteInvert: return StoreAndRedo(image, image->vignette_invert, ULONG(args[0]));
    case Qv_GetLayerVignetteInvert: return image->vignette_invert;
    case Qv_SetPreserveTransparency:
      image->preserve_transparency = ULONG(args[0]);
      Qv__RedoLayer(image);
      return image->preserve_transparency;
    case Qv_GetPreserveTransparency: return image->preserve_transparency;
    case Qv_SetLayerMode: return SetLayerMode(image, reinterpret_cast<CONST_STRPTR>(args[0]));
    case Qv_SetLayerColourRGB: return SetLayerColourRGB(image, ULONG(args[0]));
    case Qv_SetLayerColourR: return SetLayerColourComponent(image, 0, ULONG(args[0]));
    case Qv_SetLayerColourG: return SetLayerColourComponent(image, 1, ULONG(args[0]));
    case Qv_SetLayerColourB: return SetLayerColourComponent(image, 2, ULONG(args[0]));
    case Qv_SetLayerColourFloat: return SetLayerColourFloat(image, args);
    case Qv_SetImageMedia: return SetImageMedia(image, ULONG(args[0]));
    case Qv_SetImageMediaAttribute: return SetImageMediaAttribute(image, ULONG(args[0]), args[1]);
    case Qv_SetGlobalImageMediaName: return SetGlobalMediaName(image, reinterpret_cast<CONST_STRPTR>(args[0]));
    case Qv_GetGlobalImageMediaName: return Qv_ImageBase ? reinterpret_cast<IPTR>(Qv_DefaultMediaNameOfThread(Qv_ImageBase)) : 0;
    case Qv_SetAlphaImage: return SetAlphaImage(image, reinterpret_cast<Qv_Image *>(args[0]), false);
    case Qv_SetSecondaryImage: return SetAlphaImage(image, reinterpret_cast<Qv_Image *>(args[0]), true);
    case Qv_SetSecondaryImagePos: return SetImagePos(image, image->secondary_pos, args);
    case Qv_SetAlphaImagePos:
      SetImagePos(image, image->alpha_pos, args);
      return Qv_DoImageMethod(image, Qv_MoveLayer, image->pos.x, image->pos.y);
    case Qv_LayerModified: return LayerModified(image, args, false);
    case Qv_ImageLayerModified: return LayerModified(image, args, true);
    case Qv_AlphaImageModified: return AlphaImageModified(image, args);
    case Qv_SecondaryImageModified: return SecondaryImageModified(image, args);
    case Qv_SelectionModified: return SelectionModified(image, args);
    default: *handled = false; return 0;
  }
}
