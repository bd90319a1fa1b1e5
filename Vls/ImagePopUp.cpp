// ImagePopUp: the image chooser (see ImagePopUp.h).
#include "Vls/ImagePopUp.h"

#include <algorithm>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/PopUp.h"
#include "Qv/Space.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Vls/ImageIcon.h"
#include "Vls/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "host/exec/semaphores.h"
#include "host/windows/idcmp.h"
#include "host/windows/windows.h"

namespace {

constexpr LONG kScreenMargin = 60;

struct Qv_ImagePopUpObject {
  // Has to stay the first member, because PopUpOf casts a Qv_Object pointer straight to this
  // struct.
  Qv_Object Header;
  ULONG Icon;              // the face's ImageIcon
  // Outlives the closing of the pop-up: it is disposed only by the next build or at release, and
  // is 0 when there is none.
  ULONG Grid;              // the buttons of the last opening
  Qv_Image *Image;         // the face image
  ULONG Enabled;
  // Optional; with null, BuildGrid takes only the image base's ListLock.
  SignalSemaphore *Semaphore;
};

Qv_ImagePopUpObject *PopUpOf(Qv_Object *obj) { return reinterpret_cast<Qv_ImagePopUpObject *>(obj); }

// Gives null both for a handle without an object and for an object of another class, so the public
// functions below answer 0 for either.
Qv_ImagePopUpObject *PopUpOfHandle(ULONG handle) {
  Qv_Object *obj = Qv_GetObjectInstance(handle);
  return obj && Qv_GetObjectClassID(handle) == QvClassID_ImagePopUp ? PopUpOf(obj) : nullptr;
}

// Falls back to 64 when there is no image base or its thumbnail width is still 0.
LONG ThumbWidth() { return Qv_ImageBase && Qv_ImageBase->ThumbWidth ? LONG(Qv_ImageBase->ThumbWidth) : 64; }

}  // namespace

// A 1920 pixel screen with a 300 pixel panel window leaves 1920 - 300 - 60 = 1560; with neither a
// screen nor a panel window the result is 640 - 60 = 580.
LONG Qv_ImagePopUpRoom() {
  const Screen *screen = Qv_GetDefaultScreen();
  LONG width = screen ? screen->Width : 640;
  if (Qv_ImageBase && Qv_ImageBase->PanelWindow) {
    if (auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(Qv_ImageBase->PanelWindow, Qv_GetObjectBox)))
      width -= box->Width;
  }
  return width - kScreenMargin;
}

namespace {

// Members added to the PopUp part go to its pop-up content meanwhile.
template <class Change>
void InContent(ULONG popupPart, Change change) {
  // The mode is switched back after the change, so that later additions go to the face again.
  Qv_DoMethod(popupPart, Qv_SetPopUpChildMode, 1);
  change();
  Qv_DoMethod(popupPart, Qv_SetPopUpChildMode, 0);
}

void DropGrid(Qv_ImagePopUpObject *self) {
  if (!self->Grid) return;
  const ULONG grid = self->Grid;
  // Cleared before the grid is taken out and disposed, so the field never names a dead object.
  self->Grid = 0;
  InContent(self->Header.SuperHandle, [&] { Qv_DoMethod(self->Header.SuperHandle, Qv_Remove, grid); });
  Qv_DisposeObject(grid);
}

// One button of the grid: an ImageIcon of the image, the image's handle in
// both user data words.
ULONG MakeImageButton(ULONG row, Qv_Image *image) {
  const ULONG handle = Qv_GetImageHandle(image);
  const ULONG button = Qv_AddObject(row, "Button", Qv_SetUserData, handle);
  if (button) Qv_AddObject(button, "ImageIcon", Qv_ImageIconImage, image, Qv_SetUserData, handle);
  return button;
}

// The handles of the images other than the face, in list order. Only the
// walk holds ListLock; each image is pinned by its handle when its button
// is made, so an image that goes meanwhile is left out.
std::vector<ULONG> OtherImages(const Qv_ImagePopUpObject *self) {
  std::vector<ULONG> images;
  if (!Qv_ImageBase) return images;
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  for (Qv_Image *image = first_image(Qv_ImageBase); image; image = next_image(image)) {
    if (image != self->Image) images.push_back(Qv_GetImageHandle(image));
  }
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  return images;
}

// Returns the number of buttons made. When disabled it leaves before DropGrid, so an earlier grid
// stays as it was; otherwise the old grid goes first, even if the new one can't be created.
ULONG BuildGrid(Qv_ImagePopUpObject *self) {
  if (!self->Enabled) return 0;
  DropGrid(self);
  const ULONG grid = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 1);
  if (!grid) return 0;
  // Taken before OtherImages obtains ListLock and kept until the grid is attached; code that needs
  // both locks should take them in this order.
  if (self->Semaphore) ObtainSemaphore(self->Semaphore);
  const std::vector<ULONG> images = OtherImages(self);
  // This is 0 only for an empty list, and then the loop with its modulo does not run.
  const ULONG columns = Qv_ImagePopUpColumns(ULONG(images.size()), Qv_ImagePopUpRoom(), ThumbWidth());
  ULONG made = 0, row = 0;
  for (ULONG handle : images) {
    Qv_ImageRef image = Qv_ImageFromHandle(handle);
    if (!image) continue;
    // Counts buttons made, not images visited, so a vanished image leaves no gap: with 3 columns,
    // five live images give rows of 3 and 2.
    if (made % columns == 0) row = Qv_AddObject(grid, "Group", Qv_SetGroupType, Qv_GroupHorizontal);
    if (row && MakeImageButton(row, image.get())) ++made;
  }
  // Stored even when no button was made, so that the next DropGrid frees the empty grid.
  self->Grid = grid;
  InContent(self->Header.SuperHandle, [&] { Qv_DoMethod(self->Header.SuperHandle, Qv_AddTail, grid); });
  if (self->Semaphore) ReleaseSemaphore(self->Semaphore);
  return made;
}

IPTR Select(Qv_ImagePopUpObject *self, IPTR *args) {
  if (!BuildGrid(self)) return 0;
  // Sent to the PopUp part, since the object's own handle would lead back into Select.
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_SelectObject, args);
}

// The chosen button's image goes out as a handle; a close without a choice
// says nothing.
IPTR Closed(Qv_ImagePopUpObject *self, ULONG button) {
  // The user data is the handle that MakeImageButton stored, so no image record is touched here.
  const ULONG image = button ? ULONG(Qv_DoMethod(button, Qv_GetUserData)) : 0;
  if (image) Qv_DoNotify(self->Header.Handle, Qv_ImagePopUpChosen, image);
  return 0;
}

IPTR HandleInput(Qv_ImagePopUpObject *self, const Qv_InputEvent *event) {
  if (!event || event->Class != QvIDCMP_MouseButtons) return 2;
  const ULONG handle = self->Header.Handle;
  // Goes through the object's own handle so that Select builds the grid first. The release below
  // has no position test: letting go anywhere deselects.
  if (event->Code == QvCODE_LeftButtonDown && Qv_IsCoordOverObject(handle, event->MouseX, event->MouseY))
    Qv_DoMethod(handle, Qv_SelectObject);
  else if (event->Code == QvCODE_LeftButtonUp)
    Qv_DoMethod(handle, Qv_DeselectObject);
  return 2;
}

// Fills the face from left to right in the order of the calls, as MakePopUp makes it a horizontal
// group. Only a missing ImageIcon fails the setup; the spaces and the arrow are not checked.
bool ImagePopUp_Setup(Qv_Object *obj, TagItem *) {
  auto *self = PopUpOf(obj);
  const ULONG face = obj->SuperHandle;
  Qv_AddObject(face, "Space", Qv_SetObjectWidth, 10);
  Qv_AddObject(face, "Space", Qv_SetObjectHeight, 1);
  self->Icon = Qv_AddObject(face, "ImageIcon", Qv_ImageIconShowEmpty, 1);
  Qv_AddObject(face, "Space", Qv_SetObjectHeight, 1);
  Qv_AddObject(face, "Space", Qv_SetObjectWidth, 2);
  Qv_AddObject(face, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowRight, Qv_SetObjectWidth, 6,
               Qv_SetObjectHeight, 14);
  Qv_AddObject(face, "Space", Qv_SetObjectWidth, 2);
  self->Enabled = 1;
  // Any close of the PopUp part calls Qv_ImagePopUpClosed on this object with the close's value,
  // the chosen button or 0. The 2 counts the words that follow it: the method and its argument.
  Qv_AddNotify(face, Qv_ClosePopUp, Qv_EveryValue, obj->Handle, 2, Qv_ImagePopUpClosed, Qv_TriggerValue);
  return self->Icon != 0;
}

// Needs the PopUp part to be alive still, as DropGrid removes the grid through it.
void ImagePopUp_Release(Qv_Object *obj) { DropGrid(PopUpOf(obj)); }

ULONG MakePopUp(TagItem *) {
  return Qv_CreateObject("PopUp", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, 1, Qv_SetPopUpPos,
                         Qv_PopUpRightOfButton);
}

IPTR Qv_DoImagePopUpClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = PopUpOf(obj);
  switch (id) {
    case Qv_ImagePopUpImage:
      // Only the pointer is kept, with no reference taken. OtherImages compares it by address, so
      // with a null face image every open image gets a button.
      self->Image = reinterpret_cast<Qv_Image *>(args[0]);
      Qv_DoMethod(self->Icon, Qv_ImageIconImage, self->Image);
      return 0;
    // Read at the next build only; clearing it does not close a grid that is already open.
    case Qv_ImagePopUpEnabled: self->Enabled = args[0] ? 1 : 0; return 0;
    case Qv_ImagePopUpSemaphore: self->Semaphore = reinterpret_cast<SignalSemaphore *>(args[0]); return 0;
    case Qv_ImagePopUpClosed: return Closed(self, ULONG(args[0]));
    case Qv_ImagePopUpChosen: return 0;  // a notification only
    case Qv_HandleIDCMP: return HandleInput(self, Qv_WordToPtr<Qv_InputEvent>(args[0]));
    case Qv_SelectObject: return Select(self, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kImagePopUpInfo{.Name = "ImagePopUp",
                                       .Super = "PopUp",
                                       .ClassID = QvClassID_ImagePopUp,
                                       .InstanceSize = sizeof(Qv_ImagePopUpObject),
                                       .Do = Qv_DoImagePopUpClassMethod,
                                       .Methods = Qv_ImagePopUpMethods,
                                       .Setup = ImagePopUp_Setup,
                                       .Release = ImagePopUp_Release,
                                       .MakeSuper = MakePopUp};
using ImagePopUpClass = qv::ClassOf<kImagePopUpInfo>;

}  // namespace

// Ten images of 64 pixels in 200: 640 is too wide, so 10 becomes 5; 320 is too wide, so 5 becomes
// 3; 192 fits, giving 3. The test for more than one column ends the loop when even a single
// thumbnail is too wide, since 1 halved and rounded up is 1 again.
ULONG Qv_ImagePopUpColumns(ULONG count, LONG available, LONG thumbWidth) {
  ULONG columns = count;
  while (columns > 1 && int64_t(thumbWidth) * columns > available) columns = (columns + 1) / 2;
  return columns;
}

// Replaces the grid of an earlier opening, so handles of its buttons must not be used afterwards.
ULONG Qv__BuildImagePopUpGrid(ULONG popup) {
  Qv_ImagePopUpObject *self = PopUpOfHandle(popup);
  return self ? BuildGrid(self) : 0;
}

// The pop-up keeps ownership; the handle is good until the next build or the release.
ULONG Qv__GetImagePopUpGrid(ULONG popup) {
  Qv_ImagePopUpObject *self = PopUpOfHandle(popup);
  return self ? self->Grid : 0;
}

ULONG Qv_InitImagePopUpClass(Qv_GlobalData *gd) { return ImagePopUpClass::Init(gd); }
void Qv_CleanupImagePopUpClass() { ImagePopUpClass::Cleanup(); }
