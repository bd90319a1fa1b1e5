// The channels panel (see ChannelsPlugin.h).
#include "Vls/PlugIns/ChannelsPlugin.h"

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/NumericEdit.h"
#include "Qv/Root.h"
#include "Qv/Space.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/PlugIns/layerpanel.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/PlugIns/PanelThread.h"

namespace {

// Shows six transparency sliders and ties them to the current layer in both directions. The table
// of rows drives it all: a row's index is also its slot in Controls, its method is what a moved
// slider calls on the panel, and its opacity slot is what the slider shows. Calls on the panel go
// to Qv__DoLayerPanel, which gets RowOf and ShowLayer as this panel's own parts. In the other
// direction the root image's notice is posted to the panel's thread, and ShowLayer sets the
// sliders with EchoGuard raised.
struct SliderRow {
  Qv_CatalogText text;
  ULONG colour;  // 0: the default
  ULONG method;
  ULONG opacity;  // slot of Qv_Image::opacity
};
// The order must match Qv_ChannelsPluginParts, whose sliders are copied by index. A further row
// also means changing the size 6 wherever the rows are walked or stored.
const SliderRow kRows[6] = {
    {kTextRed, 0x3200f0, Qv_SetLayerRedTransparency, QvOpacity_Red},
    {kTextGreen, 0x14ff46, Qv_SetLayerGreenTransparency, QvOpacity_Green},
    {kTextBlue, 0xf0823c, Qv_SetLayerBlueTransparency, QvOpacity_Blue},
    {kTextShadows, 0, Qv_SetLayerShadowTransparency, QvOpacity_Shadow},
    {kTextMidtones, 0, Qv_SetLayerMidtoneTransparency, QvOpacity_Midtone},
    {kTextHighlights, 0, Qv_SetLayerHighlightTransparency, QvOpacity_Highlight},
};

// Header has to stay the first member, because PanelOf casts the object's pointer straight to this
// type.
struct Qv_ChannelsPluginObject {
  Qv_Object Header;
  ULONG Controls[6];  // the sliders, by row
  ULONG Reset;
  IPTR LayerNotify;
  ULONG EchoGuard;  // set while the sliders show the layer's values
};

Qv_ChannelsPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_ChannelsPluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) { return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, "Channels"); }

// Gives -1 for a method that belongs to no slider, so a caller must test the result before using
// it as an index.
int RowOf(ULONG method) {
  for (int i = 0; i < 6; ++i)
    if (kRows[i].method == method) return i;
  return -1;
}

// A slider's changes call its row's setter on the panel, which sends them
// to the current layer.
ULONG MakeSlider(ULONG panel, const SliderRow &row, ULONG *handle) {
  const ULONG group = Qv_CreateObjects(0,
      Qv_TokenVGroup,
        Qv_TokenLabel, Qv_GetCatalogString(row.text),
        Qv_TokenChild, "CompactSlider", Qv_SetSliderMin, 0, Qv_SetSliderMax, 100, Qv_SetSliderValue, 0,
            Qv_SetSliderFormat, "%ld%%", Qv_SetContinuousNotify, 1, Qv_TokenStoreHandle, handle,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  // The group is returned even when the slider inside it is missing. The caller tests both and
  // disposes of the group.
  if (!group || !*handle) return group;
  if (row.colour) Qv_DoMethod(*handle, Qv_SetObjectColour, row.colour);
  // The 2 counts the words that follow, the method and its value. Moving the red slider to 40
  // calls Qv_SetLayerRedTransparency with 40 on the panel.
  Qv_AddNotify(*handle, Qv_SetSliderValue, Qv_EveryValue, panel, 2, row.method, Qv_TriggerValue);
  return group;
}

// The handles are copied under the lock and the sliders set after it is released, because each
// change calls back into the panel. EchoGuard stays down here: the zeros are meant to reach the
// layer as if the user had moved the sliders.
void ResetPressed(IPTR panel, ULONG, ULONG, IPTR *) {
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  ULONG sliders[6];
  for (int i = 0; i < 6; ++i) sliders[i] = PanelOf(obj)->Controls[i];
  Qv_UnlockObjectInstance(obj);
  for (ULONG slider : sliders) Qv_DoMethod(slider, Qv_SetSliderValue, 0);
}

bool ChannelsPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_ChannelsPluginObject *self = PanelOf(obj);
  const ULONG column = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  // Until Qv_AddTail succeeds the column has no parent, so it is disposed of here. Later failures
  // leave it to the superclass object that holds it.
  if (!column || !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, column)) {
    Qv_DisposeObject(column);
    return false;
  }
  for (int i = 0; i < 6; ++i) {
    const ULONG group = MakeSlider(obj->Handle, kRows[i], &self->Controls[i]);
    // The same rule for each row: a group that did not get into the column is still ours to
    // dispose of.
    if (!group || !self->Controls[i] || !Qv_DoMethod(column, Qv_AddTail, group)) {
      Qv_DisposeObject(group);
      return false;
    }
  }
  Qv_AddObject(column, "Space", Qv_SetObjectWidth, 4, Qv_SetObjectHeight, 4);
  self->Reset = Qv_CreateObjects(0,
      Qv_TokenChild, "Button", Qv_TokenLabel, Qv_GetCatalogString(kTextReset), Qv_TokenEnd, 0);
  if (!self->Reset || !Qv_DoMethod(column, Qv_AddTail, self->Reset)) return false;
  Qv_AddCallBackNotify(self->Reset, Qv_ButtonPressed, Qv_EveryValue, ResetPressed, obj->Handle);
  // Without a root image LayerNotify is not set, and the panel gets no news of layer changes.
  if (const ULONG root = Qv_RootImageHandle())
    self->LayerNotify = Qv_AddCallBackNotify(root, Qv_SetCurrentLayer, Qv_EveryValue, Qv__ChannelsCallBack, obj->Handle);
  return true;
}

void ChannelsPlugin_Release(Qv_Object *obj) {
  Qv_ChannelsPluginObject *self = PanelOf(obj);
  // Keeps the root image from calling back with the handle of a panel that is gone. The root is
  // asked for again, as it may have gone before the panel.
  if (self->LayerNotify && Qv_RootImageHandle()) Qv_RemoveNotify(Qv_RootImageHandle(), self->LayerNotify);
  self->LayerNotify = 0;
}

// The sliders show the layer's opacities; the guard keeps them from going
// back to the layer.
void ShowLayer(Qv_ChannelsPluginObject *self, const Qv_Image *noticed) {
  Qv__ShowNoticedLayer(noticed, [self](const Qv_Image &, const Qv_Image *layer) {
    // With no current layer the sliders keep what they last showed.
    if (!layer) return;
    ++self->EchoGuard;
    // An opacity of 128 shows as 50, since 128 * 100 / 255 is 50 in whole numbers. An opacity of
    // 256 gives 100 there, and the slider shows 0.
    for (int i = 0; i < 6; ++i)
      Qv_DoMethod(self->Controls[i], Qv_SetSliderValue, Qv__TransparencyOfOpacity(layer->opacity[kRows[i].opacity]));
    --self->EchoGuard;
  });
}

IPTR Qv_DoChannelsPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  return Qv__DoLayerPanel(obj, id, args, RowOf, ShowLayer);
}

constexpr qv::ClassInfo kChannelsPluginInfo{.Name = "ChannelsPlugin",
                                            .Super = "RootPlugin",
                                            .ClassID = Qv_ChannelsPluginClassID,
                                            .InstanceSize = sizeof(Qv_ChannelsPluginObject),
                                            .Do = Qv_DoChannelsPluginClassMethod,
                                            .Setup = ChannelsPlugin_Setup,
                                            .Release = ChannelsPlugin_Release,
                                            .MakeSuper = MakeSuper};
using ChannelsPluginClass = qv::ClassOf<kChannelsPluginInfo>;

}  // namespace

// On false, parts is left untouched. The unlock depends on obj and not on ok, so that an object of
// another class is released too.
bool Qv__ChannelsPluginParts(ULONG panel, Qv_ChannelsPluginParts *parts) {
  Qv_Object *obj = Qv_LockObjectInstance(panel);
  const bool ok = obj && ChannelsPluginClass::IsInstance(obj);
  if (ok) {
    for (int i = 0; i < 6; ++i) parts->sliders[i] = PanelOf(obj)->Controls[i];
    parts->reset = PanelOf(obj)->Reset;
  }
  if (obj) Qv_UnlockObjectInstance(obj);
  return ok;
}

// The root image tells on its own thread: the sliders are set on the
// panel's.
void Qv__ChannelsCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  if (attribute == Qv_SetCurrentLayer) Qv_CallOnPanelThread(ULONG(panel), Qv_SetCurrentLayer, values ? values[0] : 0, 0);
}

ULONG Qv_InitChannelsPluginClass(Qv_GlobalData *gd) { return ChannelsPluginClass::Init(gd); }
void Qv_CleanupChannelsPluginClass() { ChannelsPluginClass::Cleanup(); }
