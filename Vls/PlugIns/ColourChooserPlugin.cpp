// The colour chooser panel (see ColourChooserPlugin.h).
#include "Vls/PlugIns/ColourChooserPlugin.h"

#include <array>
#include <cstring>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/ColourEdit.h"
#include "Qv/FloatColour.h"
#include "Qv/Group.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelThread.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/exec/exec.h"

namespace {

// Keeps a colour editor and the global paint colour in step. The editor's changes reach
// Qv__ColourChooserCallBack and go on at once through EditorChanged to the root image. The root
// image's notices take the other path: they are posted to the panel's thread and arrive in the
// class method, which shows the global colour or the paint layer's. Both show functions raise
// EchoGuard, and EditorChanged does nothing while it is up, which stops a shown colour from being
// sent back. This relies on the editor notifying within the call that sets it.
constexpr char kTabPicture[] = "Data/Images/Tabs/Colour";

// The root image's notices the panel keeps.
constexpr std::array<ULONG, 5> kRootNotices = {Qv_SetGlobalColourRGB, Qv_SetGlobalColourFloat, Qv_CurrentPaintLayer,
                                               Qv_SetImageGamma, Qv_SetImageExposure};

// Header must stay first for the cast in PanelOf. Notify[i] belongs to kRootNotices[i]. EchoGuard
// is a plain counter without a lock, so the editor must be set and heard on one thread.
struct Qv_ColourChooserPluginObject {
  Qv_Object Header;
  ULONG Editor;
  ULONG EchoGuard;  // while the editor shows a colour it was told
  std::array<IPTR, kRootNotices.size()> Notify;
};

Qv_ColourChooserPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_ColourChooserPluginObject *>(obj); }

void ShowPaintLayer(Qv_ColourChooserPluginObject *self);

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextColour),
                         Qv_SetPluginTabImage, kTabPicture);
}

bool ColourChooserPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_ColourChooserPluginObject *self = PanelOf(obj);
  const ULONG column = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  // A column that was not added has no parent to dispose of it. Once it is in, a later failure
  // leaves it where it is.
  if (!column || !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, column)) {
    Qv_DisposeObject(column);
    return false;
  }
  self->Editor = Qv_AddObject(column, "ColourEdit");
  if (!self->Editor) return false;
  const IPTR panel = obj->Handle;
  for (ULONG told : {Qv_SetColourEditRGB, Qv_SetColourEditFloat})
    Qv_AddCallBackNotify(self->Editor, told, Qv_EveryValue, Qv__ColourChooserCallBack, panel);
  if (const ULONG root = Qv_RootImageHandle()) {
    // A notice added to kRootNotices is registered and removed without further change, but it
    // needs its own case in the class method, or it goes to the superclass.
    for (size_t i = 0; i < kRootNotices.size(); ++i)
      self->Notify[i] = Qv_AddCallBackNotify(root, kRootNotices[i], Qv_EveryValue, Qv__ColourChooserCallBack, panel);
  }
  // The notices tell only of later changes, so the present paint layer is fetched once here. It
  // needs the editor to exist already.
  ShowPaintLayer(self);
  return true;
}

void ColourChooserPlugin_Release(Qv_Object *obj) {
  Qv_ColourChooserPluginObject *self = PanelOf(obj);
  Qv_RemoveRootNotifies(self->Notify.data(), self->Notify.size());
}

// The page is asked of the editor each time and not remembered, so it cannot differ from what the
// editor really shows.
bool FloatPage(Qv_ColourChooserPluginObject *self) {
  return (Qv_DoMethod(self->Editor, Qv_GetColourEditFlags) & Qv_ColourEditFloat) != 0;
}

// ---- the editor tells the global colour ---------------------------------------

void EditorChanged(Qv_ColourChooserPluginObject *self, ULONG attribute, IPTR *values) {
  Qv_Image *root = Qv_ImageBase ? Qv_ImageBase->RootImage : nullptr;
  // A float colour is passed on as five words, the form that Qv_PackFloatColour makes of three
  // floats; an 8-bit colour is a single word.
  if (self->EchoGuard || !root) return;
  if (attribute == Qv_SetColourEditRGB) Qv_DoImageMethod(root, Qv_SetGlobalColourRGB, values[0]);
  else Qv_DoImageMethod(root, Qv_SetGlobalColourFloat, values[0], values[1], values[2], values[3], values[4]);
}

// ---- the editor shows what it is told -------------------------------------------

// The global colour in the form of the editor's page; nothing when the
// editor shows it already (so that a field being typed in keeps its text).
void ShowGlobalColour(Qv_ColourChooserPluginObject *self) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return;
  // Both forms of the colour are copied under one hold of the lock, so they belong to the same
  // moment. It is released before the editor is called, so no editor code runs with the list
  // locked.
  ObtainSemaphore(&base->ListLock);
  const ULONG rgb = Qv_GlobalColourWord(base);
  float f[3];
  std::memcpy(f, base->GlobalFColour, sizeof f);
  ReleaseSemaphore(&base->ListLock);
  const ULONG editor = self->Editor;
  ++self->EchoGuard;
  if (!FloatPage(self)) {
    if (ULONG(Qv_DoMethod(editor, Qv_GetColourEditRGB)) != rgb) Qv_DoMethod(editor, Qv_SetColourEditRGB, rgb);
  } else {
    bool same = true;
    // The comparison is exact, without tolerance: one differing component is enough to set all
    // three again.
    for (IPTR i = 0; i < 3; ++i) same = same && ULONG(Qv_DoMethod(editor, Qv_GetColourEditFloat, i)) == Qv_FloatToULONG(f[i]);
    if (!same) {
      const Qv_FloatColourWords w = Qv_PackFloatColour(f[0], f[1], f[2]);
      Qv_DoMethod(editor, Qv_SetColourEditFloat, w.word[0], w.word[1], w.word[2], w.word[3], w.word[4]);
    }
  }
  --self->EchoGuard;
}

// What the active image's paint layer paints with, and how its image shows.
struct LayerColour {
  // found stays false when there is no active image, its lock fails or it has no paint layer.
  // isFloat is then false as well, which puts the editor on the 8-bit page.
  bool found = false, isFloat = false;
  ULONG rgb = 0;
  float f[3] = {};
  float gamma = 1.0f, scale = 1.0f;
};

LayerColour PaintLayerColour() {
  LayerColour c;
  // The pin holds the image while it is read. It is declared before the lock guard, so on return
  // the lock goes first and the pin after it. The result is a plain copy that needs neither.
  Qv_ImageRef image = Qv_PinActiveImage();
  if (!image) return c;
  Qv_ImageLockGuard locked(image.get(), QvImageLock_Shared);
  const Qv_Image *layer = locked ? image->paint_layer : nullptr;
  if (!layer) return c;
  // A layer without an owner is itself the image, so depth, gamma and exposure are then read from
  // the layer.
  const Qv_Image *owner = layer->owner ? layer->owner : layer;
  c.found = true;
  // A depth of 32 still counts as 8-bit; 96, for example, is a float image.
  c.isFloat = owner->depth > 32;
  // The first component goes into the lowest byte: 255, 128, 0 becomes 0x0080FF. The top byte
  // stays 0.
  c.rgb = ULONG(layer->colour[0]) | ULONG(layer->colour[1]) << 8 | ULONG(layer->colour[2]) << 16;
  std::memcpy(c.f, layer->fcolour, sizeof c.f);
  c.gamma = owner->inv_gamma, c.scale = owner->exposure;
  return c;
}

// A new paint layer: the editor's page follows its image's depth and shows
// the layer's colour.
void ShowPaintLayer(Qv_ColourChooserPluginObject *self) {
  const LayerColour c = PaintLayerColour();
  const ULONG editor = self->Editor;
  ++self->EchoGuard;
  Qv_DoMethod(editor, Qv_SetColourEditFlags, c.isFloat ? ULONG(Qv_ColourEditFloat) : 0u);
  if (c.isFloat) {
    Qv_DoMethod(editor, Qv_SetColourEditGamma, Qv_FloatToULONG(c.gamma));
    Qv_DoMethod(editor, Qv_SetColourEditScale, Qv_FloatToULONG(c.scale));
    const Qv_FloatColourWords w = Qv_PackFloatColour(c.f[0], c.f[1], c.f[2]);
    Qv_DoMethod(editor, Qv_SetColourEditFloat, w.word[0], w.word[1], w.word[2], w.word[3], w.word[4]);
  } else if (c.found) {
    Qv_DoMethod(editor, Qv_SetColourEditRGB, c.rgb);
  }
  --self->EchoGuard;
  // Falls back on the global colour when there is no paint layer. The flags were set to 0 above,
  // so it is shown in its 8-bit form.
  if (!c.found) ShowGlobalColour(self);
}

IPTR Qv_DoColourChooserPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ColourChooserPluginObject *self = PanelOf(obj);
  // The colour notices ignore their arguments: the show functions read the current state afresh,
  // so a late notice still shows the newest colour. Gamma and exposure are one word each and are
  // used straight from args[0].
  switch (id) {
    case Qv_SetGlobalColourRGB:
    case Qv_SetGlobalColourFloat: ShowGlobalColour(self); return 0;
    case Qv_CurrentPaintLayer: ShowPaintLayer(self); return 0;
    case Qv_SetImageGamma: return Qv_DoMethod(self->Editor, Qv_SetColourEditGamma, args[0]);
    case Qv_SetImageExposure: return Qv_DoMethod(self->Editor, Qv_SetColourEditScale, args[0]);
    // Answered without the superclass, so that the editor inside is not stored with the layout.
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kColourChooserPluginInfo{.Name = "ColourChooserPlugin",
                                                 .Super = "RootPlugin",
                                                 .ClassID = Qv_ColourChooserPluginClassID,
                                                 .InstanceSize = sizeof(Qv_ColourChooserPluginObject),
                                                 .Do = Qv_DoColourChooserPluginClassMethod,
                                                 .Setup = ColourChooserPlugin_Setup,
                                                 .Release = ColourChooserPlugin_Release,
                                                 .MakeSuper = MakeSuper};
using ColourChooserPluginClass = qv::ClassOf<kColourChooserPluginInfo>;

}  // namespace

// The editor's news is handled at once (it comes on the panel's thread);
// the root image's is posted to the panel's thread.
void Qv__ColourChooserCallBack(IPTR panel, ULONG, ULONG attribute, IPTR *values) {
  if (attribute != Qv_SetColourEditRGB && attribute != Qv_SetColourEditFloat) {
    // Only the first word travels. That is enough for a float colour too, because its five words
    // are not read on the other side.
    Qv_CallOnPanelThread(ULONG(panel), attribute, values ? values[0] : 0, 0);
    return;
  }
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  // Runs with the instance still locked, since EditorChanged reads the guard from it. A handle of
  // another class or a call without values is ignored.
  if (ColourChooserPluginClass::IsInstance(obj) && values) EditorChanged(PanelOf(obj), attribute, values);
  Qv_UnlockObjectInstance(obj);
}

// The lock covers only the reading of the field. The caller gets a bare handle that does not keep
// the panel or its editor alive.
ULONG Qv_GetColourChooserEditor(ULONG panel) {
  Qv_Object *obj = Qv_LockObjectInstance(panel);
  if (!obj) return 0;
  const ULONG editor = ColourChooserPluginClass::IsInstance(obj) ? PanelOf(obj)->Editor : 0;
  Qv_UnlockObjectInstance(obj);
  return editor;
}

ULONG Qv_InitColourChooserPluginClass(Qv_GlobalData *gd) { return ColourChooserPluginClass::Init(gd); }
void Qv_CleanupColourChooserPluginClass() { ColourChooserPluginClass::Cleanup(); }
