// ImageAction (class id 0x13A80000, superclass RootAction): resetting an
// image to blank - its pixels become 0 and are committed. Nothing in the
// program makes one; it comes from history files. Its replay counts it
// with the collapses.
//
//   id          name                                     args   result
//   0x13890029  Qv_SetActionImage                        image  kept, then passed on
//   0x13890014  Qv_PerformAction, Preview, Undo, Redo    -      1, 0 without an image
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/lib/record/imageids.h"

namespace {

struct Qv_ImageActionObject {
  Qv_Object header;
  Qv_Image *image;
};

Qv_ImageActionObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_ImageActionObject *>(object); }

IPTR Reset(Qv_Image *image) {
  if (!image) return 0;
  Qv_DoImageMethod(image, Qv_FillLayerData, 0);
  Qv_CopyImageToUndoData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
  return 1;
}

IPTR DoImageAction(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_ImageActionObject *self = Self(object);
  switch (id) {
    case Qv_SetActionImage: return Qv__KeepActionRecord(object, &self->image, id, args);
    case Qv_PerformAction:
    case Qv_PreviewAction:
    case Qv_UndoAction:
    case Qv_RedoAction: return Reset(self->image);
    default: return Qv__ActionSuper(object, id, args);
  }
}

bool ImageAction_Setup(Qv_Object *object, TagItem *tags) {
  Self(object)->image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_SetActionImage, 0, tags));
  Qv__SetActionLook(object, 0, Qv_GetCatalogString(kTextImage));
  return true;
}

constexpr qv::ClassInfo kImageActionInfo{.Name = "ImageAction",
                                         .Super = "RootAction",
                                         .ClassID = QvClassID_ImageAction,
                                         .InstanceSize = sizeof(Qv_ImageActionObject),
                                         .Do = DoImageAction,
                                         .Setup = ImageAction_Setup,
                                         .Credit = "Vellichrome image reset step"};
using ImageActionClass = qv::ClassOf<kImageActionInfo>;

}  // namespace

ULONG Qv_InitImageActionClass(Qv_GlobalData *gd) { return ImageActionClass::Init(gd); }
void Qv_CleanupImageActionClass() { ImageActionClass::Cleanup(); }
