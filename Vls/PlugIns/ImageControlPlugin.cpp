// The image control panel (see ImageControlPlugin.h).
#include "Vls/PlugIns/ImageControlPlugin.h"

#include <array>
#include <atomic>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/PopUp.h"
#include "Qv/Space.h"
#include "Qv/VectorImage.h"
#include "Qv/main_class.h"
#include "Vls/ImageIcon.h"
#include "Vls/ImagePopUp.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"

namespace {

// Builds a panel of menu buttons and thumbnail choosers and keeps them in step with the active
// image. Changes on the root image reach Qv__ImageControlCallBack, which passes them to the
// panel's thread, where the class method runs Refresh. A chooser's pop-up events go through its
// own ChooserCallBack to ChooserEvent, which builds the choices on opening, applies the picked
// cell and disposes of the choices on closing. Cells carry image handles, not pointers, and each
// handle is looked up again when used, because images can close while a grid is open.
constexpr char kTabPicture[] = "Data/Images/Tabs/ImageControl256";
constexpr ULONG kRightOfButton = 2;

// The root image's notifications the panel keeps.
constexpr std::array<ULONG, 4> kRootEvents{Qv_SetActiveImage, Qv_SetCurrentLayer, Qv_SetSecondaryImage,
                                           Qv_SetAlphaImage};

// Read when a panel builds its menus, so a filler set later affects only panels made after it. It
// is atomic, so that storing and reading it on different threads is well defined.
std::atomic<Qv_ImageControlMenuFiller> gMenuFiller{nullptr};

// Header comes first because PanelOf casts the Qv_Object pointer to this type. NoImage and NoLayer
// remember what SetState last sent, and Notify holds only the entries on the root image, which
// Release has to remove.
struct Qv_ImageControlPluginObject {
  Qv_Object Header;
  std::array<ULONG, 4> Menus;     // by Qv_ImageControlMenu; 0 without a filler
  ULONG ImageChooser;
  std::array<ULONG, 3> Choosers;  // by Qv_ImageControlChooser
  std::array<ULONG, 3> Icons;
  std::array<IPTR, kRootEvents.size()> Notify;
  ULONG NoImage, NoLayer;         // the disabled states
};

Qv_ImageControlPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_ImageControlPluginObject *>(obj); }

// Falls back to 64 by 48 when there is no image base or it gives a size of 0, so the callers
// always have a usable cell size.
LONG ThumbWidth() { return Qv_ImageBase && Qv_ImageBase->ThumbWidth ? LONG(Qv_ImageBase->ThumbWidth) : 64; }
LONG ThumbHeight() { return Qv_ImageBase && Qv_ImageBase->ThumbHeight ? LONG(Qv_ImageBase->ThumbHeight) : 48; }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextImageControl), Qv_SetPluginTabImage,
                         kTabPicture);
}

// A chooser: a pop-up to the right whose face is the thumbnail and an arrow.
ULONG MakeChooser(const Qv_CatalogText &tip, ULONG *icon) {
  return Qv_CreateObjects(0,
      Qv_TokenChild, "PopUp", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, 1,
          Qv_SetPopUpPos, kRightOfButton, Qv_SetToolTip, Qv_GetCatalogString(tip),
        Qv_TokenHGroup,
          Qv_TokenSpaceWidth, 10,
          Qv_TokenSpaceHeight1,
          Qv_TokenChild, "ImageIcon", Qv_ImageIconShowEmpty, 1, Qv_TokenStoreHandle, icon, Qv_TokenEnd,
          Qv_TokenSpaceHeight1,
          Qv_TokenSpaceWidth, 2,
          Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowRight,
              Qv_SetObjectWidth, 6, Qv_SetObjectHeight, 14,
          Qv_TokenEnd,
          Qv_TokenSpaceWidth, 2,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

// A menu button labelled as its menu, filled by the start-up's filler; 0
// without one.
ULONG MakeMenu(Qv_ImageControlMenu menu, CONST_STRPTR label) {
  // Loaded once into a local, so the pointer tested is also the one called, even if the filler is
  // replaced meanwhile.
  const Qv_ImageControlMenuFiller fill = gMenuFiller.load();
  if (!fill) return 0;
  const ULONG popup = Qv_CreateObjects(0,
      Qv_TokenChild, "PopUp", Qv_SetPopUpNativeMenu, 1, Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, 1,
        Qv_TokenHGroup,
          Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowDown,
              Qv_SetObjectWidth, 12, Qv_SetObjectHeight, 10,
          Qv_TokenEnd,
          Qv_TokenLabel, label,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!popup) return 0;
  Qv_DoMethod(popup, Qv_SetPopUpChildMode, 1);
  // The pop-up is complete before the filler sees it, and menu tells the filler which of the four
  // to fill.
  fill(popup, menu);
  return popup;
}

// Stacks four pairs of a button or label and a chooser in one column. The first pair uses the
// ImagePopUp and the other three use MakeChooser, so chooser and icon i - 1 belong to menu i.
bool BuildContent(Qv_Object *obj, Qv_ImageControlPluginObject *self) {
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  self->ImageChooser = Qv_CreateObject("ImagePopUp", Qv_ImagePopUpEnabled, 1, Qv_SetToolTip, Qv_GetCatalogString(kTextChooseTheActiveImage));
  if (!content || !self->ImageChooser) return false;
  // The chooser gets the address of the image list's lock, the same one Candidates holds while it
  // walks the list.
  if (Qv_ImageBase) Qv_DoMethod(self->ImageChooser, Qv_ImagePopUpSemaphore, &Qv_ImageBase->ListLock);
  // Each chooser sits under its menu button, or under a label without one.
  const Qv_CatalogText labels[] = {kTextImage, kTextLayer, kTextAlpha, kTextSecondaryMenu};
  const Qv_CatalogText tips[] = {kTextChooseTheCurrentLayer, kTextChooseTheAlphaImage, kTextChooseTheSecondaryImage};
  for (size_t i = 0; i < 4; ++i) {
    CONST_STRPTR label = Qv_GetCatalogString(labels[i]);
    self->Menus[i] = MakeMenu(Qv_ImageControlMenu(i), label);
    Qv_DoMethod(content, Qv_AddTail, self->Menus[i] ? self->Menus[i] : Qv_CreateObject("Text", Qv_SetLabel, label));
    if (i == 0) {
      Qv_DoMethod(content, Qv_AddTail, self->ImageChooser);
      continue;
    }
    self->Choosers[i - 1] = MakeChooser(tips[i - 1], &self->Icons[i - 1]);
    if (!self->Choosers[i - 1] || !self->Icons[i - 1]) return false;
    Qv_DoMethod(content, Qv_AddTail, self->Choosers[i - 1]);
  }
  // The column joins the panel only once it is complete, and the result tells Setup whether the
  // panel could be made.
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

// Greys or restores a set of controls once per change of state.
void SetState(ULONG &state, bool disabled, std::initializer_list<ULONG> controls) {
  // Works on the change of state only, so repeated refreshes send nothing. A state of 0 stands for
  // enabled, which is how the controls are taken to start.
  if ((state != 0) == disabled) return;
  // Handles can be 0 here, as a menu without a filler has none.
  for (ULONG control : controls)
    if (control) Qv_DoMethod(control, disabled ? Qv_DisableObject : Qv_EnableObject);
  state = disabled ? 1 : 0;
}

// Everything follows the active image, read under its shared lock.
void Refresh(Qv_ImageControlPluginObject *self) {
  // The reference keeps the image from going away during the refresh, and the lock keeps its layer
  // fields steady while they are read.
  Qv_ImageRef image = Qv_PinActiveImage();
  const bool locked = image && Qv_LockImage(image.get(), QvImageLock_Shared);
  // An image that could not be locked is treated like no image at all, so its fields are never
  // read unlocked.
  Qv_Image *active = locked ? image.get() : nullptr;
  Qv_Image *layer = active ? active->current_layer : nullptr;
  // The alpha and secondary images hang on the paint layer, while the layer icon shows the current
  // layer; the two are separate fields and either can be null.
  Qv_Image *paint = active ? active->paint_layer : nullptr;
  Qv_DoMethod(self->ImageChooser, Qv_ImagePopUpImage, active);
  Qv_DoMethod(self->Icons[Qv_ChooseLayer], Qv_ImageIconImage, layer);
  Qv_DoMethod(self->Icons[Qv_ChooseAlpha], Qv_ImageIconImage, paint ? paint->alpha_image : nullptr);
  Qv_DoMethod(self->Icons[Qv_ChooseSecondary], Qv_ImageIconImage, paint ? paint->secondary_image : nullptr);
  SetState(self->NoImage, !active, {self->ImageChooser, self->Menus[Qv_ImageMenu]});
  // The layer, alpha and secondary controls all depend on there being a current layer. With an
  // image but no layer, only the image chooser and its menu stay enabled.
  SetState(self->NoLayer, !layer,
           {self->Choosers[0], self->Choosers[1], self->Choosers[2], self->Menus[Qv_LayerMenu],
            self->Menus[Qv_AlphaMenu], self->Menus[Qv_SecondaryMenu]});
  // Unlocked only after the icons and states are sent, since the layer pointers used for them come
  // from the locked image.
  if (locked) Qv_UnlockImage(image.get(), QvImageLock_Shared);
}

// Declared ahead because Setup needs the addresses of its three instances, while the body depends
// on ChooserEvent, defined further down.
template <Qv_ImageControlChooser Which>
void ChooserCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values);

bool ImageControlPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_ImageControlPluginObject *self = PanelOf(obj);
  if (!BuildContent(obj, self)) return false;
  // Callbacks get the handle rather than the object's address, so each can look the object up and
  // find out whether it still exists.
  const IPTR panel = obj->Handle;
  if (const ULONG root = Qv_RootImageHandle()) {
    // These entries are kept, because the root image is not part of the panel. The notifications
    // on the choosers below are not, as the choosers are the panel's own.
    for (size_t i = 0; i < kRootEvents.size(); ++i)
      self->Notify[i] = Qv_AddCallBackNotify(root, kRootEvents[i], Qv_EveryValue, Qv__ImageControlCallBack, panel);
  }
  Qv_AddCallBackNotify(self->ImageChooser, Qv_ImagePopUpChosen, Qv_EveryValue, Qv__ImageControlCallBack, panel);
  // Listed in the order of Qv_ImageControlChooser, as the loop pairs entry i with Choosers[i].
  const Qv_NotifyCallBack callbacks[] = {ChooserCallBack<Qv_ChooseLayer>, ChooserCallBack<Qv_ChooseAlpha>,
                                                 ChooserCallBack<Qv_ChooseSecondary>};
  for (size_t i = 0; i < self->Choosers.size(); ++i)
    for (ULONG event : {Qv_PopUpOpening, Qv_ClosePopUp, Qv_PopUpClosed})
      Qv_AddCallBackNotify(self->Choosers[i], event, Qv_EveryValue, callbacks[i], panel);
  // Notifications report only changes from now on, so the present state has to be fetched once
  // here.
  Refresh(self);
  // Set last, so that the handle found there is that of a panel already built and filled.
  if (Qv_ImageBase) Qv_ImageBase->ImageControlPanel = obj->Handle;
  return true;
}

void ImageControlPlugin_Release(Qv_Object *obj) {
  Qv_ImageControlPluginObject *self = PanelOf(obj);
  // Clears the entry only while it still names this panel; a panel made later may have put its own
  // handle there.
  if (Qv_ImageBase && Qv_ImageBase->ImageControlPanel == obj->Handle) Qv_ImageBase->ImageControlPanel = 0;
  Qv_RemoveRootNotifies(self->Notify.data(), self->Notify.size());
}

// A cell: a button holding a thumbnail of the image, its handle as user data.
ULONG ImageCell(Qv_Image *image, bool pressable) {
  const ULONG handle = Qv_GetImageHandle(image);
  const ULONG cell = pressable ? Qv_CreateObject("Button", Qv_SetUserData, handle)
                               : Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetUserData, handle);
  if (cell) Qv_AddObject(cell, "ImageIcon", Qv_ImageIconImage, image, Qv_SetUserData, handle);
  return cell;
}

// The "None" cell: an empty button of a thumbnail's size.
ULONG NoneCell() {
  const ULONG cell = Qv_CreateObject("Button");
  if (!cell) return 0;
  Qv_DoMethod(cell, Qv_SetUserData, 0);  // a button's user data is not 0 by default
  Qv_AddObject(cell, "Space", Qv_SetSpaceMinWidth, ThumbWidth() - 2, Qv_SetSpaceMinHeight, ThumbHeight() - 2);
  Qv_AddObject(cell, "Text", Qv_SetLabel, Qv_GetCatalogString(kTextNone));
  return cell;
}

// Needs the image locked by the caller, as it walks the layer list. All layers are shown in order,
// including the current one, so the row mirrors the image.
ULONG LayerChoices(Qv_Image *active) {
  if (!active->current_layer) return 0;
  const ULONG row = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, 1);
  for (Qv_Image *layer = first_layer(active); row && layer; layer = next_layer(layer))
    if (const ULONG cell = ImageCell(layer, layer != active->current_layer)) Qv_DoMethod(row, Qv_AddTail, cell);
  return row;
}

// The open images other than the active one and the current choice.
std::vector<ULONG> Candidates(const Qv_Image *active, const Qv_Image *current) {
  std::vector<ULONG> images;
  ObtainSemaphore(&Qv_ImageBase->ListLock);
  for (Qv_Image *image = first_image(Qv_ImageBase); image; image = next_image(image))
    if (image != active && image != current) images.push_back(Qv_GetImageHandle(image));
  ReleaseSemaphore(&Qv_ImageBase->ListLock);
  return images;
}

ULONG ImageChoices(Qv_Image *active, bool alpha) {
  Qv_Image *paint = active->paint_layer;
  if (!paint || !active->current_layer) return 0;
  Qv_Image *current = alpha ? paint->alpha_image : paint->secondary_image;
  const std::vector<ULONG> images = Candidates(active, current);
  // The extra cell is the "None" one, offered only when there is a choice to take back. With no
  // current choice and no other image there is nothing to offer, and 0 is returned instead of an
  // empty grid.
  const ULONG cells = ULONG(images.size()) + (current ? 1 : 0);
  if (cells == 0) return 0;
  const ULONG columns = Qv_ImagePopUpColumns(cells, Qv_ImagePopUpRoom(), ThumbWidth());
  const ULONG grid = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 1);
  ULONG made = 0, row = 0;
  const auto add = [&](ULONG cell) {
    if (!cell) return;
    // Starts a row at every multiple of columns: 7 cells in 3 columns make rows of 3, 3 and 1.
    // Cells that could not be made return earlier and are not counted, so they leave no gap.
    if (made++ % columns == 0) row = Qv_AddObject(grid, "Group", Qv_SetGroupType, Qv_GroupHorizontal);
    // A cell that found no row has no owner, so it is disposed of here.
    if (row) Qv_DoMethod(row, Qv_AddTail, cell);
    else Qv_DisposeObject(cell);
  };
  if (current && grid) add(NoneCell());
  for (ULONG handle : images) {
    // The image may have closed since Candidates ran; then its cell is simply left out.
    Qv_ImageRef image = Qv_ImageFromHandle(handle);
    if (image && grid) add(ImageCell(image.get(), true));
  }
  return grid;
}

// Turns the picked cell back into an image and applies it. A cell of 0 means that nothing was
// picked.
void Choose(Qv_ImageControlChooser which, ULONG cell) {
  if (!cell) return;
  Qv_ImageRef active = Qv_PinActiveImage();
  if (!active || !active->paint_layer) return;
  const ULONG handle = ULONG(Qv_DoMethod(cell, Qv_GetUserData));
  Qv_ImageRef chosen = Qv_ImageFromHandle(handle);
  if (which == Qv_ChooseLayer) {
    // Sent to the image that owns the layer, not to the active one, which may have changed while
    // the row was open.
    if (chosen && chosen->owner) Qv_DoImageMethod(chosen->owner, Qv_SetCurrentLayer, chosen.get());
    return;
  }
  if (handle && !chosen) return;  // the image went while the grid was open
  // After the "None" cell, chosen is empty and the null pointer goes to the paint layer, which is
  // how the choice is taken back.
  Qv_DoImageMethod(active->paint_layer, which == Qv_ChooseAlpha ? Qv_SetAlphaImage : Qv_SetSecondaryImage,
                   chosen.get());
}

void ChooserEvent(Qv_ImageControlPluginObject *self, Qv_ImageControlChooser which, ULONG attribute, IPTR *values) {
  const ULONG chooser = self->Choosers[which];
  switch (attribute) {
    case Qv_PopUpOpening:
      // The first value is the address of a variable the pop-up reads its content from, so the new
      // choices are handed over by writing their handle there.
      if (auto *slot = Qv_WordToPtr<ULONG>(values[0])) *slot = Qv__BuildImageControlChoices(self->Header.Handle, which);
      return;
    case Qv_ClosePopUp: Choose(which, ULONG(values[0])); return;
    case Qv_PopUpClosed: {
      const ULONG content = ULONG(values[0]);
      // The choices made on opening are disposed of here. Content that is the pop-up's own is left
      // alone, as it is needed for the next opening.
      if (content && content != ULONG(Qv_DoMethod(chooser, Qv_GetPopUpContent))) Qv_DisposeObject(content);
      return;
    }
    default: return;
  }
}

// One callback per chooser, as each chooser is told apart by the callback
// that hears it (the object a notice names is not always the chooser).
template <Qv_ImageControlChooser Which>
void ChooserCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  if (!values) return;
  // Holds the object for the whole event, so the panel cannot go away beneath ChooserEvent. Each
  // path after a successful lock must reach the unlock below.
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  // The class is checked before the cast in PanelOf, which would misread any other object's data.
  if (obj->Class && obj->Class->ClassID == Qv_ImageControlPluginClassID)
    ChooserEvent(PanelOf(obj), Which, attribute, values);
  Qv_UnlockObjectInstance(obj);
}

}  // namespace

// Returns 0 when there is nothing to choose; otherwise the caller owns the result, which
// ChooserEvent disposes of when the pop-up closes. The shared lock is held while the cells are
// made, since they are built from the image's layers.
ULONG Qv__BuildImageControlChoices(ULONG panel, Qv_ImageControlChooser which) {
  if (Qv_GetObjectClassID(panel) != Qv_ImageControlPluginClassID || !Qv_ImageBase) return 0;
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image || !Qv_LockImage(image.get(), QvImageLock_Shared)) return 0;
  const ULONG choices = which == Qv_ChooseLayer ? LayerChoices(image.get())
                                                : ImageChoices(image.get(), which == Qv_ChooseAlpha);
  Qv_UnlockImage(image.get(), QvImageLock_Shared);
  return choices;
}

void Qv_SetImageControlMenuFiller(Qv_ImageControlMenuFiller filler) { gMenuFiller.store(filler); }

ULONG Qv_GetImageControlMenu(ULONG panel, Qv_ImageControlMenu menu) {
  Qv_Object *obj = Qv_LockObjectInstance(panel);
  if (!obj) return 0;
  // The bound on menu keeps the index inside Menus. A 0 can also mean a proper panel that was
  // built without a filler.
  const ULONG handle = obj->Class && obj->Class->ClassID == Qv_ImageControlPluginClassID && menu <= Qv_SecondaryMenu
                           ? PanelOf(obj)->Menus[menu]
                           : 0;
  Qv_UnlockObjectInstance(obj);
  return handle;
}

// Takes the same steps as Qv_GetImageControlMenu: lock, check class and range, read, unlock.
ULONG Qv_GetImageControlChooser(ULONG panel, Qv_ImageControlChooser which) {
  Qv_Object *obj = Qv_LockObjectInstance(panel);
  if (!obj) return 0;
  const ULONG chooser =
      obj->Class && obj->Class->ClassID == Qv_ImageControlPluginClassID && which <= Qv_ChooseSecondary
          ? PanelOf(obj)->Choosers[which]
          : 0;
  Qv_UnlockObjectInstance(obj);
  return chooser;
}

void Qv__ImageControlCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  if (!values) return;
  switch (attribute) {
    case Qv_SetActiveImage:
    case Qv_SetCurrentLayer:
    case Qv_SetSecondaryImage:
    // Refresh works with the panel's controls, so the event is passed to the panel's thread
    // instead of being handled here. The attribute serves as the method id there, which is why the
    // class method has cases of the same names.
    case Qv_SetAlphaImage: Qv_CallOnPanelThread(ULONG(panel), attribute, values[0], 0); return;
    case Qv_ImagePopUpChosen:
      // The value is a handle, so an image closed since the choice gives an empty reference and
      // nothing happens. The activation itself is asynchronous, and the panel follows once the
      // root image reports it.
      if (Qv_ImageRef image = Qv_ImageFromHandle(ULONG(values[0])))
        Qv_DoAsyncImageMethod(image.get(), Qv_ActivateImageView);
      return;
    default: return;
  }
}

static IPTR Qv_DoImageControlPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_SetActiveImage:
    case Qv_SetCurrentLayer:
    case Qv_SetSecondaryImage:
    // The arguments are ignored: Refresh reads the active image afresh, so several queued events
    // all lead to the current state.
    case Qv_SetAlphaImage: Refresh(PanelOf(obj)); return 0;
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

constexpr qv::ClassInfo kImageControlPluginInfo{.Name = "ImageControlPlugin",
                                                .Super = "RootPlugin",
                                                .ClassID = Qv_ImageControlPluginClassID,
                                                .InstanceSize = sizeof(Qv_ImageControlPluginObject),
                                                .Do = Qv_DoImageControlPluginClassMethod,
                                                .Setup = ImageControlPlugin_Setup,
                                                .Release = ImageControlPlugin_Release,
                                                .MakeSuper = MakeSuper};
using ImageControlPluginClass = qv::ClassOf<kImageControlPluginInfo>;

}  // namespace

ULONG Qv_InitImageControlPluginClass(Qv_GlobalData *gd) { return ImageControlPluginClass::Init(gd); }
void Qv_CleanupImageControlPluginClass() { ImageControlPluginClass::Cleanup(); }
