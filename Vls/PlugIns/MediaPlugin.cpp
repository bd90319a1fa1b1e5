// The paint medium panel (see MediaPlugin.h).
#include "Vls/PlugIns/MediaPlugin.h"

#include <array>
#include <cstdio>

#include "Qv/BitMap.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/PopUp.h"
#include "Qv/StoredText.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/PlugIns/panelvalues.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/dos/dos.h"
#include "media/RootMedia.h"

namespace {

// Builds a panel with a preset menu and three sliders, and keeps it in step with the global medium
// and the current layer. Slider changes reach the panel as method calls and go on to the active
// image or its layer, while a menu choice is applied directly in the callback. In the other
// direction, root image events pass through Qv__MediaCallBack to the panel's thread and come back
// as Qv_MediaRootNotice, which refreshes the controls. Both directions share EchoGuard: while it
// is non-zero the panel is writing its own sliders, and their notifications are dropped.
constexpr char kTabPicture[] = "Data/Images/Tabs/Media";
constexpr char kListFile[] = "Data/Media/List.QvStr";
constexpr ULONG kRightOfButton = 2;

// The length of this list also sizes the Notify array, so registration and release stay matched
// when an event is added. An event without its own case under Qv_MediaRootNotice just refreshes
// the sliders from the medium.
constexpr std::array<ULONG, 4> kRootEvents{Qv_SetCurrentLayer, Qv_SetGlobalImageMediaName, Qv_SetMediaPressure,
                                           Qv_SetMediaSize};

struct Qv_MediaPluginObject {
  // Must stay the first member, because PanelOf casts the object pointer straight to this struct.
  Qv_Object Header;
  // List is 0 when the preset file could not be found or restored; the panel works without it.
  ULONG Pressure, Transparency, Size, Menu, List, Face;
  std::array<IPTR, kRootEvents.size()> Notify;
  // A count rather than a flag, raised and lowered in pairs around the panel's own slider writes.
  ULONG EchoGuard;
};

Qv_MediaPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_MediaPluginObject *>(obj); }


ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextMedia), Qv_SetPluginTabImage,
                         kTabPicture);
}

// Puts a caption above the control and returns the control itself, so the caller can store the
// handle and test it for 0 in one go. A control that failed to be created arrives as 0 and gives 0
// back.
ULONG Labelled(ULONG content, const Qv_CatalogText &label, ULONG control) {
  const ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!group || !control) return 0;
  Qv_DoMethod(group, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(label)));
  Qv_DoMethod(group, Qv_AddTail, control);
  Qv_DoMethod(content, Qv_AddTail, group);
  return control;
}

// The button face starts with the picture named after the default medium: a name of Chalk would
// load Data/Images/Media/Chalk. Only a missing menu or face is a failure.
ULONG MakeMenu(Qv_MediaPluginObject *self) {
  char name[sizeof(Qv_ImageBaseData::DefaultMediaName)], face[QvMAX_PATH];
  Qv_CopyDefaultMediaName(Qv_ImageBase, name, sizeof name);
  std::snprintf(face, sizeof face, "Data/Images/Media/%s", name);
  self->Face = Qv_CreateObject("BitMap", Qv_SetObjectWidth, 48, Qv_SetObjectHeight, 48, Qv_SetBitMapFile, face);
  self->Menu = Qv_CreateObject("PopUp", Qv_SetPopUpPos, kRightOfButton, Qv_SetToolTip, Qv_GetCatalogString(kTextChooseAMedium));
  if (!self->Menu || !self->Face) return 0;
  Qv_DoMethod(self->Menu, Qv_SetUserData, Qv_MediaMenu);
  Qv_DoMethod(self->Menu, Qv_AddTail, self->Face);
  char path[QvMAX_PATH];
  self->List = Qv_GetDataPath(kListFile, path) ? Qv_RestoreObjectFromDisk(path) : 0;
  if (self->List) {
    // The child mode is switched on just for the list, which is added apart from the face, and is
    // reset afterwards.
    Qv_DoMethod(self->Menu, Qv_SetPopUpChildMode, 1);
    Qv_DoMethod(self->Menu, Qv_AddTail, self->List);
    Qv_DoMethod(self->Menu, Qv_SetPopUpChildMode, 0);
  }
  return self->Menu;
}

bool MediaPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_MediaPluginObject *self = PanelOf(obj);
  const IPTR panel = obj->Handle;
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!content || !MakeMenu(self)) return false;
  Qv_DoMethod(content, Qv_AddTail, self->Menu);
  Qv_DoMethod(content, Qv_AddTail, Qv_CreateObject("Space", Qv_SetObjectWidth, 2, Qv_SetObjectHeight, 2));
  // This slider works in the medium's own pressure units, so values pass both ways unconverted.
  self->Pressure = Labelled(content, kTextPressure,
                            Qv_CreateObject("NumericEdit", Qv_SetSliderMin, 1, Qv_SetSliderMax, 255,
                                            Qv_SetSliderValue, 10, Qv_SetSliderFormat, "%ld"));
  // The maximum of 300 holds until a layer notice lets ShowLayer set one that suits the image.
  self->Size = Labelled(content, kTextSize,
                        Qv_CreateObject("NumericEdit", Qv_SetSliderMin, 1, Qv_SetSliderMax, 300, Qv_SetSliderValue,
                                        170, Qv_SetSliderFormat, "%ld", Qv_SetContinuousNotify, 0));
  self->Transparency = Labelled(content, kTextTransparency, Qv__MakePercentSlider(0, 0));
  if (!self->Pressure || !self->Size || !self->Transparency) return false;
  Qv_DoMethod(self->Transparency, Qv_SetSliderFormat, "%ld%%");
  // The controls tell the panel by their own method ids.
  Qv_AddNotify(self->Pressure, Qv_SetSliderValue, Qv_EveryValue, panel, 2, Qv_SetMediaPressure, Qv_TriggerValue);
  // The notifications are added after the sliders have their initial values, so building the panel
  // sends nothing. A size of 40 arrives as method Qv_SetMediaSize with 40 in args[0].
  Qv_AddNotify(self->Size, Qv_SetSliderValue, Qv_EveryValue, panel, 2, Qv_SetMediaSize, Qv_TriggerValue);
  Qv_AddNotify(self->Transparency, Qv_SetSliderValue, Qv_EveryValue, panel, 2, Qv_SetLayerTransparency,
               Qv_TriggerValue);
  Qv_AddCallBackNotify(self->Menu, Qv_ClosePopUp, Qv_EveryValue, Qv__MediaCallBack, panel);
  if (const ULONG root = Qv_RootImageHandle())
    for (size_t i = 0; i < kRootEvents.size(); ++i)
      self->Notify[i] = Qv_AddCallBackNotify(root, kRootEvents[i], Qv_EveryValue, Qv__MediaCallBack, panel);
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

// The root notifications sit on the root image, not on a control of this panel, and carry the
// panel's handle. They are removed here so that the root does not call back for a panel that is
// gone.
void MediaPlugin_Release(Qv_Object *obj) {
  Qv_MediaPluginObject *self = PanelOf(obj);
  Qv_RemoveRootNotifies(self->Notify.data(), self->Notify.size());
}

// The sliders show the global medium; the guard keeps them from sending.
void ShowMedium(Qv_MediaPluginObject *self) {
  const ULONG media = Qv_GetGlobalMedia(Qv_ImageBase);
  if (!media) return;
  // Each set below can trigger the slider's notification, which calls the panel's own method. The
  // guard has to span both sets, or the displayed values would be sent to the active image as
  // edits.
  ++self->EchoGuard;
  Qv_DoMethod(self->Pressure, Qv_SetSliderValue, Qv_DoMethod(media, Qv_GetMediaPressure));
  Qv_DoMethod(self->Size, Qv_SetSliderValue, Qv_DoMethod(media, Qv_GetMediaSize));
  --self->EchoGuard;
}

// Looks up the default medium's name in the list and shares that entry's picture with the button
// face. Without a list, a matching entry or a suitable picture the face keeps its old look, but
// the sliders are still refreshed.
void ShowPreset(Qv_MediaPluginObject *self) {
  if (self->List && Qv_ImageBase) {
    char name[sizeof(Qv_ImageBaseData::DefaultMediaName)];
    Qv_CopyDefaultMediaName(Qv_ImageBase, name, sizeof name);
    const ULONG entry = ULONG(Qv_DoMethod(self->List, Qv_FindObjectByName, name));
    const ULONG picture = entry ? ULONG(Qv_DoMethod(entry, Qv_GetFirstItem)) : 0;
    // An entry's first item may be of another class; only one of the face's own class can share
    // its bitmap.
    if (picture && Qv_GetObjectClassID(picture) == Qv_GetObjectClassID(self->Face)) {
      Qv_DoMethod(self->Face, Qv_ShareBitMap, picture);
      Qv_DoMethod(self->Face, Qv_DrawObject);
    }
  }
  ShowMedium(self);
}

void ShowLayer(Qv_MediaPluginObject *self, const Qv_Image *noticed) {
  Qv__ShowNoticedLayer(noticed, [self](const Qv_Image &image, const Qv_Image *layer) {
    ++self->EchoGuard;
    // The layer can be null, in which case the transparency slider keeps its value while the size
    // maximum is still updated.
    if (layer)
      Qv_DoMethod(self->Transparency, Qv_SetSliderValue, Qv__TransparencyPercent(layer->opacity[QvOpacity_Overall]));
    const LONG size = LONG(Qv_DoMethod(self->Size, Qv_GetSliderValue));
    Qv_DoMethod(self->Size, Qv_SetSliderMax, Qv__BrushSizeMaximum(image.width, image.height, size));
    --self->EchoGuard;
  });
}

// The preset is taken before the choice returns, not queued to the image's
// thread: a press in a view waits for the menu's input to be handled, so a
// stroke begun right after the choice paints with the preset from its
// first dab, even while the image's thread is busy.
void ChoosePreset(ULONG entry) {
  const char *name = entry ? Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetObjectName)) : nullptr;
  if (!name || !name[0] || !Qv_ImageBase) return;
  Qv_ImageRef image = Qv_PinActiveImage();
  // With no active image the preset goes to the root image, so a medium can be chosen before any
  // image is open. The pin in image lasts until the call has returned.
  Qv_Image *target = image ? image.get() : Qv_ImageBase->RootImage;
  Qv_DoImageMethod(target, Qv_SetGlobalImageMediaName, name);
}

// Unlike a preset choice, a slider value is dropped when no image is active.
void SendAttribute(Qv_MediaPluginObject *self, ULONG attribute, IPTR value) {
  if (self->EchoGuard) return;
  if (Qv_ImageRef image = Qv_PinActiveImage()) Qv_DoImageMethod(image.get(), Qv_SetImageMediaAttribute, attribute, value);
}

ULONG ControlOf(Qv_MediaPluginObject *self, ULONG userData) {
  switch (userData) {
    case Qv_MediaMenu: return self->Menu;
    case Qv_MediaSizeSlider: return self->Size;
    case Qv_MediaPressureSlider: return self->Pressure;
    case Qv_MediaTransparency: return self->Transparency;
    default: return 0;
  }
}

}  // namespace

ULONG Qv_GetMediaControl(ULONG panel, ULONG userData) {
  return Qv__ReadPanel<Qv_MediaPluginObject>(panel, Qv_MediaPluginClassID, ULONG(0),
                                             [userData](Qv_MediaPluginObject *self) { return ControlOf(self, userData); });
}

// Also registered by the media editor panel for its root events, so both classes must handle
// Qv_MediaRootNotice. Only the attribute and its first value are forwarded. A closing menu is
// handled at once, on the calling thread, and does not use the panel handle.
void Qv__MediaCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  if (!values) return;
  if (attribute == Qv_ClosePopUp) {
    ChoosePreset(ULONG(values[0]));
    return;
  }
  Qv_CallOnPanelThread(ULONG(panel), Qv_MediaRootNotice, attribute, values[0]);
}

static IPTR Qv_DoMediaPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_MediaPluginObject *self = PanelOf(obj);
  switch (id) {
    case Qv_SetMediaPressure:
    case Qv_SetMediaSize: SendAttribute(self, id, args[0]); return 0;
    case Qv_SetLayerTransparency:
      // Transparency belongs to the layer, not the medium, so it bypasses SendAttribute and has to
      // test the guard itself.
      if (!self->EchoGuard) Qv__PostToActiveLayer(id, args[0]);
      return 0;
    case Qv_MediaRootNotice:
      // args[0] is the attribute that changed and args[1] its value. Only the layer case uses the
      // value; after a size notice of 40, ShowMedium reads the size from the global medium again.
      switch (ULONG(args[0])) {
        case Qv_SetCurrentLayer: ShowLayer(self, Qv_WordToPtr<const Qv_Image>(args[1])); break;
        case Qv_SetGlobalImageMediaName: ShowPreset(self); break;
        default: ShowMedium(self); break;
      }
      return 0;
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

// MakeSuper supplies the RootPlugin part with title and tab picture; Setup then adds the content
// to it through SuperHandle.
constexpr qv::ClassInfo kMediaPluginInfo{.Name = "MediaPlugin",
                                         .Super = "RootPlugin",
                                         .ClassID = Qv_MediaPluginClassID,
                                         .InstanceSize = sizeof(Qv_MediaPluginObject),
                                         .Do = Qv_DoMediaPluginClassMethod,
                                         .Setup = MediaPlugin_Setup,
                                         .Release = MediaPlugin_Release,
                                         .MakeSuper = MakeSuper};
using MediaPluginClass = qv::ClassOf<kMediaPluginInfo>;

}  // namespace

ULONG Qv_InitMediaPluginClass(Qv_GlobalData *gd) { return MediaPluginClass::Init(gd); }
void Qv_CleanupMediaPluginClass() { MediaPluginClass::Cleanup(); }
