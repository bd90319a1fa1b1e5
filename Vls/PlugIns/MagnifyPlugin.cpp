// The zoom panel (see MagnifyPlugin.h).
#include "Vls/PlugIns/MagnifyPlugin.h"

#include <atomic>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Root.h"
#include "Qv/Screen.h"
#include "Qv/Space.h"
#include "Qv/StringEdit.h"
#include "Qv/VectorImage.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/ImageView.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/windows/windows.h"
#include "Vls/PlugIns/PanelThread.h"

namespace {

// Keeps a zoom field, two zoom buttons and a popup menu in step with the active image's current
// view. Events from the controls and the root image arrive at Qv__MagnifyPluginEventFunc, which
// holds the panel's record and passes on to HandleEvent what is not a zoom report. A percentage
// chosen in the menu is only written to the field, whose notification queues the zoom to the
// image's thread. The zoom the root image reports is mirrored into the field under gZoomEcho,
// which ends the circle. Setup adds its notifications after the row exists, and Release removes
// the two on the root image.
enum : ULONG { kZoomIn = 1, kZoomOut = 2, kField = 3 };
constexpr ULONG kFieldBackground = 4;  // the toolkit's fifth default colour

// Set while the panel mirrors a zoom into its field, so that the field's
// own notification does not send it back.
std::atomic<bool> gZoomEcho{false};

// Header must stay the first member, because PanelOf casts the object pointer straight to this
// type. The flags and notification handles are tested before anything here sets them, so the
// record has to start zeroed.
struct Qv_MagnifyPluginObject {
  Qv_Object Header;
  ULONG ZoomIn, ZoomOut, Field, FieldGroup, Menu;
  // Set while the field group is hidden, so that hide and unhide calls stay paired.
  ULONG FieldHidden;
  // Set at the first size request inside a horizontal group and not cleared afterwards.
  ULONG HeaderHidden;
  IPTR ActiveNotify, ZoomNotify;
};

Qv_MagnifyPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_MagnifyPluginObject *>(obj); }

// The percentage travels as the entry's user data, which HandleEvent reads back when the menu
// closes: 75 means zoom to 75 %, and 0 is reserved for fitting the image to the window.
#define QV_ZOOM_ENTRY(text, percent) Qv_TokenChild, "MenuItem", Qv_SetMenuItemText, (text), Qv_SetUserData, (percent), Qv_TokenEnd

ULONG BuildRow(Qv_MagnifyPluginObject *self) {
  // Creating the row also fills the five handles in the record through Qv_TokenStoreHandle. The
  // user data on the buttons and the field is what HandleEvent later tells them apart by; the
  // popup is recognised by its attribute instead.
  return Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetObjectWeight, 0,
        Qv_TokenChild, "Button", Qv_SetGroupFrame, 19, Qv_SetToolTip, Qv_GetCatalogString(kTextZoomIn),
            Qv_SetUserData, kZoomIn, Qv_SetObjectWeight, 0, Qv_TokenStoreHandle, &self->ZoomIn,
          Qv_TokenPicture, "Data/Images/ToolBar/Magnify+",
        Qv_TokenEnd,
        Qv_TokenChild, "Button", Qv_SetGroupFrame, 19, Qv_SetToolTip, Qv_GetCatalogString(kTextZoomOut),
            Qv_SetUserData, kZoomOut, Qv_SetObjectWeight, 0, Qv_TokenStoreHandle, &self->ZoomOut,
          Qv_TokenPicture, "Data/Images/ToolBar/Magnify-",
        Qv_TokenEnd,
        Qv_TokenHGroup, Qv_SetGroupFrame, 2, Qv_SetObjectWeight, 0, Qv_SetBackgroundColour, kFieldBackground,
          Qv_TokenHGroup, Qv_SetObjectWeight, 0, Qv_SetToolTip, Qv_GetCatalogString(kTextZoomFactorInPercent),
              Qv_TokenStoreHandle, &self->FieldGroup,
            Qv_TokenStringEditAlt, Qv_SetUserData, kField, Qv_SetObjectWeight, 0, Qv_SetStringEditMaxChars, 4,
                Qv_SetNumericValue, 100, Qv_SetGroupFrame, 6, Qv_TokenStoreHandle, &self->Field,
            Qv_TokenEnd,
            Qv_TokenFreeLabel, "%",
          Qv_TokenEnd,
          Qv_TokenChild, "PopUp", Qv_SetToolTip, Qv_GetCatalogString(kTextChooseAZoomFactor), Qv_SetPopUpPos, 8,
              Qv_SetPopUpNativeMenu, 1, Qv_SetObjectWeight, 0, Qv_TokenStoreHandle, &self->Menu,
            Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowDown, Qv_SetObjectWidth, 12,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

// The menu's entries: a native menu shown when the arrow is pressed.
bool AddMenuEntries(ULONG menu) {
  const ULONG entries = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupFrame, 1,
        QV_ZOOM_ENTRY("100%", 100),
        QV_ZOOM_ENTRY(Qv_GetCatalogString(kTextFitToWindow), 0),
        Qv_TokenChild, "Space", Qv_SetObjectHeight, 4, Qv_SetSpaceSeparator, 1, Qv_TokenEnd,
        QV_ZOOM_ENTRY("800%", 800), QV_ZOOM_ENTRY("400%", 400), QV_ZOOM_ENTRY("200%", 200),
        QV_ZOOM_ENTRY("100%", 100), QV_ZOOM_ENTRY("75%", 75), QV_ZOOM_ENTRY("50%", 50),
        QV_ZOOM_ENTRY("25%", 25), QV_ZOOM_ENTRY("10%", 10),
      Qv_TokenEnd, 0);
  if (!entries) return false;
  // Child mode is on only while the entries are added, then switched back whether or not that
  // worked. The arrow picture was added in BuildRow without it. Entries the popup did not take
  // still belong to this function and are disposed of.
  Qv_DoMethod(menu, Qv_SetPopUpChildMode, 1);
  const bool added = Qv_DoMethod(menu, Qv_AddTail, entries) != 0;
  Qv_DoMethod(menu, Qv_SetPopUpChildMode, 0);
  if (!added) Qv_DisposeObject(entries);
  return added;
}

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextMagnify), Qv_SetObjectWeight, 0,
                         Qv_SetGroupFrame, 0);
}

void SetField(Qv_MagnifyPluginObject *self, LONG percent) {
  Qv_DoMethod(self->Field, Qv_SetNumericValue, percent);
}

// The active image's current view, under the caller's lock of the image.
Qv_ImageView *ViewOf(Qv_Image *image) { return image ? image->current_view.load() : nullptr; }

// Without a view the answer is 100, the same value the field is created with.
LONG ViewPercent(Qv_ImageView *view) {
  return view ? LONG(Qv_DoImageViewMethod(view, Qv_GetImageViewZoom)) : 100;
}

// Queues a view call to the image's thread.
void QueueToView(Qv_Image *image, Qv_ImageView *view, ULONG id, LONG value) {
  // The view's handle is read here, so callers check that the view is not null and still hold the
  // image's lock.
  Qv_DoAsyncImageMethod(image, Qv_PostAsyncMethod, view->head.handle, id, value, 0, 0);
}

void HandleEvent(Qv_MagnifyPluginObject *self, ULONG source, ULONG attribute, IPTR *values) {
  // The shared lock is held for the whole event because the view is reached through the image.
  // Each branch must run on to the unlock at the end; an early return would leave the image
  // locked. With no active image, view is null and no view is called.
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  Qv_ImageView *view = ViewOf(image);
  const IPTR value = values ? values[0] : 0;
  const ULONG user = ULONG(Qv_DoMethod(source, Qv_GetUserData));
  if (attribute == Qv_ClosePopUp) {
    const ULONG entry = ULONG(value);
    // A menu closed without a choice gives entry 0 and becomes -1, which matches neither test
    // below, so nothing happens. It must differ from 0, which asks for fit to window.
    const LONG percent = entry ? LONG(Qv_DoMethod(Qv_GetTopMostObject(entry), Qv_GetUserData)) : -1;
    if (percent > 0)
      SetField(self, percent);  // the field's notification does the zooming
    else if (percent == 0 && view)
      QueueToView(image, view, Qv_FitImageViewWindow, 0);
  } else if (attribute == Qv_SetActiveImage) {
    // The echo flag is not set here. The field's notification comes back with the view's own
    // percentage, and the comparison in the field branch drops it.
    if (view) SetField(self, ViewPercent(view));
  } else if (user == kZoomIn || user == kZoomOut) {
    // Zoom steps are called on the view directly, unlike the fit and the typed zoom, which are
    // queued. The field is left alone and follows when the root image reports the new zoom.
    if (view) Qv_DoImageViewMethod(view, user == kZoomIn ? Qv_ZoomImageViewIn : Qv_ZoomImageViewOut);
  } else if (user == kField) {
    const LONG wanted = Qv_WordToLONG(ULONG(value));
    // Zero, negative numbers and values from Qv_MagnifyMaxPercent upwards are ignored, and the
    // typed text stays as it is. With the view at 100, typing 50 queues a zoom to 50, while typing
    // 100 queues nothing.
    if (view && wanted > 0 && wanted < Qv_MagnifyMaxPercent && wanted != ViewPercent(view))
      QueueToView(image, view, Qv_SetImageViewZoom, wanted);
  }
  if (image) Qv_UnlockImage(image, QvImageLock_Shared);
}

bool MagnifyPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_MagnifyPluginObject *self = PanelOf(obj);
  const ULONG row = BuildRow(self);
  // The stored handles are checked as well as the row, since the notifications below and the later
  // field updates rely on them.
  if (!row || !self->ZoomIn || !self->ZoomOut || !self->Field || !self->FieldGroup || !self->Menu ||
      !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, row)) {
    Qv_DisposeObject(row);
    return false;
  }
  if (!AddMenuEntries(self->Menu)) return false;
  const IPTR panel = obj->Handle;
  // The field shows the current view's zoom from the start.
  Qv__MagnifyPluginEventFunc(panel, Qv_RootImageHandle(), Qv_SetActiveImage, nullptr);
  // With no root image both handles stay 0, and Release then has nothing to remove.
  if (const ULONG root = Qv_RootImageHandle()) {
    self->ActiveNotify = Qv_AddCallBackNotify(root, Qv_SetActiveImage, Qv_EveryValue, Qv__MagnifyPluginEventFunc, panel);
    self->ZoomNotify = Qv_AddCallBackNotify(root, Qv_SetImageViewZoom, Qv_EveryValue, Qv__MagnifyPluginEventFunc, panel);
  }
  for (ULONG button : {self->ZoomIn, self->ZoomOut})
    Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, Qv__MagnifyPluginEventFunc, panel);
  Qv_AddCallBackNotify(self->Menu, Qv_ClosePopUp, Qv_EveryValue, Qv__MagnifyPluginEventFunc, panel);
  Qv_AddCallBackNotify(self->Field, Qv_SetNumericValue, Qv_EveryValue, Qv__MagnifyPluginEventFunc, panel);
  return true;
}

// Only the root image's notifications are taken back, since it is not part of the panel and would
// otherwise keep calling with this panel's handle. The others sit on controls inside the panel's
// own row.
void MagnifyPlugin_Release(Qv_Object *obj) {
  Qv_MagnifyPluginObject *self = PanelOf(obj);
  const ULONG root = Qv_RootImageHandle();
  for (IPTR *entry : {&self->ActiveNotify, &self->ZoomNotify}) {
    if (*entry && root) Qv_RemoveNotify(root, *entry);
    *entry = 0;
  }
}

LONG HostScreenWidth() {
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  const auto *host = screen ? Qv_WordToPtr<::Screen>(Qv_DoMethod(screen, Qv_GetHostScreen)) : nullptr;
  return host ? host->Width : Qv_MagnifyFieldMinScreenWidth;
}

// Hides or shows the field only when the answer changes, because the hide calls nest: two hides
// would need two unhides. Returns 1 while the field is visible and 0 while it is hidden.
ULONG FitScreen(Qv_MagnifyPluginObject *self, LONG width) {
  const bool fits = Qv__MagnifyFieldFits(width);
  if (!self->FieldHidden && !fits) {
    Qv_DoMethod(self->FieldGroup, Qv_HideObjectNested);
    self->FieldHidden = 1;
  } else if (self->FieldHidden && fits) {
    Qv_DoMethod(self->FieldGroup, Qv_UnhideObjectNested);
    self->FieldHidden = 0;
  }
  return self->FieldHidden ? 0 : 1;
}

// Adapts the panel to a horizontal parent before the superclass measures it, so that the size
// returned already leaves out a hidden header or field. Under any other parent both keep the state
// they last had.
IPTR AskSize(Qv_Object *obj, IPTR *args) {
  Qv_MagnifyPluginObject *self = PanelOf(obj);
  const ULONG parent = Qv_GetParentObject(obj->Handle);
  if (parent && Qv_DoMethod(parent, Qv_GetGroupType) == Qv_GroupHorizontal) {
    // The header hides once; a nested hide on every pass would pile up.
    if (!self->HeaderHidden) Qv_DoMethod(obj->SuperHandle, Qv_HidePluginHeader, 1);
    self->HeaderHidden = 1;
    FitScreen(self, HostScreenWidth());
  }
  return Qv_DoMethodA(obj->SuperHandle, Qv_AskObjectSize, args);
}

IPTR Qv_DoMagnifyPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    // Answered here without asking the superclass, so nothing of the row is stored.
    case Qv_StoreChildObjects: return 1;
    case Qv_AskObjectSize: return AskSize(obj, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kMagnifyPluginInfo{.Name = "MagnifyPlugin",
                                           .Super = "RootPlugin",
                                           .ClassID = Qv_MagnifyPluginClassID,
                                           .InstanceSize = sizeof(Qv_MagnifyPluginObject),
                                           .Do = Qv_DoMagnifyPluginClassMethod,
                                           .Setup = MagnifyPlugin_Setup,
                                           .Release = MagnifyPlugin_Release,
                                           .MakeSuper = MakeSuper};
using MagnifyPluginClass = qv::ClassOf<kMagnifyPluginInfo>;

// The panel's record, held against disposal while a callback runs.
struct Held {
  // A handle of another class is unlocked at once and leaves obj null, so callers need only test
  // obj before they cast it with PanelOf.
  explicit Held(IPTR panel) : obj(Qv_LockObjectInstance(ULONG(panel))) {
    if (obj && !MagnifyPluginClass::IsInstance(obj)) {
      Qv_UnlockObjectInstance(obj);
      obj = nullptr;
    }
  }
  ~Held() {
    if (obj) Qv_UnlockObjectInstance(obj);
  }
  Qv_Object *obj;
};

}  // namespace

void Qv__MagnifyPluginEventFunc(IPTR panel, ULONG source, ULONG attribute, IPTR *values) {
  // Tested before any lock is taken: during a mirrored zoom, the field's notification re-enters
  // here from inside SetField and must go no further.
  if (gZoomEcho.load()) return;
  Held held(panel);
  if (!held.obj) return;
  Qv_MagnifyPluginObject *self = PanelOf(held.obj);
  // Only the root image tells the panel of a zoom (the source named is the
  // innermost part of the image's object).
  if (attribute == Qv_SetImageViewZoom) {
    // For a reported zoom of 200 the field is set to 200, its notification returns at the test
    // above, and no second zoom is queued. The flag is shared by all panels, so it is cleared as
    // soon as the field is set.
    gZoomEcho = true;
    SetField(self, values ? Qv_WordToLONG(ULONG(values[0])) : 100);
    gZoomEcho = false;
    return;
  }
  HandleEvent(self, source, attribute, values);
}

ULONG Qv__MagnifyPluginField(ULONG panel) {
  Held held(panel);
  return held.obj ? PanelOf(held.obj)->Field : 0;
}

// The result 0 has two meanings: the handle is not a zoom panel, or the field is hidden at this
// width.
ULONG Qv__MagnifyPluginFitScreen(ULONG panel, LONG width) {
  Held held(panel);
  return held.obj ? FitScreen(PanelOf(held.obj), width) : 0;
}

ULONG Qv_InitMagnifyPluginClass(Qv_GlobalData *gd) { return MagnifyPluginClass::Init(gd); }
void Qv_CleanupMagnifyPluginClass() { MagnifyPluginClass::Cleanup(); }
