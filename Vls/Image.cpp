// The Image class (class id 0x100000, superclass Root): its instance is the
// Qv_Image record.
//
// Methods handled here (all others go to the Root part; the ids are declared
// in Vls/lib/record/imageids.h):
//
//   id        name                       args                 result
//   0x10000A  Qv_ImageWidth              width                creation tag only:
//   0x100014  Qv_ImageHeight             height               Qv_SetChanged /
//   0x10001E  Qv_ImageDepth              depth                Qv_SetUnchanged, and
//   0x10001F  Qv_ImageKind               kind                 Qv_SetRefused once
//   0x1000BE  Qv_ImageOwner              owning record        the object is made
//   0x100028  Qv_GetImageRecord          -                    the record
//   0x100A0   Qv_OpenObject              -                    record, or 0 when sized
//   0x100A2   Qv_CloseObject             -                    1   disposes the object
//   0x100078  Qv_NewLayer                kind, w, h, depth    the new layer or 0
//   0x1000A0  Qv_AddLayer                layer                0
//   0x1000AA  Qv_RemoveLayer             layer                0
//   0x1000B4  Qv_SetCurrentLayer         layer or 0           0
//   0x10006E.. opacity setters (percent) transparency %       1 changed, 0 unchanged;
//   0x10006F.. opacity setters (direct)  transparency 0..256  notifies the opacity
//   0x100294  Qv_ImageDataModified       six words            0
//   0x100316  -                          -                    1
//
// Nothing of an image is stored as object text: no getter is stored.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Vls/Image.h"
#include "Vls/ImageInternal.h"
#include "Vls/ImageView.h"
#include "Vls/classes.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/undoend.h"
#include "Vls/lib/record/imageinternal.h"

namespace {

bool g_base_opened = false;

Qv_Image *ImageOf(Qv_Object *object) { return reinterpret_cast<Qv_Image *>(object); }

Qv_Image *RecordArg(IPTR word) { return reinterpret_cast<Qv_Image *>(word); }

using ImageAttributes = qv::Attributes<Qv_ImageMethods>;

// ---- construction and disposal ---------------------------------------------

// The parts Setup makes; each may be missing when Setup failed half way.
void FreeParts(Qv_Image *image) {
  Qv_DisposeObject(image->history);
  Qv_DisposeObject(image->history2);
  image->history = image->history2 = 0;
  if (image->image_lock) Qv_FreeSemaphoreDebug(image->image_lock, "Vls/Image", __LINE__);
  image->image_lock = nullptr;
  CleanupSemaphore(&image->processing);
}

// The size, depth, kind and owner come as creation tags: given to
// Qv_NewObjectA they are read here, given to Qv_CreateObject they are
// applied after Setup, through the dispatcher.
bool Image_Setup(Qv_Object *object, struct TagItem *tags) {
  Qv_Image *image = ImageOf(object);
  Qv_ImageBaseData *base = Qv_ImageBase;
  // The histories are ListTree objects; without that class the record works
  // without a history.
  image->history = Qv_CreateObject("ListTree");
  image->history2 = Qv_CreateObject("ListTree");
  image->image_lock = Qv_AllocSemaphoreDebug("Vls/Image", __LINE__);
  InitSemaphore(&image->processing);
  if (!base || !image->image_lock) return false;
  image->base = base;
  image->app = base->App;
  image->thread_entry = ImageThreadEntry;
  image->node.ln_Name = reinterpret_cast<char *>(image);
  image->live_node.ln_Name = reinterpret_cast<char *>(image);
  NewList(&image->views);
  NewList(&image->layers);
  image->composite_enable = 1;
  image->preview_rows = 1;
  image->redraw_enable = 1;
  image->visible = 1;
  image->exposure = 1.0f;
  image->gamma = 1.0f;
  const float display_gamma = base->DisplayGamma[2] > 0.0f ? base->DisplayGamma[2] : 2.2f;
  image->inv_gamma = 1.0f / display_gamma;
  std::strncpy(image->format_name, "Vellichrome", sizeof(image->format_name) - 1);
  image->kind = ULONG(GetTagData(Qv_ImageKind, QvImageKind_Image, tags));
  image->owner = RecordArg(GetTagData(Qv_ImageOwner, 0, tags));
  image->width = ULONG(GetTagData(Qv_ImageWidth, 0, tags));
  image->height = ULONG(GetTagData(Qv_ImageHeight, 0, tags));
  image->depth = ULONG(GetTagData(Qv_ImageDepth, 0, tags));
  Qv__AddLiveImage(image);
  return true;
}

// The views go with the image; none takes the image with it any more.
void DisposeViews(Qv_Image *image) {
  while (Node *node = RemHead(&image->views)) {
    node->ln_Succ = node->ln_Pred = nullptr;  // out of the list: its dispose leaves it be
    auto *view = reinterpret_cast<Qv_ImageView *>(node->ln_Name);
    view->take_image = 0;
    Qv_DisposeObject(Qv_GetImageViewHandle(view));
  }
  image->current_view = nullptr;
}

void Image_Release(Qv_Object *object) {
  Qv_Image *image = ImageOf(object);
  Qv_ImageBaseData *base = image->base;
  if (!base) {   // Setup failed before the record was listed
    FreeParts(image);
    return;
  }
  // From here on every image lock is refused.
  ObtainSemaphore(&base->ListLock);
  image->flags = 0xFFFFFFFFu;
  image->dispose_state = 1;
  ReleaseSemaphore(&base->ListLock);
  Qv__FireImageDataModified(image, QvModified_Disposing, 0, 0, LONG(image->width) - 1,
                            LONG(image->height) - 1);
  if (image->kind == QvImageKind_Image) {
    // No longer the active image: the root image says so to its listeners.
    if (Qv__GetActiveImage() == image) {
      if (base->RootImage && base->RootImage != image) Qv_DoImageMethod(base->RootImage, Qv_SetActiveImage, 0);
      else Qv__SetActiveImage(nullptr);
    }
    if (Qv_RemoveImageFromList(image)) Qv_DoImageNotify(image, Qv_RemoveImageFromListMethod, image);
    DisposeViews(image);
  }
  // The thread goes before the image lock is taken: a method it is running
  // may be waiting for that lock, and would never let the thread end.
  Qv__StopImageThread(image);
  // Disposal waits for the lock: a method still holding it finishes with
  // the record whole.
  const bool locked =
      Qv_ObtainSemaphoreDebug(image->image_lock, Qv_SemaphoreForever, "Vls/Image", __LINE__) != 0;
  Qv__RemoveLiveImage(image);
  Qv_Image *texture = image->texture_image;
  image->texture_image = nullptr;
  Qv_DeallocImage(image);
  if (locked) Qv_ReleaseSemaphoreDebug(image->image_lock, "Vls/Image", __LINE__);
  // Lockers that passed the live test before it failed get their answer
  // (a refusal) before the lock and the record go.
  for (ULONG waiting = image->lock_waiters.load(); waiting != 0; waiting = image->lock_waiters.load())
    image->lock_waiters.wait(waiting);
  FreeParts(image);
  // The layer's texture is a bare image of its own.
  Qv_DisposeImageObject(texture);
}

// ---- layers ------------------------------------------------------------------

void LinkLayer(Qv_Image *image, Qv_Image *layer) {
  Qv_Image *current = image->current_layer;
  layer->node.ln_Name = reinterpret_cast<char *>(layer);
  if (!current || current == layer || !current->node.ln_Succ) {
    AddTail(&image->layers, &layer->node);
  } else if (current->owner && current->owner->kind == QvImageKind_ImageLayer &&
             current->owner->node.ln_Succ) {
    Insert(&image->layers, &layer->node, &current->owner->node);
  } else {
    Insert(&image->layers, &layer->node, &current->node);
  }
}

// A layer's change notices reach this image: a paint layer's as
// Qv_LayerModified, any other's as Qv_ImageLayerModified.
void ListenToLayer(Qv_Image *image, Qv_Image *layer) {
  const ULONG handler = layer->kind == QvImageKind_PaintLayer ? Qv_LayerModified : Qv_ImageLayerModified;
  Qv_AddNotify(Qv_GetImageHandle(layer), Qv_ImageDataModified, Qv_EveryValue, Qv_GetImageHandle(image), 7, handler,
               Qv_TriggerValue, Qv_TriggerValue, Qv_TriggerValue, Qv_TriggerValue, Qv_TriggerValue,
               Qv_TriggerValue);
}

// The new current layer paints with the image's medium and the global
// colour; both are recorded in the history.
void GiveMediaAndColour(Qv_Image *image, Qv_Image *layer) {
  if (const ULONG media = image->media) {
    Qv_DoImageMethod(image, Qv_SetImageMediaAttribute, Qv_SetMediaPressure, Qv_DoMethod(media, Qv_GetMediaPressure));
    Qv_DoImageMethod(image, Qv_SetImageMediaAttribute, Qv_SetMediaSize, Qv_DoMethod(media, Qv_GetMediaSize));
  }
  Qv_DoLayerDoesntNeedsFixing(layer);
  Qv_ImageBaseData *base = image->base;
  const ULONG action = Qv__MakeAction("ColourAction", image, layer);
  if (action && !Qv_AddLayerAction(layer, action, 0)) Qv_DisposeObject(action);
  ULONG global[3] = {};
  if (base) {
    ObtainSemaphore(&base->ListLock);  // the global colour changes under it
    std::copy(base->GlobalColour, base->GlobalColour + 3, global);
    ReleaseSemaphore(&base->ListLock);
  }
  ULONG rgb = 0;
  {
    // Colours are given under the layer's lock, as the colour action gives them.
    Qv_ImageLockGuard locked(layer, QvImageLock_Exclusive);
    for (int c = 0; c < 3; ++c) {
      const UBYTE v = UBYTE(global[c]);
      layer->colour[c] = layer->pending_colour[c] = v;
      layer->fcolour[c] = layer->pending_fcolour[c] = v / 255.0f;
      rgb |= ULONG(v) << (8 * c);
    }
  }
  if (action) {
    Qv_DoMethod(action, Qv_SetColourActionRGB, rgb);
    Qv_DoMethod(action, Qv_SetColourActionNewRGB, rgb);
  }
  Qv_DoLayerDoesntNeedsFixing(layer);
}

IPTR AddLayer(Qv_Image *image, Qv_Image *layer) {
  if (!layer || layer == image) return 0;
  {
    Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
    if (!locked) return 0;
    if (!layer->node.ln_Succ) LinkLayer(image, layer);
    layer->owner = image;
    layer->visible = 1;
    image->current_layer = layer;
    image->paint_layer =
        layer->kind == QvImageKind_ImageLayer && layer->paint_layer ? layer->paint_layer : layer;
  }
  GiveMediaAndColour(image, layer);
  ListenToLayer(image, layer);
  // Posted calls to the layer run on the thread of its top-level image.
  Qv_Image *top = layer->root ? layer->root : image;
  if (MsgPort *port = top->port.load()) {
    Qv_DoImageMethod(layer, Qv_SetAsyncPort, port);
    if (layer->paint_layer && layer->paint_layer != layer)
      Qv_DoImageMethod(layer->paint_layer, Qv_SetAsyncPort, port);
  }
  return 0;
}

// Unlinks the layer and, when it had pixels, recomposites the area it
// covered, so that nothing of it stays on the screen.
IPTR RemoveLayer(Qv_Image *image, Qv_Image *layer) {
  if (!layer) return 0;
  bool unlinked = false;
  {
    Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
    if (!locked) return 0;
    if (layer->owner == image && layer->node.ln_Succ) {
      Remove(&layer->node);
      layer->node.ln_Succ = layer->node.ln_Pred = nullptr;
      unlinked = true;
    }
    if (image->current_layer == layer) image->current_layer = image->paint_layer = nullptr;
  }
  if (unlinked && layer->width && layer->height)
    Qv__RecompositeLayerBox(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1);
  return 0;
}

bool Linked(const Qv_Image *image) { return image->node.ln_Succ != nullptr; }

IPTR SetCurrentLayer(Qv_Image *image, Qv_Image *layer) {
  image->current_layer = layer;
  image->paint_layer = layer && layer->kind == QvImageKind_ImageLayer ? layer->current_layer : layer;
  if (!Linked(image)) return 0;
  Qv_ImageBaseData *base = image->base;
  if (base && base->RootImage && base->RootImage != image && Qv__GetActiveImage() != image)
    Qv_DoImageMethod(base->RootImage, Qv_SetActiveImage, image);
  Qv_DoImageNotify(image, Qv_SetCurrentLayer, layer);
  Qv_DoImageNotify(image, Qv_CurrentPaintLayer, image->paint_layer);
  if (base && base->RootImage && base->RootImage != image) {
    Qv_DoImageNotify(base->RootImage, Qv_SetCurrentLayer, layer);
    Qv_DoImageNotify(base->RootImage, Qv_CurrentPaintLayer, image->paint_layer);
  }
  return 0;
}

// The four newest steps of the history can no longer be undone: the layer
// list they were made on has changed.
void EndUndoOfNewest(Qv_Image *image) {
  const ULONG history = image->history;
  ULONG action = history ? ULONG(Qv_DoMethod(history, Qv_GetFirstItem)) : 0;
  for (int i = 0; i < 4 && action; ++i) {
    Qv_EndUndo(action, QvUndoEnd_LayersChanged);
    action = ULONG(Qv_DoMethod(history, Qv_GetNextItem, action));
  }
}

// Keeps AutoRedo off while a layer is made, and restores it on every exit.
class AutoRedoOff {
 public:
  explicit AutoRedoOff(Qv_ImageBaseData *base) : base_(base), saved_(base ? base->AutoRedo : 0) {
    if (base_) base_->AutoRedo = 0;
  }
  ~AutoRedoOff() {
    if (base_) base_->AutoRedo = saved_;
  }

 private:
  Qv_ImageBaseData *base_;
  ULONG saved_;
};

// A new layer of the kind, sized and added; 0 when anything fails.
IPTR NewLayer(Qv_Image *image, ULONG kind, ULONG width, ULONG height, ULONG depth) {
  AutoRedoOff auto_redo(image->base);
  const bool float_image = image->depth == 96;
  if (kind == QvImageKind_ImageLayer) depth = 24;
  if (float_image) depth = depth == 24 ? 96 : 32;
  const ULONG single_depth = float_image ? 32 : 8;
  auto *layer = static_cast<Qv_Image *>(
      Qv_CreateImageObject("Image", Qv_ImageKind, kind, Qv_ImageOwner, image, QvTAG_Done));
  if (!layer) return 0;
  layer->owner = image;
  layer->root = image;
  if (!Qv_AllocImage(layer, width, height, depth, 0)) {
    Qv_DisposeImageObject(layer);
    return 0;
  }
  if (kind == QvImageKind_ImageLayer) {
    auto *inner = static_cast<Qv_Image *>(Qv_CreateImageObject(
        "Image", Qv_ImageKind, QvImageKind_PaintLayer, Qv_ImageOwner, layer, QvTAG_Done));
    if (!inner || !Qv_AllocImage(inner, width, height, single_depth, 0)) {
      Qv_DisposeImageObject(inner);
      Qv_DisposeImageObject(layer);
      return 0;
    }
    inner->owner = layer;
    inner->root = image;
    layer->inner_layer = inner;
    // Paint reaches an image layer through its inner layer, which is in no
    // layer list: its changes are the image layer's, so that the image
    // recomposites and shows them.
    Qv_FollowImageChanges(layer, inner);
    // The image layer's own paint layer; a failure here is not one of the
    // new layer.
    if (auto *paint = reinterpret_cast<Qv_Image *>(
            Qv_DoImageMethod(layer, Qv_NewLayer, QvImageKind_PaintLayer, width, height, 8)))
      paint->root = image;
  }
  Qv_ResetImagePos(layer, &layer->pos);
  AddLayer(image, layer);
  if (Linked(image) || image->kind != QvImageKind_Image) SetCurrentLayer(image, layer);
  if (kind == QvImageKind_PaintLayer) {
    Qv_DoImageMethod(layer, Qv_SetLayerMode, IPTR(0));  // the current mode
    Qv_DoLayerDoesntNeedsFixing(layer);
  }
  EndUndoOfNewest(Qv_RootImageOf(image));
  return reinterpret_cast<IPTR>(layer);
}

// ---- opacities ------------------------------------------------------------------

// The slot an opacity setter writes, and whether the id takes a percent.
bool OpacitySlot(ULONG id, ULONG *slot, bool *percent) {
  for (ULONG i = 0; i < QvOpacity_Count; ++i) {
    const ULONG pid = Qv_OpacityPercentIds[i];
    const ULONG did = i == QvOpacity_Overall ? pid + 1 : pid + 10;
    if (id == pid || id == did) {
      *slot = i;
      *percent = id == pid;
      return true;
    }
  }
  return false;
}

IPTR SetOpacity(Qv_Image *image, ULONG id, ULONG slot, bool percent, IPTR *args) {
  const Qv_Method &row = ImageAttributes::Row(id);
  LONG transparency = 0;
  qv::ValueFromWord(row, args[0], &transparency);
  const UWORD opacity =
      percent ? Qv_OpacityFromPercent(transparency) : Qv_OpacityFromTransparency(transparency);
  args[0] = opacity;  // the stored opacity goes back to the caller
  return qv::StoreAttribute(&image->object, row, image->opacity[slot], opacity, 0, [&] {
           if (slot >= QvOpacity_Highlight) image->tone_flag = 1;
           Qv__RedoChangedLayer(image);
         }) == Qv_SetChanged;
}

IPTR DoImageMethod(Qv_Image *image, ULONG id, IPTR *args) {
  Qv_Object *object = &image->object;
  switch (id) {
    case Qv_ImageWidth: return ImageAttributes::Set<Qv_ImageWidth>(object, image->width, args[0]);
    case Qv_ImageHeight: return ImageAttributes::Set<Qv_ImageHeight>(object, image->height, args[0]);
    case Qv_ImageDepth: return ImageAttributes::Set<Qv_ImageDepth>(object, image->depth, args[0]);
    case Qv_ImageKind: return ImageAttributes::Set<Qv_ImageKind>(object, image->kind, args[0]);
    case Qv_ImageOwner: return ImageAttributes::Set<Qv_ImageOwner>(object, image->owner, args[0]);
    case Qv_GetImageRecord: return reinterpret_cast<IPTR>(image);
    case Qv_OpenObject:
      if (image->flags != 0) return 0;
      return reinterpret_cast<IPTR>(
          Qv_AllocImage(image, image->width, image->height, image->depth, 0));
    case Qv_CloseObject: Qv_DisposeObject(Qv_GetImageHandle(image)); return 1;
    case Qv_NewLayer:
      return NewLayer(image, ULONG(args[0]), ULONG(args[1]), ULONG(args[2]), ULONG(args[3]));
    case Qv_AddLayer: return AddLayer(image, RecordArg(args[0]));
    case Qv_RemoveLayer: return RemoveLayer(image, RecordArg(args[0]));
    case Qv_SetCurrentLayer: return SetCurrentLayer(image, RecordArg(args[0]));
    case Qv_ImageDataModified: return 0;
    case 0x100316: return 1;
    default: {
      ULONG slot;
      bool percent;
      if (OpacitySlot(id, &slot, &percent)) return SetOpacity(image, id, slot, percent, args);
      bool handled = false;
      IPTR result = Qv__ImageLayerMethod(image, id, args, &handled);
      if (!handled) result = Qv__ImageSettingMethod(image, id, args, &handled);
      if (!handled) result = Qv__ImageViewMethod(image, id, args, &handled);
      if (!handled) result = Qv__ImageCommandMethod(image, id, args, &handled);
      return handled ? result : Qv_DoMethodA(image->object.SuperHandle, id, args);
    }
  }
}

IPTR Qv_DoImageClassMethod(Qv_Object *object, ULONG id, IPTR *args) {
  return DoImageMethod(ImageOf(object), id, args);
}

}  // namespace

namespace {
constexpr qv::ClassInfo kImageInfo{.Name = "Image",
                                   .Super = "Root",
                                   .ClassID = QvClassID_Image,
                                   .InstanceSize = sizeof(Qv_Image),
                                   .Do = Qv_DoImageClassMethod,
                                   .Methods = Qv_ImageMethods,
                                   .Setup = Image_Setup,
                                   .Release = Image_Release,
                                   .Credit = "Vellichrome image record"};
using ImageClass = qv::ClassOf<kImageInfo>;

ULONG RecordAction(Qv_Image *image, ULONG action) { return Qv_AddImageAction(image, action, 0); }
}  // namespace

IPTR Qv_DoImageMethodA(Qv_Image *image, ULONG id, IPTR *args) {
  if (!image) return 0;
  return Qv_DoMethodA(Qv_GetImageHandle(image), id, args);
}

void Qv__RedoLayer(Qv_Image *layer) { Qv_RedoLayerChanges(layer); }

void Qv__RedoChangedLayer(Qv_Image *layer) {
  if (Qv_Image *root = Qv_RootImageOf(layer)) ++root->change_count;
  Qv__RedoLayer(layer);
}

ULONG Qv_InitImageClass(Qv_GlobalData *gd) {
  // The class needs the image base's lists. The program's start-up has
  // opened them before it registers the class; a process that registers
  // the class alone (tools, tests) opens them here as their one user.
  if (!g_base_opened && (!Qv_ImageBase || Qv_ImageBase->OpenCount == 0)) {
    Qv__InitImageBaseRecord();
    g_base_opened = true;
  }
  if (Qv_GlobalData *global = Qv_GetGlobalData()) {
    global->ImageBase = reinterpret_cast<struct Qv_ImageBase *>(Qv_ImageBase);
    global->ImageBaseLib = Qv_ImageBaseLib;
  }
  // The record code recognises images by the class record.
  Qv__SetImageClass(&ImageClass::Record);
  const ULONG ok = ImageClass::Init(gd);
  // Steps the image library performs go into the image's history list.
  if (ok) Qv_SetImageHook(&Qv_ImageHooks::AddImageAction, RecordAction);
  return ok;
}

void Qv_CleanupImageClass() {
  Qv_ClearImageHook(&Qv_ImageHooks::AddImageAction, RecordAction);
  ImageClass::Cleanup();
  if (g_base_opened) {
    g_base_opened = false;
    Qv__CleanupImageBaseRecord();
  }
}
