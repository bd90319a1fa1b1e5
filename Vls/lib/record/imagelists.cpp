// The image lists of the image base (Images, LiveImages, ActiveImage) and
// the walkers over them and over an image's layer list.
//
// ListLock is held only for the list edit or membership test itself, never
// while an image lock is awaited or an image is called.
#include "Vls/lib/record/imageinternal.h"

namespace {

Qv_Image *RecordOf(const Node *node) { return reinterpret_cast<Qv_Image *>(node->ln_Name); }

// A node is linked when both links are set (Remove clears them).
bool Linked(const Node *node) { return node->ln_Succ && node->ln_Pred; }

// The record behind a node, or 0 for the list's end sentinels.
Qv_Image *Neighbour(const Node *node) {
  if (!node || !node->ln_Succ || !node->ln_Pred) return nullptr;
  return RecordOf(node);
}

bool InList(const List *list, const Node *wanted) {
  for (const Node *n = list->lh_Head; n->ln_Succ; n = n->ln_Succ)
    if (n == wanted) return true;
  return false;
}

}  // namespace

Qv_Image *first_layer(const Qv_Image *image) {
  if (!image) return nullptr;
  return Neighbour(image->layers.lh_Head);
}

Qv_Image *last_layer(const Qv_Image *image) {
  if (!image) return nullptr;
  return Neighbour(image->layers.lh_TailPred);
}

Qv_Image *next_layer(const Qv_Image *layer) {
  if (!layer || !Linked(&layer->node)) return nullptr;
  return Neighbour(layer->node.ln_Succ);
}

Qv_Image *prev_layer(const Qv_Image *layer) {
  if (!layer || !Linked(&layer->node)) return nullptr;
  return Neighbour(layer->node.ln_Pred);
}

// The head words change with the first addition and the last removal, so
// even the test for a made list is read under ListLock.
Qv_Image *first_image(Qv_ImageBaseData *base) {
  if (!base) return nullptr;
  ObtainSemaphore(&base->ListLock);
  Qv_Image *image = base->Images.lh_Head ? Neighbour(base->Images.lh_Head) : nullptr;
  ReleaseSemaphore(&base->ListLock);
  return image;
}

Qv_Image *last_image(Qv_ImageBaseData *base) {
  if (!base) return nullptr;
  ObtainSemaphore(&base->ListLock);
  Qv_Image *image = base->Images.lh_Head ? Neighbour(base->Images.lh_TailPred) : nullptr;
  ReleaseSemaphore(&base->ListLock);
  return image;
}

Qv_Image *next_image(const Qv_Image *image) {
  if (!image || !Qv_ImageBase) return nullptr;
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  Qv_Image *next = Linked(&image->node) ? Neighbour(image->node.ln_Succ) : nullptr;
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  return next;
}

Qv_Image *prev_image(const Qv_Image *image) {
  if (!image || !Qv_ImageBase) return nullptr;
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  Qv_Image *prev = Linked(&image->node) ? Neighbour(image->node.ln_Pred) : nullptr;
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  return prev;
}

BOOL Qv__AddLiveImage(Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!image || !base) return FALSE;
  image->live_node.ln_Name = reinterpret_cast<char *>(image);
  ObtainSemaphore(&base->ListLock);
  AddTail(&base->LiveImages, &image->live_node);
  ReleaseSemaphore(&base->ListLock);
  return TRUE;
}

void Qv__RemoveLiveImage(Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!image || !base) return;
  ObtainSemaphore(&base->ListLock);
  if (Linked(&image->live_node)) Remove(&image->live_node);
  ReleaseSemaphore(&base->ListLock);
}

BOOL Qv__IsLiveImage(const Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!image || !base) return FALSE;
  ObtainSemaphore(&base->ListLock);
  // The record's own node is compared by address, so a record that was
  // never linked is never read.
  const bool live = base->LiveImages.lh_Head && InList(&base->LiveImages, &image->live_node);
  ReleaseSemaphore(&base->ListLock);
  return live ? TRUE : FALSE;
}

BOOL Qv_AddImageToList(Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!image || !base || image->kind != QvImageKind_Image) return FALSE;
  ObtainSemaphore(&base->ListLock);
  const bool added = !Linked(&image->node);
  if (added) {
    image->node.ln_Name = reinterpret_cast<char *>(image);
    AddTail(&base->Images, &image->node);
  }
  ReleaseSemaphore(&base->ListLock);
  return added ? TRUE : FALSE;
}

BOOL Qv_RemoveImageFromList(Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!image || !base) return FALSE;
  ObtainSemaphore(&base->ListLock);
  const bool removed = Linked(&image->node) && InList(&base->Images, &image->node);
  if (removed) Remove(&image->node);
  if (base->ActiveImage == image) base->ActiveImage = nullptr;
  ReleaseSemaphore(&base->ListLock);
  return removed ? TRUE : FALSE;
}

void Qv__SetActiveImage(Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  ObtainSemaphore(&base->ListLock);
  base->ActiveImage = image;
  ReleaseSemaphore(&base->ListLock);
}

Qv_Image *Qv__GetActiveImage() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return nullptr;
  ObtainSemaphore(&base->ListLock);
  Qv_Image *image = base->ActiveImage;
  ReleaseSemaphore(&base->ListLock);
  return image;
}

Qv_ImageRef Qv_PinActiveImage() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return {};
  ObtainSemaphore(&base->ListLock);
  // Still in LiveImages while it is the active image: its handle is sound.
  const ULONG handle = base->ActiveImage ? Qv_GetImageHandle(base->ActiveImage) : 0;
  ReleaseSemaphore(&base->ListLock);
  return handle ? Qv_ImageFromHandle(handle) : Qv_ImageRef{};
}
