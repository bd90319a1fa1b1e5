// RootMode: the base of every layer mode (RootMode.h).
#include "modes/RootMode.h"

#include <algorithm>
#include <atomic>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Vls/lib/compose/below.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/panelhooks.h"

namespace {

struct RootModeObject {
  Qv_Object header;
  Qv_Image *bound;       // the layer (or image) the mode works for
  ULONG panel;           // the options panel, made on first asking
  IPTR layer_notify;     // current-layer notification on the root image
  ULONG flags;           // QvModeFlag_* bits
  WORD amount, radius, angle, quality, colour_mode, threshold;
  WORD x_radius, y_radius, x_position, y_position;
  UWORD has_panel;       // 1 when the panel is the class's own
  UWORD requester;       // 1 when a requester drives the mode
};

using Attributes = qv::Attributes<Qv_RootModeMethods>;

RootModeObject *Self(Qv_Object *obj) { return reinterpret_cast<RootModeObject *>(obj); }

ULONG OutermostOf(Qv_Object *obj) { return qv::modes::OutermostModePart(obj->Handle); }

ULONG OptionsGroup() { return Qv_ImageBase ? Qv_ImageBase->ModeOptionsGroup : 0; }

// The default settings group: one label saying the mode has no settings.
ULONG DefaultSettings() {
  return Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenLabel,
                          Qv_GetCatalogString(kTextNone),
                          Qv_TokenEnd, 0);
}

// A panel as the mode-options panel shows it: no header of its own, no frame.
void PreparePanel(ULONG panel) {
  if (const auto hide = Qv_GetModePanelHooks().HideHeader) hide(panel);
  Qv_DoMethod(panel, Qv_SetGroupFrame, 0);
}

// The settings group in a panel of the panel base, made by its registered
// name. A program without panels (the base not registered) shows the group
// itself.
ULONG PanelAround(ULONG settings) {
  if (!settings || !Qv_FindClassFromName("RootPlugin")) return settings;
  const ULONG panel = Qv_CreateObject("RootPlugin");
  if (!panel) return settings;
  if (!Qv_DoMethod(panel, Qv_AddTail, settings)) {
    Qv_DisposeObject(panel);
    return settings;
  }
  return panel;
}

ULONG WindowOf(ULONG object) { return object ? Qv_SearchHierachyForClassId(object, Qv_WindowClassID) : 0; }

// Takes the panel out of the options group and disposes it. The group's
// window thread lays the group out walking its members, so the panel
// leaves on that thread, behind a placing of it still queued there; the
// caller may hold its image's lock and does not wait. A taking out this
// mode posted before may never run (it goes with the mode), so the window
// is laid out again behind the disposal: a closed picture's settings do
// not stay on the screen.
void DisposePanel(ULONG panel) {
  if (!panel) return;
  const ULONG group = OptionsGroup();
  const ULONG window = WindowOf(group);
  Qv_DisposeMemberOnWindowThread(window, group, panel);
  if (window) Qv_DoAsyncMethod(window, Qv_RelayoutWindow, 0);
}

ULONG Panel(Qv_Object *obj) {
  RootModeObject *self = Self(obj);
  if (!self->panel) {
    const ULONG settings = Qv_DoMethod(OutermostOf(obj), Qv_CreateModePanel);
    self->panel = PanelAround(settings ? settings : DefaultSettings());
    self->has_panel = settings ? 1 : 0;
    if (self->panel) PreparePanel(self->panel);
  }
  return self->panel;
}

IPTR SetModePanel(Qv_Object *obj, ULONG panel) {
  RootModeObject *self = Self(obj);
  if (self->panel != panel) DisposePanel(self->panel);
  self->panel = panel;
  self->has_panel = panel ? 1 : 0;
  if (self->panel) PreparePanel(self->panel);
  return 0;
}

// On the group's window thread (or the caller's when the group is in no
// window): the panel goes in, in place of the panel of a mode that has not
// heard the change yet, or comes out. Then the whole window lays itself out
// again, not just the group in its old box: settings wider than the page
// would run past the window's edge, and the window grows to take them. The
// layout is queued behind this call rather than run inside it: a call on
// the mode lasts no longer than the move, as a thread disposing the mode
// waits for it.
IPTR PlacePanelNow(Qv_Object *obj, bool show) {
  RootModeObject *self = Self(obj);
  const ULONG group = OptionsGroup();
  if (!group) return 0;
  const bool member = self->panel && Qv_GetParentObject(self->panel) == group;
  const bool out = !show && member, in = show && self->panel && !member;
  if (out) Qv_DoMethod(group, Qv_Remove, self->panel);
  if (in) {
    if (const ULONG first = Qv_DoMethod(group, Qv_GetFirstItem)) Qv_DoMethod(group, Qv_Remove, first);
    Qv_DoMethod(group, Qv_AddHead, self->panel);
  }
  if (const ULONG window = (in || out) ? WindowOf(group) : 0) {
    if (!Qv_DoAsyncMethod(window, Qv_RelayoutWindow, 0)) Qv_DoMethod(window, Qv_RelayoutWindow, 0);
  }
  return 0;
}

void PlacePanel(Qv_Object *obj, bool show) {
  if (const ULONG window = WindowOf(OptionsGroup())) {
    const IPTR words[] = {Qv_PostAsyncMethod, obj->Handle, Qv__PlaceModePanel, show ? 1u : 0u};
    if (Qv_DoAsyncMethodN(window, words, 4)) return;
  }
  PlacePanelNow(obj, show);
}

// The panel follows the current layer: shown while the bound layer is it.
IPTR CurrentLayerChanged(Qv_Object *obj, Qv_Image *current) {
  RootModeObject *self = Self(obj);
  if (!OptionsGroup() || self->requester) return 1;
  const bool show = current && current == self->bound;
  if (show) Panel(obj);
  PlacePanel(obj, show);
  return 1;
}

void ListenToCurrentLayer(Qv_Object *obj) {
  RootModeObject *self = Self(obj);
  if (self->layer_notify || !Qv_ImageBase || !Qv_ImageBase->RootImage) return;
  self->layer_notify = Qv_AddNotify(Qv_GetImageHandle(Qv_ImageBase->RootImage), Qv_SetCurrentLayer,
                                    Qv_EveryValue, obj->Handle, 2, Qv_SetCurrentLayer,
                                    Qv_TriggerValue);
}

// A layer of an image in the image list: one the user sees.
bool InListedImage(const Qv_Image *image) {
  const Qv_Image *owner = image ? image->owner : nullptr;
  return owner && owner->node.ln_Succ != nullptr;
}

IPTR SetModeImage(Qv_Object *obj, Qv_Image *image) {
  RootModeObject *self = Self(obj);
  self->bound = image;
  if (!self->requester && image) {
    ListenToCurrentLayer(obj);
    Qv_Image *owner = image->owner;
    CurrentLayerChanged(obj, owner ? owner->current_layer : image);
    // A mode with settings of its own brings them into view.
    const ULONG options = Qv_ImageBase ? Qv_ImageBase->ModeOptionsPanel : 0;
    const auto bring = Qv_GetModePanelHooks().BringToFront;
    if (self->has_panel && options && bring && InListedImage(image)) bring(options);
  }
  return 0;
}

// The bound layer's painted rows are recomposited on the image's thread,
// or here when the image has no thread. The route from a setting to the
// pixels: Qv_RefixLayer arrives at the owner's RefixLayer
// (Vls/ImageLayers.cpp), which fires the layer's Qv_ImageDataModified band
// by band, of the kind QvModified_Mode (the layer's pixels are as they
// were); the owner hears each band as Qv_LayerModified (LayerModified,
// Vls/ImageSettings.cpp; the listener is set in Vls/Image.cpp), which
// recomposites the band through this mode (Qv_ProcessImage) and tells the
// image's views. A mode with no bound layer (a requester's preview) tells
// its own listeners by Qv_ModeChanged.
IPTR ModeChanged(Qv_Object *obj) {
  RootModeObject *self = Self(obj);
  Qv_Image *layer = self->bound;
  if (layer && !self->requester && layer->owner) {
    if (!Qv_DoAsyncImageMethod(layer->owner, Qv_RefixLayer, layer))
      Qv_DoImageMethod(layer->owner, Qv_RefixLayer, layer);
    return 1;
  }
  // Listeners (a requester) listen on the mode object itself.
  Qv_DoNotify(OutermostOf(obj), Qv_ModeChanged, 0);
  return 1;
}

IPTR SecondaryImageModified(Qv_Object *obj, const IPTR *args) {
  RootModeObject *self = Self(obj);
  const ULONG kind = ULONG(args[0]);
  auto *secondary = reinterpret_cast<Qv_Image *>(args[1]);
  Qv_Image *layer = self->bound;
  if (kind > QvModified_Format || !layer || !secondary) return 0;
  LONG x1 = Qv_WordToLONG(args[2]), y1 = Qv_WordToLONG(args[3]);
  LONG x2 = Qv_WordToLONG(args[4]), y2 = Qv_WordToLONG(args[5]);
  // While the secondary image is recomposited band by band (its refix
  // holds abort_check), its bands are merged into one redraw at its last
  // row; any other change is passed on over its own box.
  if ((self->flags & QvModeFlag_CoalesceSecondary) &&
      std::atomic_ref<ULONG>(secondary->abort_check).load(std::memory_order_relaxed)) {
    if (y2 < LONG(secondary->height) - 1) return 0;
    const LONG ox = layer->secondary_pos.x, oy = layer->secondary_pos.y;
    Qv__FireImageDataModified(layer, QvModified_Mode, ox, oy, ox + LONG(layer->width) - 1, oy + y2);
    return 0;
  }
  Qv_TransformBoundingBox(&layer->secondary_pos, &x1, &y1, &x2, &y2);
  Qv__FireImageDataModified(layer, QvModified_Mode, x1, y1, x2, y2);
  return 0;
}

// The ten common settings: 16 bits each, stored.
template <ULONG Id>
IPTR SetCommon(Qv_Object *obj, WORD &field, IPTR word) {
  Attributes::Set<Id>(obj, field, word, 0, [obj] { ModeChanged(obj); });
  return qv::ToWord(LONG(field));
}

IPTR DoRootMode(Qv_Object *obj, ULONG id, IPTR *args) {
  RootModeObject *self = Self(obj);
  switch (id) {
    case Qv_GetModeFlags: return self->flags | QvModeFlag_Parallel;
    case Qv_SetModeFlags: self->flags = ULONG(args[0]); return 0;
    case Qv_SetModeImage: return SetModeImage(obj, reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_GetModeImage: return reinterpret_cast<IPTR>(self->bound);
    case Qv_SetModePanel: return SetModePanel(obj, ULONG(args[0]));
    case Qv_GetModePanel: return Panel(obj);
    case Qv_CreateModePanel: return 0;  // no settings of its own: the default panel
    case Qv_GetModeSettings: return 0;
    case Qv__PlaceModePanel: return PlacePanelNow(obj, args[0] != 0);
    case Qv_ModeChanged: return ModeChanged(obj);
#define QV_ROOTMODE_SETTING_CASES(Name, field)                              \
  case Qv_SetMode##Name: return SetCommon<Qv_SetMode##Name>(obj, self->field, args[0]); \
  case Qv_GetMode##Name: return qv::ToWord(LONG(self->field));
    QV_ROOTMODE_SETTING_CASES(Amount, amount)
    QV_ROOTMODE_SETTING_CASES(Radius, radius)
    QV_ROOTMODE_SETTING_CASES(Angle, angle)
    QV_ROOTMODE_SETTING_CASES(ColourMode, colour_mode)
    QV_ROOTMODE_SETTING_CASES(Quality, quality)
    QV_ROOTMODE_SETTING_CASES(XPosition, x_position)
    QV_ROOTMODE_SETTING_CASES(YPosition, y_position)
    QV_ROOTMODE_SETTING_CASES(XRadius, x_radius)
    QV_ROOTMODE_SETTING_CASES(YRadius, y_radius)
    QV_ROOTMODE_SETTING_CASES(Threshold, threshold)
#undef QV_ROOTMODE_SETTING_CASES
    case Qv_SetModeRequester: {
      UWORD flag = 0;
      Attributes::Set<Qv_SetModeRequester>(obj, self->requester, args[0]);
      flag = self->requester;
      if (flag) PlacePanel(obj, false);
      return flag;
    }
    case Qv_GetModeRequester: return self->requester;
    case Qv_SetCurrentLayer: return CurrentLayerChanged(obj, reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_SetSecondaryImage: return 0;
    case Qv_SecondaryImageModified: return SecondaryImageModified(obj, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

void ReleaseRootMode(Qv_Object *obj) {
  RootModeObject *self = Self(obj);
  if (self->layer_notify && Qv_ImageBase && Qv_ImageBase->RootImage)
    Qv_RemoveNotify(Qv_GetImageHandle(Qv_ImageBase->RootImage), self->layer_notify);
  self->layer_notify = 0;
  DisposePanel(self->panel);
  self->panel = 0;
}

constexpr qv::ClassInfo kRootModeInfo{.Name = "RootMode",
                                      .Super = "Root",
                                      .ClassID = QvClassID_RootMode,
                                      .InstanceSize = sizeof(RootModeObject),
                                      .Do = DoRootMode,
                                      .Methods = Qv_RootModeMethods,
                                      .Release = ReleaseRootMode};
using RootModeClass = qv::ClassOf<kRootModeInfo>;

}  // namespace

ULONG Qv_InitRootModeClass(Qv_GlobalData *gd) { return RootModeClass::Init(gd); }
void Qv_CleanupRootModeClass() { RootModeClass::Cleanup(); }
