// The transparency panel (see TransparencyPlugin.h).
#include "Vls/PlugIns/TransparencyPlugin.h"

#include <array>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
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

constexpr char kTabPicture[] = "Data/Images/Tabs/Transparency";

// One row ties a layer setter to the opacity slot that shows its result, so moving a slider and
// showing a layer use the same table.
struct SliderRow {
  ULONG id;        // the layer setter
  ULONG slot;      // the opacity it shows
  Qv_CatalogText label;
  ULONG colour;    // 0: the default
};
// A row's position is also its index in Controls and its place on the panel from top to bottom.
constexpr std::array<SliderRow, 7> kRows{{
    {Qv_SetLayerTransparency, QvOpacity_Overall, kTextOverall, 0},
    {Qv_SetLayerRedTransparency, QvOpacity_Red, kTextRed, 0x3200F0},
    {Qv_SetLayerGreenTransparency, QvOpacity_Green, kTextGreen, 0x14FF46},
    {Qv_SetLayerBlueTransparency, QvOpacity_Blue, kTextBlue, 0xF0823C},
    {Qv_SetLayerShadowTransparency, QvOpacity_Shadow, kTextShadows, 0},
    {Qv_SetLayerMidtoneTransparency, QvOpacity_Midtone, kTextMidtones, 0},
    {Qv_SetLayerHighlightTransparency, QvOpacity_Highlight, kTextHighlights, 0},
}};

// Header must stay the first member, since PanelOf turns the object pointer into this type by a
// plain cast.
struct Qv_TransparencyPluginObject {
  Qv_Object Header;
  std::array<ULONG, kRows.size()> Controls;  // the sliders, by row
  ULONG ResetButton;
  // Setup keeps the root image's notification here so that Release can take it back.
  IPTR Notify;
  ULONG EchoGuard;  // set while the sliders show the layer's values
};

Qv_TransparencyPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_TransparencyPluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextTransparency),
                         Qv_SetPluginTabLabel, "Trans", Qv_SetPluginTabImage, kTabPicture);
}

// A linear search that answers -1 for an id no slider sends; Qv_SetLayerBlueTransparency, for
// instance, gives 3. The shared layer panel helpers are handed this function to map ids to
// Controls.
int RowOf(ULONG id) {
  for (size_t i = 0; i < kRows.size(); ++i)
    if (kRows[i].id == id) return int(i);
  return -1;
}

// Builds the whole content group first and hands it to the superclass object last. Each row is a
// group of its own with the label above its slider.
bool TransparencyPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_TransparencyPluginObject *self = PanelOf(obj);
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  if (!content) return false;
  for (size_t i = 0; i < kRows.size(); ++i) {
    const ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
    self->Controls[i] = Qv__MakePercentSlider(obj->Handle, kRows[i].id);
    if (!group || !self->Controls[i]) return false;
    // A colour of 0 sends nothing, so the overall and the three tone sliders keep their default
    // look.
    if (kRows[i].colour) Qv_DoMethod(self->Controls[i], Qv_SetObjectColour, kRows[i].colour);
    Qv_DoMethod(group, Qv_AddTail,
                Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(kRows[i].label)));
    Qv_DoMethod(group, Qv_AddTail, self->Controls[i]);
    Qv_DoMethod(content, Qv_AddTail, group);
  }
  Qv_DoMethod(content, Qv_AddTail, Qv_CreateObject("Space", Qv_SetSpaceMinWidth, 4, Qv_SetSpaceMinHeight, 4));
  self->ResetButton = Qv_CreateObject("Button", Qv_SetLabel, Qv_GetCatalogString(kTextReset));
  if (!self->ResetButton) return false;
  Qv_DoMethod(content, Qv_AddTail, self->ResetButton);
  // The callback is given the panel's handle, not its pointer, and has to lock it before touching
  // the instance.
  Qv_AddCallBackNotify(self->ResetButton, Qv_ButtonPressed, Qv_EveryValue, Qv__TransparencyCallBack, obj->Handle);
  // Without a root image there is nothing to watch, and the panel is still built, only without
  // this notification.
  if (const ULONG root = Qv_RootImageHandle())
    self->Notify = Qv_AddCallBackNotify(root, Qv_SetCurrentLayer, Qv_EveryValue, Qv__TransparencyCallBack, obj->Handle);
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

// The layer notification hangs on the root image and not on a child of the panel, so it has to be
// removed here, or the root would keep calling back for a panel that is gone.
void TransparencyPlugin_Release(Qv_Object *obj) {
  Qv_TransparencyPluginObject *self = PanelOf(obj);
  Qv_RemoveRootNotifies(&self->Notify, 1);
}

// The sliders show the layer's opacities; the guard keeps them from going
// back to the layer.
void ShowLayer(Qv_TransparencyPluginObject *self, const Qv_Image *noticed) {
  Qv__ShowNoticedLayer(noticed, [self](const Qv_Image &, const Qv_Image *layer) {
    // With no layer the sliders keep the values they last showed.
    if (!layer) return;
    // The guard is a count, raised before the first slider is set and lowered after the last, so
    // all seven updates fall inside it.
    ++self->EchoGuard;
    for (size_t i = 0; i < kRows.size(); ++i)
      Qv_DoMethod(self->Controls[i], Qv_SetSliderValue, Qv__TransparencyPercent(layer->opacity[kRows[i].slot]));
    --self->EchoGuard;
  });
}

}  // namespace

void Qv__TransparencyCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  // A layer change is only passed on to the panel's thread, with the first value word or 0, and
  // this branch returns before the panel is locked.
  if (attribute == Qv_SetCurrentLayer) {
    Qv_CallOnPanelThread(ULONG(panel), Qv_SetCurrentLayer, values ? values[0] : 0, 0);
    return;
  }
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  // The class id is checked before the cast in PanelOf. EchoGuard is left alone here, unlike in
  // ShowLayer, because a reset is meant to reach the layer.
  if (obj->Class && obj->Class->ClassID == Qv_TransparencyPluginClassID && attribute == Qv_ButtonPressed)
    for (ULONG slider : PanelOf(obj)->Controls) Qv_DoMethod(slider, Qv_SetSliderValue, 0);
  Qv_UnlockObjectInstance(obj);
}

ULONG Qv_GetTransparencySlider(ULONG panel, ULONG id) {
  return Qv__LayerPanelControl<Qv_TransparencyPluginObject>(panel, Qv_TransparencyPluginClassID, id, RowOf);
}

// The shared layer panel code does the dispatching; RowOf tells it which ids have a slider and
// ShowLayer how to refresh them.
static IPTR Qv_DoTransparencyPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  return Qv__DoLayerPanel(obj, id, args, RowOf, ShowLayer);
}

namespace {

constexpr qv::ClassInfo kTransparencyPluginInfo{.Name = "TransparencyPlugin",
                                                .Super = "RootPlugin",
                                                .ClassID = Qv_TransparencyPluginClassID,
                                                .InstanceSize = sizeof(Qv_TransparencyPluginObject),
                                                .Do = Qv_DoTransparencyPluginClassMethod,
                                                .Setup = TransparencyPlugin_Setup,
                                                .Release = TransparencyPlugin_Release,
                                                .MakeSuper = MakeSuper};
using TransparencyPluginClass = qv::ClassOf<kTransparencyPluginInfo>;

}  // namespace

ULONG Qv_InitTransparencyPluginClass(Qv_GlobalData *gd) { return TransparencyPluginClass::Init(gd); }
void Qv_CleanupTransparencyPluginClass() { TransparencyPluginClass::Cleanup(); }
