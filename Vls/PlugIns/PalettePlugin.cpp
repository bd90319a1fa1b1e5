// The colour swatches panel (see PalettePlugin.h).
#include "Vls/PlugIns/PalettePlugin.h"

#include <array>
#include <string>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/FileRequest.h"
#include "Qv/FloatColour.h"
#include "Qv/Group.h"
#include "Qv/PopUp.h"
#include "Qv/Space.h"
#include "Qv/VirtualGroup.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/ColourSwatches.h"
#include "Vls/PlugIns/PanelMenu.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/dos/dos.h"

namespace {

// The picture a panel container puts on the tab of a page whose first panel is this one.
constexpr char kTabPicture[] = "Data/Images/Tabs/Colour";
constexpr ULONG kSwatchStep = 14;

// The root image's notifications the panel keeps.
enum { kNotifyLayer, kNotifyRGB, kNotifyFloat, kNotifyGamma, kNotifyExposure, kNotifyCount };

struct Qv_PalettePluginObject {
  Qv_Object Header;
  ULONG Swatches, CopyButton, PasteButton, MixButton;
  // Above 0 while SwatchPicked sets the global colour; Dispatch then ignores the colour changes
  // that come back.
  ULONG EchoGuard;
  // Entries on the root image, indexed by the enum above. They are kept because that image is no
  // part of the panel, so PalettePlugin_Release has to take them off it.
  std::array<IPTR, kNotifyCount> Notify;
  ULONG FileMenu;
  // MixAnchor is the swatch selected at the last press of Mix; it is read only while MixArmed is
  // 1.
  ULONG MixAnchor, MixArmed;
  // Red, green and blue as values, not a swatch index, so a copy outlives later changes to the
  // swatch it came from.
  float Copied[3];
};

Qv_PalettePluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_PalettePluginObject *>(obj); }


ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextPalette), Qv_SetPluginTabImage,
                         kTabPicture);
}

// The user data is what Choice later reads back to tell the buttons apart; toggle is 1 for Mix
// alone, which has to show that a blend is waiting.
ULONG MakeButton(CONST_STRPTR label, ULONG userData, ULONG toggle) {
  return Qv_CreateObject("Button", Qv_SetLabel, label, Qv_SetUserData, userData, Qv_SetButtonToggle, toggle);
}

// Builds a row of buttons above a scroller that holds the swatch grid, and hangs both into the
// superclass part. The handles kept in self are what AddNotifications and Choice work with, so
// this runs first.
bool BuildContent(Qv_Object *obj, Qv_PalettePluginObject *self) {
  self->MixButton = MakeButton("Mix", Qv_PaletteMix, 1);
  self->CopyButton = MakeButton("Copy", Qv_PaletteCopy, 0);
  self->PasteButton = MakeButton("Paste", Qv_PalettePaste, 0);
  const Qv_PanelMenuEntry entries[] = {{Qv_GetCatalogString(kTextOpen), Qv_PaletteLoad},
                                       {Qv_GetCatalogString(kTextSaveAs), Qv_PaletteSave}};
  self->FileMenu = Qv_MakePanelMenuButton(entries, 2);
  self->Swatches = Qv_CreateObject("ColourSwatches");
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenEnd, 0);
  const ULONG scroller = Qv_CreateObject("VirtualGroup", Qv_SetVirtualGroupVertStep, kSwatchStep);
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!self->MixButton || !self->CopyButton || !self->PasteButton || !self->FileMenu || !self->Swatches || !row ||
      !scroller || !content)
    return false;
  // The order of adding is the order in the row: Mix, Copy, Paste, a gap, then the file menu.
  for (ULONG member : {self->MixButton, self->CopyButton, self->PasteButton}) Qv_DoMethod(row, Qv_AddTail, member);
  Qv_DoMethod(row, Qv_AddTail, Qv_CreateObject("Space", Qv_SetSpaceMinWidth, 4, Qv_SetObjectWeight, 0));
  Qv_DoMethod(row, Qv_AddTail, self->FileMenu);
  Qv_DoMethod(scroller, Qv_AddTail, self->Swatches);
  Qv_DoMethod(content, Qv_AddTail, row);
  Qv_DoMethod(content, Qv_AddTail, scroller);
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

// Without a prefs folder nothing is loaded and the grid stays as it was made.
void LoadDefaultPalette(ULONG swatches) {
  char path[QvMAX_PATH];
  if (Qv_GetPrefsPath(Qv_DefaultPaletteName, path)) Qv_DoMethod(swatches, Qv_LoadSwatches, path);
}

// Colour and layer changes go through the callback because they need the panel's state; gamma and
// exposure go straight to the grid, with Qv_TriggerValue standing for the new value. The callback
// gets the panel's handle, not a pointer, and looks the instance up again each time.
void AddNotifications(Qv_Object *obj, Qv_PalettePluginObject *self) {
  const ULONG root = Qv_RootImageHandle();
  const IPTR panel = obj->Handle;
  if (root) {
    self->Notify[kNotifyLayer] =
        Qv_AddCallBackNotify(root, Qv_CurrentPaintLayer, Qv_EveryValue, Qv__PaletteCallBack, panel);
    self->Notify[kNotifyRGB] =
        Qv_AddCallBackNotify(root, Qv_SetGlobalColourRGB, Qv_EveryValue, Qv__PaletteCallBack, panel);
    self->Notify[kNotifyFloat] =
        Qv_AddCallBackNotify(root, Qv_SetGlobalColourFloat, Qv_EveryValue, Qv__PaletteCallBack, panel);
    self->Notify[kNotifyGamma] =
        Qv_AddNotify(root, Qv_SetImageGamma, Qv_EveryValue, self->Swatches, 2, Qv_SetSwatchGamma, Qv_TriggerValue);
    self->Notify[kNotifyExposure] = Qv_AddNotify(root, Qv_SetImageExposure, Qv_EveryValue, self->Swatches, 2,
                                                 Qv_SetSwatchScale, Qv_TriggerValue);
  }
  // These entries are not kept in Notify: they sit on the panel's own gadgets, not on the root
  // image.
  Qv_AddCallBackNotify(self->Swatches, Qv_SetSelectedSwatch, Qv_EveryValue, Qv__PaletteCallBack, panel);
  for (ULONG button : {self->MixButton, self->CopyButton, self->PasteButton})
    Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, Qv__PaletteCallBack, panel);
  Qv_AddCallBackNotify(self->FileMenu, Qv_ClosePopUp, Qv_EveryValue, Qv__PaletteCallBack, panel);
}

bool PalettePlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_PalettePluginObject *self = PanelOf(obj);
  if (!BuildContent(obj, self)) return false;
  // Loaded before the notifications are added, so a selection change caused by loading does not
  // reach the callback and set the global paint colour.
  LoadDefaultPalette(self->Swatches);
  AddNotifications(obj, self);
  return true;
}

void PalettePlugin_Release(Qv_Object *obj) {
  Qv_PalettePluginObject *self = PanelOf(obj);
  Qv_RemoveRootNotifies(self->Notify.data(), self->Notify.size());
}

// Asks for a swatch file in the palettes folder; the joined path or empty.
std::string AskPaletteFile(const Qv_CatalogText &title, bool saving) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  char folder[QvMAX_PATH];
  if (!base || !Qv_GetPrefsPath("Palettes/", folder)) return {};
  std::string drawer = folder;
  // The name the request starts with; loading and saving each have their own.
  std::string file = Qv_GetBaseText(base, saving ? &Qv_ImageBaseData::SaveName : &Qv_ImageBaseData::LoadName);
  const TagItem done[] = {{QvTAG_Done, 0}};
  // A cancelled request and an empty file name both give an empty path, which Choice takes as
  // nothing to do.
  if (!Qv_FileRequestPaths(Qv_GetCatalogString(title), &drawer, &file, nullptr, 0, done) || file.empty()) return {};
  std::string path = drawer;
  // A drawer "/a/Palettes" and a file "x" give "/a/Palettes/x"; a drawer that already ends in a
  // slash gets no second one.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + file;
}

// Method results are integer words, so a channel has to be turned back into a float before it is
// kept in Copied.
float SwatchChannel(ULONG swatches, ULONG method, ULONG index) {
  return Qv_ULONGToFloat(Qv_DoMethod(swatches, method, index));
}

// A pick sets the global colour (the guard keeps its echo out of the grid)
// and completes an armed mix.
void SwatchPicked(Qv_PalettePluginObject *self, ULONG index) {
  // A count rather than a flag, so a pick nested in another stays guarded until the outer one
  // ends.
  ++self->EchoGuard;
  const ULONG swatches = self->Swatches;
  if (Qv_Image *root = Qv_ImageBase ? Qv_ImageBase->RootImage : nullptr) {
    Qv_DoImageMethod(root, Qv_SetGlobalColourRGB, Qv_DoMethod(swatches, Qv_GetSwatchRGB, index));
    Qv_DoImageMethod(root, Qv_SetGlobalColourFloat, Qv_DoMethod(swatches, Qv_GetSwatchRed, index),
                     Qv_SetGlobalColourG, Qv_DoMethod(swatches, Qv_GetSwatchGreen, index), Qv_SetGlobalColourB,
                     Qv_DoMethod(swatches, Qv_GetSwatchBlue, index));
  }
  // With swatch 3 selected when Mix was pressed and 8 picked now, the swatches between 3 and 8 are
  // filled. Only the anchor is passed on.
  if (self->MixArmed) Qv_DoMethod(swatches, Qv_BlendSwatches, self->MixAnchor);
  Qv_DoMethod(self->MixButton, Qv_SetButtonSelected, 0);
  // Cleared after the button is reset: should the reset itself notify a press, Choice would flip
  // MixArmed, and this line still leaves it at 0.
  self->MixArmed = 0;
  --self->EchoGuard;
}

// A paint layer of a float image shows the swatches as the image shows.
void PaintLayerChanged(Qv_PalettePluginObject *self, const Qv_Image *layer) {
  // A layer without an owner counts as the image itself; null stays null and gets the neutral
  // values.
  const Qv_Image *owner = layer && layer->owner ? layer->owner : layer;
  // Sent for other images too, so that the gamma and exposure of a float image shown before do not
  // linger in the grid.
  float gamma = 1.0f, scale = 1.0f;
  if (owner && owner->depth > 32) gamma = owner->inv_gamma, scale = owner->exposure;
  Qv_DoMethod(self->Swatches, Qv_SetSwatchGamma, Qv_FloatToULONG(gamma));
  Qv_DoMethod(self->Swatches, Qv_SetSwatchScale, Qv_FloatToULONG(scale));
}

// Serves the buttons and the file menu alike, as their user data share one set of numbers.
void Choice(Qv_PalettePluginObject *self, IPTR choice) {
  const ULONG swatches = self->Swatches;
  const ULONG selected = ULONG(Qv_DoMethod(swatches, Qv_GetSelectedSwatch));
  switch (choice) {
    case Qv_PaletteLoad: {
      const std::string path = AskPaletteFile(kTextLoadPalette, false);
      if (!path.empty()) Qv_DoMethod(swatches, Qv_LoadSwatches, path.c_str());
      break;
    }
    case Qv_PaletteSave: {
      const std::string path = AskPaletteFile(kTextSavePalette, true);
      if (!path.empty()) Qv_DoMethod(swatches, Qv_SaveSwatches, path.c_str());
      break;
    }
    case Qv_PaletteMix:
      // A second press without a pick in between calls the mix off.
      self->MixArmed = !self->MixArmed;
      // Taken now, because by the time SwatchPicked runs the selection has already moved to the
      // other end.
      self->MixAnchor = selected;
      break;
    case Qv_PaletteCopy:
      self->Copied[0] = SwatchChannel(swatches, Qv_GetSwatchRed, selected);
      self->Copied[1] = SwatchChannel(swatches, Qv_GetSwatchGreen, selected);
      self->Copied[2] = SwatchChannel(swatches, Qv_GetSwatchBlue, selected);
      break;
    case Qv_PalettePaste:
      // The channels go by position: red, an id, green, an id, blue, the same five words Dispatch
      // forwards for a float colour change.
      Qv_DoMethod(swatches, Qv_SetSwatchFloat, selected, Qv_FloatToULONG(self->Copied[0]), Qv_SetLayerColourR,
                  Qv_FloatToULONG(self->Copied[1]), Qv_SetLayerColourG, Qv_FloatToULONG(self->Copied[2]));
      break;
    default: break;
  }
}

void Dispatch(Qv_PalettePluginObject *self, ULONG source, ULONG attribute, IPTR *values) {
  const ULONG swatches = self->Swatches;
  switch (attribute) {
    case Qv_SetGlobalColourRGB:
      // A colour set elsewhere overwrites the selected swatch; one set by SwatchPicked came from
      // the grid and is dropped.
      if (!self->EchoGuard)
        Qv_DoMethod(swatches, Qv_SetSwatchRGB, Qv_DoMethod(swatches, Qv_GetSelectedSwatch), values[0]);
      return;
    case Qv_SetGlobalColourFloat:
      if (!self->EchoGuard)
        Qv_DoMethod(swatches, Qv_SetSwatchFloat, Qv_DoMethod(swatches, Qv_GetSelectedSwatch), values[0], values[1],
                    values[2], values[3], values[4]);
      return;
    case Qv_SetSelectedSwatch: SwatchPicked(self, ULONG(values[0])); return;
    case Qv_CurrentPaintLayer: PaintLayerChanged(self, Qv_WordToPtr<const Qv_Image>(values[0])); return;
    case Qv_ButtonPressed: Choice(self, Qv_DoMethod(source, Qv_GetUserData)); return;
    case Qv_ClosePopUp:
      // The test is on the item's handle, 0 when nothing was chosen, and not on its user data:
      // Qv_PaletteLoad is itself 0 and has to get through.
      if (values[0]) Choice(self, Qv_DoMethod(ULONG(values[0]), Qv_GetUserData));
      return;
    default: return;
  }
}

}  // namespace

void Qv__PaletteCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values) {
  // The instance stays locked until Dispatch returns; a handle that no longer gives an instance
  // ends the call here.
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  // The class is checked before PanelOf casts, since the handle alone does not prove that the
  // object is a palette panel.
  if (obj->Class && obj->Class->ClassID == Qv_PalettePluginClassID && values)
    Dispatch(PanelOf(obj), source, attribute, values);
  Qv_UnlockObjectInstance(obj);
}

// The lock ends before the return, so the caller gets a bare handle and no hold on the panel.
ULONG Qv_GetPaletteSwatches(ULONG panel) {
  Qv_Object *obj = Qv_LockObjectInstance(panel);
  if (!obj) return 0;
  const ULONG swatches =
      obj->Class && obj->Class->ClassID == Qv_PalettePluginClassID ? PanelOf(obj)->Swatches : 0;
  Qv_UnlockObjectInstance(obj);
  return swatches;
}

static IPTR Qv_DoPalettePluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    // Answered here without storing the children, as PalettePlugin_Setup makes them anew for each
    // panel.
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

// MakeSuper supplies the part that Setup reaches as obj->SuperHandle and fills with the content.
constexpr qv::ClassInfo kPalettePluginInfo{.Name = "PalettePlugin",
                                           .Super = "RootPlugin",
                                           .ClassID = Qv_PalettePluginClassID,
                                           .InstanceSize = sizeof(Qv_PalettePluginObject),
                                           .Do = Qv_DoPalettePluginClassMethod,
                                           .Setup = PalettePlugin_Setup,
                                           .Release = PalettePlugin_Release,
                                           .MakeSuper = MakeSuper};
using PalettePluginClass = qv::ClassOf<kPalettePluginInfo>;

}  // namespace

ULONG Qv_InitPalettePluginClass(Qv_GlobalData *gd) { return PalettePluginClass::Init(gd); }
void Qv_CleanupPalettePluginClass() { PalettePluginClass::Cleanup(); }
