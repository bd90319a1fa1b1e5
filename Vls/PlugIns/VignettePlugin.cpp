// The vignette panel (see VignettePlugin.h).
#include "Vls/PlugIns/VignettePlugin.h"

#include <array>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/Space.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/PlugIns/layerpanel.h"
#include "Vls/PlugIns/panelvalues.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"

namespace {

// Builds a panel of four controls and ties them both ways to the vignette of the active image's
// current layer. A changed control sends its setter id to the panel object, and the shared
// dispatcher posts that id to the layer. In the other direction, a current-layer notice from the
// root image crosses to the panel's thread, where the layer's values are written into the controls
// while EchoGuard holds the resulting setters back. The setter table, the event table and the
// control array share one index, so they must stay in the same order.
constexpr char kTabPicture[] = "Data/Images/Tabs/Vignette";

// The controls by the setter they drive.
enum { kMode, kSize, kSoftness, kInvert, kControls };
constexpr std::array<ULONG, kControls> kSetters{Qv_SetLayerVignetteMode, Qv_SetLayerVignetteSize,
                                                 Qv_SetLayerVignetteSoftness, Qv_SetLayerVignetteInvert};
// The attribute watched on each control, paired by index with kSetters: at index 2 a
// Qv_SetSliderValue on the softness slider becomes Qv_SetLayerVignetteSoftness.
constexpr std::array<ULONG, kControls> kEvents{Qv_SetMutualExcludeActive, Qv_SetSliderValue, Qv_SetSliderValue,
                                                Qv_SetCheckBoxState};

struct Qv_VignettePluginObject {
  // Must stay first, because PanelOf casts the object pointer straight to this struct.
  Qv_Object Header;
  std::array<ULONG, kControls> Controls;
  IPTR Notify;
  // Non-zero while ShowLayer fills the controls; Qv__DoLayerPanel then drops the setters they
  // send.
  ULONG EchoGuard;
};

Qv_VignettePluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_VignettePluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextVignette), Qv_SetPluginTabLabel,
                         Qv_GetCatalogString(kTextVignette), Qv_SetPluginTabImage, kTabPicture);
}

// The -1 is what lets the dispatcher tell its own setters from ids meant for other handling;
// Qv_SetLayerVignetteInvert gives 3.
int ControlOf(ULONG id) {
  for (int i = 0; i < kControls; ++i)
    if (kSetters[size_t(i)] == id) return i;
  return -1;
}

// ShowLayer hands vignette_mode to this selector unmapped, so the order of the rows has to agree
// with the layer's mode numbers.
ULONG MakeShapeSelector() {
  const ULONG selector = Qv_CreateObject("MutualExclude");
  if (!selector) return 0;
  for (const Qv_CatalogText &row : {kTextNone, kTextRectangle, kTextEllipseShape, kTextRoundedRectangle})
    Qv_DoMethod(selector, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(row)));
  Qv_DoMethod(selector, Qv_SetMutualExcludeActive, 0);
  return selector;
}

bool VignettePlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_VignettePluginObject *self = PanelOf(obj);
  self->Controls[kMode] = MakeShapeSelector();
  // With panel 0 the slider gets no notification of its own; the loop further down wires all four
  // controls alike.
  self->Controls[kSize] = Qv__MakePercentSlider(0, 0);
  self->Controls[kSoftness] = Qv__MakePercentSlider(0, 0);
  self->Controls[kInvert] = Qv_CreateObject("CheckBox", Qv_SetLabel, Qv_GetCatalogString(kTextInvert));
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  const ULONG shape =
      Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetLabel, Qv_GetCatalogString(kTextShape),
                      Qv_SetGroupFrame, 3);
  for (ULONG control : self->Controls)
    if (!control) return false;
  if (!content || !shape) return false;
  Qv_DoMethod(shape, Qv_AddTail, self->Controls[kMode]);
  Qv_DoMethod(content, Qv_AddTail, shape);
  Qv_DoMethod(content, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(kTextAmount)));
  Qv_DoMethod(content, Qv_AddTail, self->Controls[kSize]);
  Qv_DoMethod(content, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(kTextVignetteSoftness)));
  Qv_DoMethod(content, Qv_AddTail, self->Controls[kSoftness]);
  Qv_DoMethod(content, Qv_AddTail, Qv_CreateObject("Space", Qv_SetSpaceMinWidth, 3, Qv_SetSpaceMinHeight, 3));
  Qv_DoMethod(content, Qv_AddTail, self->Controls[kInvert]);
  // Wired last, so the selector's starting choice above is not sent to a layer as a change.
  for (int i = 0; i < kControls; ++i)
    Qv_AddNotify(self->Controls[size_t(i)], kEvents[size_t(i)], Qv_EveryValue, obj->Handle, 2, kSetters[size_t(i)],
                 Qv_TriggerValue);
  // Without a root image the panel is still made, but it does not follow layer changes.
  if (const ULONG root = Qv_RootImageHandle())
    self->Notify = Qv_AddCallBackNotify(root, Qv_SetCurrentLayer, Qv_EveryValue, Qv__VignetteCallBack, obj->Handle);
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

// The notification sits on the root image, not on a part of the panel, and carries the panel's
// handle, so it has to be taken out here.
void VignettePlugin_Release(Qv_Object *obj) {
  Qv_VignettePluginObject *self = PanelOf(obj);
  Qv_RemoveRootNotifies(&self->Notify, 1);
}

void ShowLayer(Qv_VignettePluginObject *self, const Qv_Image *noticed) {
  Qv__ShowNoticedLayer(noticed, [self](const Qv_Image &, const Qv_Image *layer) {
    // A notice that is out of date leaves the controls as they are.
    if (!layer) return;
    // Without the guard, showing a layer would queue its own values back to it.
    ++self->EchoGuard;
    Qv_DoMethod(self->Controls[kMode], Qv_SetMutualExcludeActive, layer->vignette_mode);
    Qv_DoMethod(self->Controls[kSoftness], Qv_SetSliderValue, layer->vignette_softness);
    Qv_DoMethod(self->Controls[kSize], Qv_SetSliderValue, layer->vignette_size);
    Qv_DoMethod(self->Controls[kInvert], Qv_SetCheckBoxState, layer->vignette_invert ? 1 : 0);
    --self->EchoGuard;
  });
}

}  // namespace

// A null value list is passed on as 0, which matches no layer, so the controls stay unchanged.
void Qv__VignetteCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  if (attribute == Qv_SetCurrentLayer) Qv_CallOnPanelThread(ULONG(panel), Qv_SetCurrentLayer, values ? values[0] : 0, 0);
}

ULONG Qv_GetVignetteControl(ULONG panel, ULONG id) {
  return Qv__LayerPanelControl<Qv_VignettePluginObject>(panel, Qv_VignettePluginClassID, id, ControlOf);
}

static IPTR Qv_DoVignettePluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  // The panel type is deduced from ShowLayer's first parameter, which fixes what the dispatcher
  // casts obj to.
  return Qv__DoLayerPanel(obj, id, args, ControlOf, ShowLayer);
}

namespace {

constexpr qv::ClassInfo kVignettePluginInfo{.Name = "VignettePlugin",
                                            .Super = "RootPlugin",
                                            .ClassID = Qv_VignettePluginClassID,
                                            .InstanceSize = sizeof(Qv_VignettePluginObject),
                                            .Do = Qv_DoVignettePluginClassMethod,
                                            .Setup = VignettePlugin_Setup,
                                            .Release = VignettePlugin_Release,
                                            .MakeSuper = MakeSuper};
using VignettePluginClass = qv::ClassOf<kVignettePluginInfo>;

}  // namespace

ULONG Qv_InitVignettePluginClass(Qv_GlobalData *gd) { return VignettePluginClass::Init(gd); }
void Qv_CleanupVignettePluginClass() { VignettePluginClass::Cleanup(); }
