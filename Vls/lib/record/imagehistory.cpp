// Recording actions in an image's history list (imagehistory.h).
#include "Vls/lib/record/imagehistory.h"

#include "Qv/LinkedList.h"
#include "Vls/lib/record/image.h"

Qv_Image *Qv_RootImageOf(Qv_Image *image) {
  if (!image) return nullptr;
  if (image->root) return image->root;
  while (image->owner) image = image->owner;
  return image;
}

ULONG Qv_AddImageAction(Qv_Image *image, ULONG action, ULONG) {
  if (!image || !action || !image->history) return 0;
  Qv_ImageLockGuard locked(image, QvImageLock_Shared);
  if (!locked) return 0;
  return Qv_DoMethod(image->history, Qv_AddHead, action) ? 1 : 0;
}

ULONG Qv_AddLayerAction(Qv_Image *layer, ULONG action, ULONG flags) {
  return Qv_AddImageAction(Qv_RootImageOf(layer), action, flags);
}

ULONG Qv_NewestAction(const Qv_Image *image) {
  const Qv_Image *root = Qv_RootImageOf(const_cast<Qv_Image *>(image));
  if (!root || !root->history) return 0;
  return ULONG(Qv_DoMethod(root->history, Qv_GetFirstItem));
}
