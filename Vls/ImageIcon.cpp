// ImageIcon: the thumbnail gadget of an image (see ImageIcon.h).
#include "Vls/ImageIcon.h"

#include <algorithm>
#include <cstring>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/PopUp.h"
#include "Qv/Space.h"
#include "Qv/Window.h"
#include "Vls/ImageView.h"
#include "Vls/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

constexpr ULONG kTextPen = 1;
constexpr ULONG kDisabledTextPen = QvPEN_Direct | 0x808080;

struct Qv_ImageIconObject {
  Qv_Object Header;
  Qv_Image *Image;
  ULONG View;          // the inner ImageView, 0 when it could not be made
  ULONG Fillers[2];    // left and right of the view
  IPTR EditNotify;     // on the root image
  ULONG RootHandle;    // the image the notification is on
  IPTR FormatNotify;   // on the image shown: its size changed
  ULONG ImageHandle;   // the image that notification is on
  ULONG Relaying;      // laying out anew from a draw
  ULONG ShowEmpty;
  ULONG NeedsClear;
};

using IconAttributes = qv::Attributes<Qv_ImageIconMethods>;

Qv_ImageIconObject *IconOf(Qv_Object *obj) { return reinterpret_cast<Qv_ImageIconObject *>(obj); }
Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

void ThumbSize(LONG *w, LONG *h) {
  const Qv_ImageBaseData *base = Qv_ImageBase;
  *w = base && base->ThumbWidth ? LONG(base->ThumbWidth) : 64;
  *h = base && base->ThumbHeight ? LONG(base->ThumbHeight) : 48;
}

bool Positive(ULONG flags) { return LONG(flags) > 0; }

void ClearBox(Qv_DrawInfo *di, const Qv_ObjectBox *box) {
  if (box->Width <= 0 || box->Height <= 0) return;
  SetAPen(di->rp, 0);
  SetDrMd(di->rp, JAM2);
  RectFill(di->rp, WORD(box->X), WORD(box->Y), WORD(box->X + box->Width - 1), WORD(box->Y + box->Height - 1));
}

// Clears the box now, or at the next draw when this thread may not draw.
void ClearOrMark(Qv_ImageIconObject *self) {
  const ULONG handle = self->Header.Handle;
  Qv_ObjectBox *box = BoxOf(handle);
  Qv_DrawInfo *di = box ? Qv_LockDrawInfo(handle) : nullptr;
  if (!di) {
    self->NeedsClear = 1;
    return;
  }
  ClearBox(di, box);
  Qv_UnlockDrawInfo(handle);
}

// On the thread that changed the image: the icon is drawn on its window's.
// Every change of the pixels fires the notice too (a notice's trigger value
// is not compared): a stroke's box is the inner view's to draw, and only
// when thumbnails are redrawn while painting. A change of the whole image
// (its exposure, a filter) is drawn once, as a new size is.
void FormatChanged(IPTR icon, ULONG, ULONG, IPTR *values) {
  if (!values || (values[0] != QvModified_Format && values[0] != QvModified_All)) return;
  const ULONG window = Qv_SearchHierachyForClassId(ULONG(icon), Qv_WindowClassID);
  const IPTR post[] = {Qv_PostAsyncMethod, icon, Qv_DrawObject};
  if (window) Qv_DoAsyncMethodN(window, post, 3);
}

void DropFormatNotify(Qv_ImageIconObject *self) {
  if (self->FormatNotify) Qv_RemoveNotify(self->ImageHandle, self->FormatNotify);
  self->FormatNotify = 0;
  self->ImageHandle = 0;
}

IPTR SetImage(Qv_ImageIconObject *self, Qv_Image *image) {
  ClearOrMark(self);
  DropFormatNotify(self);
  self->Image = image && Positive(image->flags) ? image : nullptr;
  if (self->View) Qv_DoMethod(self->View, Qv_ImageViewImage, self->Image);
  // The view leaves a new size of its image to the icon (it is held at the
  // thumbnail's size): the icon lays it out again.
  if (self->Image) {
    self->ImageHandle = Qv_GetImageHandle(self->Image);
    self->FormatNotify = Qv_AddCallBackNotify(self->ImageHandle, Qv_ImageDataModified, QvModified_Format,
                                              FormatChanged, self->Header.Handle);
  }
  if (!Qv_IsObjectInConstruction(&self->Header)) Qv_RelayoutAndRedrawObject(self->Header.Handle);
  return 0;
}

// The view shows the image at the thumbnail's size; true when that size
// changed.
bool SetViewZoom(const Qv_ImageIconObject *self, LONG w, LONG h) {
  Qv_ImageView *view = self->View ? Qv_ImageViewFromHandle(self->View) : nullptr;
  if (!view) return false;
  Qv__ObtainRedrawLock();
  const bool changed = view->head.zoomed_width != w || view->head.zoomed_height != h;
  view->head.zoomed_width = view->head.visible_width = w;
  view->head.zoomed_height = view->head.visible_height = h;
  Qv__ReleaseRedrawLock();
  return changed;
}

// The view's size for the image as it is now; false without an image.
bool ThumbOfImage(const Qv_ImageIconObject *self, LONG *zoomedW, LONG *zoomedH) {
  Qv_Image *image = self->Image;
  if (!image) return false;
  LONG thumbW, thumbH;
  ThumbSize(&thumbW, &thumbH);
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  if (!locked || !Positive(image->flags)) return false;
  Qv_ImageIconThumbSize(image->width, image->height, thumbW, thumbH, zoomedW, zoomedH);
  return true;
}

IPTR AskSize(Qv_ImageIconObject *self, IPTR *args) {
  LONG thumbW, thumbH;
  ThumbSize(&thumbW, &thumbH);
  LONG zoomedW = thumbW, zoomedH = thumbH;
  ThumbOfImage(self, &zoomedW, &zoomedH);
  SetViewZoom(self, zoomedW, zoomedH);
  Qv_DoMethodA(self->Header.SuperHandle, Qv_AskObjectSize, args);
  if (Qv_ObjectBox *view = self->View ? BoxOf(self->View) : nullptr) {
    view->MinWidth = view->MaxWidth = view->Width = zoomedW;
    view->MinHeight = view->MaxHeight = view->Height = thumbH;
  }
  // The fillers may shrink to nothing, so a full-width thumbnail starts at
  // the icon's left edge.
  for (ULONG filler : self->Fillers) {
    if (Qv_ObjectBox *box = filler ? BoxOf(filler) : nullptr) box->MinWidth = 0;
  }
  if (Qv_ObjectBox *box = BoxOf(self->Header.Handle)) {
    box->MinWidth = box->MaxWidth = box->Width = thumbW;
    box->MinHeight = box->MaxHeight = box->Height = thumbH;
  }
  return 0;
}

// "None" centred in the box, in the text pen (grey when disabled).
void DrawEmpty(ULONG handle) {
  Qv_ObjectBox *box = BoxOf(handle);
  Qv_DrawInfo *di = box ? Qv_LockDrawInfo(handle) : nullptr;
  if (!di) return;
  const char *text = Qv_GetCatalogString(kTextNone);
  const UWORD length = UWORD(std::strlen(text));
  const LONG x = box->X + (box->Width - TextLength(di->rp, text, length)) / 2;
  const LONG y = box->Y + (box->Height - LONG(di->fontHeight)) / 2;
  SetAPen(di->rp, Qv_DoMethod(handle, Qv_GetDisableCount) != 0 ? kDisabledTextPen : kTextPen);
  SetDrMd(di->rp, JAM1);
  Move(di->rp, WORD(x), WORD(y));
  Text(di->rp, text, length);
  Qv_UnlockDrawInfo(handle);
}

IPTR Draw(Qv_ImageIconObject *self, IPTR *args) {
  const ULONG handle = self->Header.Handle;
  if (!self->Image && self->ShowEmpty) {
    DrawEmpty(handle);
    return 1;
  }
  // The image changed its size (a quarter turn): the view is laid out anew
  // inside the icon's unchanged box; else it keeps the thumbnail's zoom.
  LONG zoomedW = 0, zoomedH = 0;
  const Qv_ObjectBox *viewBox = self->View ? BoxOf(self->View) : nullptr;
  if (viewBox && ThumbOfImage(self, &zoomedW, &zoomedH)) {
    if (viewBox->Width != zoomedW && !self->Relaying) {
      ++self->Relaying;
      self->NeedsClear = 1;  // the old picture may reach past the new one
      Qv_RelayoutAndRedrawObject(handle);
      --self->Relaying;
      return 1;
    }
    // A wide picture that became shorter keeps the view's width: the rows
    // the taller one filled are cleared below it.
    if (SetViewZoom(self, zoomedW, zoomedH)) self->NeedsClear = 1;
  }
  if (self->NeedsClear) {
    Qv_ObjectBox *box = BoxOf(handle);
    if (Qv_DrawInfo *di = box ? Qv_LockDrawInfo(handle) : nullptr) {
      ClearBox(di, box);
      Qv_UnlockDrawInfo(handle);
      self->NeedsClear = 0;
    }
  }
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_DrawObject, args);
}

bool ImageIcon_Setup(Qv_Object *obj, TagItem *tags) {
  auto *self = IconOf(obj);
  const ULONG group = obj->SuperHandle;
  self->Fillers[0] = Qv_AddObject(group, "Space", Qv_SetObjectHeight, 1);
  self->View = Qv_AddObject(group, "ImageView");
  if (Qv_ImageView *view = self->View ? Qv_ImageViewFromHandle(self->View) : nullptr) view->size_held = 1;
  self->Fillers[1] = Qv_AddObject(group, "Space", Qv_SetObjectHeight, 1);
  // A finished edit anywhere redraws the thumbnail.
  if (Qv_ImageBase && Qv_ImageBase->RootImage) {
    self->RootHandle = Qv_GetImageHandle(Qv_ImageBase->RootImage);
    self->EditNotify = Qv_AddNotify(self->RootHandle, Qv_LayerEdited, Qv_EveryValue, obj->Handle, 1, Qv_DrawObject);
  }
  if (auto *image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_ImageIconImage, 0, tags))) SetImage(self, image);
  return true;
}

void ImageIcon_Release(Qv_Object *obj) {
  auto *self = IconOf(obj);
  if (self->EditNotify) Qv_RemoveNotify(self->RootHandle, self->EditNotify);
  self->EditNotify = 0;
  DropFormatNotify(self);
}

// A thumbnail on a pop-up's face is a picture of it, not a control of its
// own: a press on it opens the pop-up, as a press on the face's arrow does.
IPTR Input(Qv_ImageIconObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<const Qv_InputEvent>(args[0]);
  const ULONG handle = self->Header.Handle;
  const bool press = event && event->Class == QvIDCMP_MouseButtons &&
                     (event->Code == QvCODE_LeftButtonDown || event->Code == QvCODE_RightButtonDown) &&
                     Qv_IsCoordOverObject(handle, event->MouseX, event->MouseY);
  if (press) {
    if (const ULONG popUp = Qv_SearchHierachyForClassId(handle, Qv_PopUpClassID)) {
      if (Qv_DoMethod(popUp, Qv_GetDisableCount) == 0) Qv_DoMethod(popUp, Qv_SelectObject);
      return 1;
    }
  }
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_HandleIDCMP, args);
}

ULONG MakeRow(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenEnd); }

IPTR Qv_DoImageIconClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = IconOf(obj);
  switch (id) {
    case Qv_ImageIconImage: return SetImage(self, reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_GetImageIconView: return self->View;
    case Qv_ImageIconShowEmpty:
      IconAttributes::Set<Qv_ImageIconShowEmpty>(obj, self->ShowEmpty, args[0], 0, [] {});
      return 0;
    case Qv_DrawObject: return Draw(self, args);
    case Qv_AskObjectSize: return AskSize(self, args);
    case Qv_HandleIDCMP: return Input(self, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kImageIconInfo{.Name = "ImageIcon",
                                      .Super = "Group",
                                      .ClassID = QvClassID_ImageIcon,
                                      .InstanceSize = sizeof(Qv_ImageIconObject),
                                      .Do = Qv_DoImageIconClassMethod,
                                      .Methods = Qv_ImageIconMethods,
                                      .Setup = ImageIcon_Setup,
                                      .Release = ImageIcon_Release,
                                      .MakeSuper = MakeRow};
using ImageIconClass = qv::ClassOf<kImageIconInfo>;

}  // namespace

void Qv_ImageIconThumbSize(ULONG width, ULONG height, LONG thumbW, LONG thumbH, LONG *zoomedW, LONG *zoomedH) {
  *zoomedW = thumbW;
  *zoomedH = thumbH;
  if (width == 0 || height == 0) return;
  if (width > height) *zoomedH = std::clamp<LONG>(LONG(int64_t(thumbW) * height / width), 1, thumbH);
  else *zoomedW = std::clamp<LONG>(LONG(int64_t(thumbH) * width / height), 1, thumbW);
}

ULONG Qv_InitImageIconClass(Qv_GlobalData *gd) { return ImageIconClass::Init(gd); }
void Qv_CleanupImageIconClass() { ImageIconClass::Cleanup(); }
