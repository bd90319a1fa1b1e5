// The layers of a loaded file: each layer buffer of the file's buffer
// becomes a paint or image layer of the new image with its pixels, its
// mask, its settings (colour, mode, placements, opacities, vignette) and
// its alpha and secondary images.
//
// Everything read here came from a file: every copy is bounded by both the
// record's and the buffer's size, and a row is copied only where both sides
// have the plane.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Qv/FloatColour.h"
#include "Qv/StoredText.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/Files/imageloadinternal.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/qvio_buffer.h"

namespace {

// Copies the rows of one buffer channel (row 0 at `from`, rows the buffer's
// bytes per row apart) into a plane of the record, over the part both hold.
template <class T>
void CopyRows(T **to, const T *from, const QVIO_ImageBuffer *buffer, const Qv_Image *record) {
  if (!to || !from) return;
  const ULONG width = std::min(record->width, buffer->width);
  const ULONG rows = std::min(record->height, buffer->height);
  const UBYTE *row = reinterpret_cast<const UBYTE *>(from);
  for (ULONG y = 0; y < rows; ++y)
    std::memcpy(to[y], row + uint64_t(y) * buffer->bytes_per_row, width * sizeof(T));
}

// The three colour channels of a buffer into a set of the record's planes:
// the undo planes (undo = true) or the image data planes.
void CopyColourRows(Qv_Image *record, const QVIO_ImageBuffer *buffer, bool undo) {
  CopyRows(undo ? record->undo_r : record->data_r, buffer->red, buffer, record);
  CopyRows(undo ? record->undo_g : record->data_g, buffer->green, buffer, record);
  CopyRows(undo ? record->undo_b : record->data_b, buffer->blue, buffer, record);
  CopyRows(undo ? record->fundo_r : record->fdata_r, buffer->fred, buffer, record);
  CopyRows(undo ? record->fundo_g : record->fdata_g, buffer->fgreen, buffer, record);
  CopyRows(undo ? record->fundo_b : record->fdata_b, buffer->fblue, buffer, record);
}

// A single-channel buffer (grey or float) into the record's single planes.
void CopySingleRows(Qv_Image *record, const QVIO_ImageBuffer *buffer) {
  CopyRows(record->data_single, buffer->grey, buffer, record);
  CopyRows(record->fdata_single, buffer->fsingle, buffer, record);
}

void CopyWholeToUndo(Qv_Image *record) {
  Qv_CopyImageToUndoData(record, 0, 0, LONG(record->width) - 1, LONG(record->height) - 1, 0, 0);
}

QVIO_ImageBuffer *FirstLayerBuffer(const QVIO_ImageBuffer *buffer) {
  const Node *head = buffer->layers.lh_Head;
  return head && head->ln_Succ ? reinterpret_cast<QVIO_ImageBuffer *>(const_cast<Node *>(head)) : nullptr;
}

QVIO_ImageBuffer *NextLayerBuffer(const QVIO_ImageBuffer *layer) {
  const Node *next = layer->node.ln_Succ;
  return next && next->ln_Succ ? reinterpret_cast<QVIO_ImageBuffer *>(const_cast<Node *>(next)) : nullptr;
}

// Every setting made while a layer is built takes effect at once; the
// preference comes back when the layer is done.
class AutoRedoOn {
 public:
  AutoRedoOn() : base_(Qv_ImageBase), saved_(base_ ? base_->AutoRedo : 0) {
    if (base_) base_->AutoRedo = 1;
  }
  ~AutoRedoOn() {
    if (base_) base_->AutoRedo = saved_;
  }
  AutoRedoOn(const AutoRedoOn &) = delete;
  AutoRedoOn &operator=(const AutoRedoOn &) = delete;

 private:
  Qv_ImageBaseData *base_;
  ULONG saved_;
};

// ---- settings of a layer ------------------------------------------------------

const char *ClassNameOf(ULONG object, char *out, size_t size) {
  out[0] = '\0';
  if (Qv_Object *instance = Qv_LockObjectInstance(object)) {
    if (instance->Class && instance->Class->Name) std::snprintf(out, size, "%s", instance->Class->Name);
    Qv_UnlockObjectInstance(instance);
  }
  return out;
}

void RestoreFloatColour(Qv_Image *layer, const ULONG *words) {
  if (!words[QVIO_LD_FColour]) return;
  const ULONG *f = words + QVIO_LD_FColour + 2;
  Qv_FloatColourWords colour = Qv_PackFloatColour(Qv_ULONGToFloat(f[0]), Qv_ULONGToFloat(f[1]), Qv_ULONGToFloat(f[2]));
  Qv_DoMethodA(Qv_GetImageHandle(layer), Qv_SetLayerColourFloat, colour.word);
}

// The stored mode object: the layer gets a mode of its class ("PaintMode"
// gives "Paint") and every stored setting of it; the object goes. An object
// whose class is no mode's is dropped.
void RestoreMode(Qv_Image *layer, QVIO_ImageBuffer *buffer) {
  ULONG &slot = buffer->descriptor.words[QVIO_LD_ModeObject];
  const ULONG stored = slot;
  slot = 0;
  char name[128];
  ClassNameOf(stored, name, sizeof name);
  char *cut = std::strstr(name, "Mode");
  if (cut) *cut = '\0';
  if (cut && name[0]) {
    Qv_DoImageMethod(layer, Qv_SetLayerMode, name);
    // The new mode object may still wait to be committed by the next
    // composite: the settings go to whichever is of the stored class.
    const ULONG stored_class = Qv_GetObjectClassID(stored);
    const ULONG mode = Qv_GetObjectClassID(layer->pending_mode) == stored_class ? layer->pending_mode : layer->mode;
    if (mode) Qv_CopyObjectToObject(mode, stored);
  }
  Qv_DisposeObject(stored);
}

// The three placements, each in its stored form of QV_IMAGEPOS_STORED_SIZE
// bytes kept as little-endian words; a damaged one leaves its slot as it was.
void RestorePlacements(Qv_Image *layer, const ULONG *words) {
  constexpr size_t kWords = 3 * QV_IMAGEPOS_STORED_SIZE / 4;
  static_assert(QVIO_LD_Placements + 2 + kWords == QVIO_LD_Opacities, "placements end where opacities begin");
  UBYTE stored[3 * QV_IMAGEPOS_STORED_SIZE];
  for (size_t i = 0; i < kWords; ++i) {
    const ULONG w = words[QVIO_LD_Placements + 2 + i];
    for (int b = 0; b < 4; ++b) stored[4 * i + b] = UBYTE(w >> (8 * b));
  }
  Qv_ImagePos *slots[3] = {&layer->pos, &layer->secondary_pos, &layer->alpha_pos};
  // The owner's thread may still be recompositing an earlier change of the
  // layer, and places the layer by these as it does.
  const Qv_ImageLockGuard locked(layer->owner ? layer->owner : layer, QvImageLock_Exclusive);
  for (int k = 0; k < 3; ++k) Qv_ReadImagePos(stored + k * QV_IMAGEPOS_STORED_SIZE, QV_IMAGEPOS_STORED_SIZE, slots[k]);
}

// Ten opacities as u16 pairs (the lower half first), then the four vignette
// words. An opacity above 256 (opaque) is read as 256.
void RestoreOpacities(Qv_Image *layer, const ULONG *words) {
  for (ULONG i = 0; i < QvOpacity_Count; ++i) {
    const ULONG pair = words[QVIO_LD_OpacityData + i / 2];
    const ULONG value = i % 2 ? pair >> 16 : pair & 0xFFFF;
    layer->opacity[i] = UWORD(std::min<ULONG>(value, 256));
  }
  const ULONG *v = words + QVIO_LD_Vignette;
  layer->vignette_mode = v[0];
  layer->vignette_size = v[1];
  layer->vignette_softness = v[2];
  layer->vignette_invert = v[3];
  layer->tone_flag = 1;
}

// ---- alpha and secondary images -------------------------------------------------

// A listed image of its own, with a paint layer, made from an attached
// buffer whose planes it takes over; 0 when it cannot be had.
Qv_Image *ImageFromAttached(QVIO_ImageBuffer *attached) {
  const bool isFloat = attached->type == QVIO_BUF_RGBFLOAT;
  if (!isFloat && attached->type != QVIO_BUF_RGB8PLANAR) return nullptr;
  UBYTE **(&planes)[4] = attached->plane_handles;
  float **(&fplanes)[4] = attached->fplane_handles;
  if (isFloat ? !fplanes[0] || !fplanes[1] || !fplanes[2] : !planes[0] || !planes[1] || !planes[2]) return nullptr;
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", QvTAG_Done));
  if (!image) return nullptr;
  if (!Qv_AllocImage(image, attached->width, attached->height, isFloat ? 96 : 24, QvImageFlag_NoUndo)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  // The buffer's planes become the committed pixels beneath the layers.
  image->undo_r = std::exchange(planes[0], nullptr);
  image->undo_g = std::exchange(planes[1], nullptr);
  image->undo_b = std::exchange(planes[2], nullptr);
  image->fundo_r = std::exchange(fplanes[0], nullptr);
  image->fundo_g = std::exchange(fplanes[1], nullptr);
  image->fundo_b = std::exchange(fplanes[2], nullptr);
  Qv_CopyUndoToImageData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, image->width, image->height, 8);
  return image;
}

void AttachImages(Qv_Image *layer, QVIO_ImageBuffer *buffer) {
  if (!layer) return;
  if (buffer->attached)
    if (Qv_Image *alpha = ImageFromAttached(buffer->attached)) Qv_DoImageMethod(layer, Qv_SetAlphaImage, alpha);
  if (buffer->attached2)
    if (Qv_Image *secondary = ImageFromAttached(buffer->attached2))
      Qv_DoImageMethod(layer, Qv_SetSecondaryImage, secondary);
}

// ---- layers -------------------------------------------------------------------------

// An image layer: its pixels (undo planes first), its mask into the inner
// layer, and its own paint layer from the first buffer of its layer list.
void FillImageLayer(Qv_Image *image, Qv_Image *layer, QVIO_ImageBuffer *buffer) {
  --layer->composite_enable;
  Qv__RestoreLayerFromBuffer(layer, buffer);
  CopyColourRows(layer, buffer, true);
  CopyColourRows(layer, buffer, false);
  Qv_Image *inner = layer->inner_layer;
  if (buffer->mask && inner) CopySingleRows(inner, buffer->mask);
  // Photoshop keeps layer pixels unmultiplied by their mask.
  if (inner && std::strcmp(image->loaded_format_name, "PSD") == 0)
    Qv_MultiplyImageByImage(layer, 0, 0, inner, 0, 0, LONG(layer->width), LONG(layer->height));
  CopyWholeToUndo(layer);
  ++layer->composite_enable;
  if (QVIO_ImageBuffer *nested = FirstLayerBuffer(buffer)) {
    if (Qv_Image *paint = layer->paint_layer) {
      Qv__RestoreLayerFromBuffer(paint, nested);
      AttachImages(paint, nested);
    }
    Qv_FullProcessImage(layer);
  }
}

void LoadLayer(Qv_Image *image, QVIO_ImageBuffer *buffer) {
  const ULONG kind = buffer->layer_kind == QvImageKind_ImageLayer ? QvImageKind_ImageLayer : QvImageKind_PaintLayer;
  auto *layer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(image, Qv_NewLayer, kind, buffer->width, buffer->height, 8));
  if (!layer) return;
  AutoRedoOn auto_redo;
  if (kind == QvImageKind_ImageLayer)
    FillImageLayer(image, layer, buffer);
  else
    Qv__RestoreLayerFromBuffer(layer, buffer);
  AttachImages(layer, buffer);
}

}  // namespace

void Qv__RestoreLayerFromBuffer(Qv_Image *layer, QVIO_ImageBuffer *buffer) {
  if (!layer || !buffer) return;
  if (layer->kind == QvImageKind_PaintLayer) CopySingleRows(layer, buffer);
  if (layer->span_first && layer->span_last) {
    for (ULONG y = 0; y < layer->height; ++y) {
      layer->span_first[y] = 0;
      layer->span_last[y] = LONG(layer->width) - 1;
    }
  }
  const ULONG *words = buffer->descriptor.words;
  // Each colour setting makes the other form from itself: the form of the
  // layer's own depth goes last, so that the layer paints with it exactly.
  const bool floatLayer = layer->depth == 32 || layer->depth == 96;
  if (!floatLayer) RestoreFloatColour(layer, words);
  if (words[QVIO_LD_Colour]) Qv_DoImageMethod(layer, Qv_SetLayerColourRGB, words[QVIO_LD_Colour + 2] & 0xFFFFFF);
  if (floatLayer) RestoreFloatColour(layer, words);
  if (words[QVIO_LD_Mode] && words[QVIO_LD_ModeObject]) RestoreMode(layer, buffer);
  if (words[QVIO_LD_Placements]) RestorePlacements(layer, words);
  if (words[QVIO_LD_Opacities]) RestoreOpacities(layer, words);
}

void Qv__LoadLayersFromBuffer(Qv_Image *image, QVIO_ImageBuffer *buffer) {
  --image->composite_enable;
  for (QVIO_ImageBuffer *layer = FirstLayerBuffer(buffer); layer; layer = NextLayerBuffer(layer))
    LoadLayer(image, layer);
  ++image->composite_enable;
}
