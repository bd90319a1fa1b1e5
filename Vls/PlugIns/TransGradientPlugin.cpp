// The transparency gradient panel (see TransGradientPlugin.h).
#include "Vls/PlugIns/TransGradientPlugin.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Qv/Space.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/panelvalues.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/PlugIns/PanelThread.h"

namespace {

// Edits the strength and type of the global transparency gradient, which lives in the image base
// and not in the panel. Setup presets both gadgets from it and wires them so that a change returns
// to the panel as a method, which writes the matching field. Class initialisation also makes one
// shared panel and publishes it in the image base; cleanup takes it back before the class goes.
constexpr LONG kSpacing = 4;

// Holds only the gadget handles, for the two getters. The values themselves stay in the image
// base, so several panels would write to the same gradient.
struct Qv_TransGradientPluginObject {
  Qv_Object Header;
  ULONG Strength, Type;
};

Qv_TransGradientPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_TransGradientPluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextTransparencyGradient),
                         Qv_SetGroupFrame, 6);
}

bool TransGradientPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_TransGradientPluginObject *self = PanelOf(obj);
  // Stays null without an image base; the gadgets then start from opacity 255 and type 0.
  const Qv_Gradient *gradient = Qv_ImageBase ? &Qv_ImageBase->GlobalGradient : nullptr;
  self->Strength = Qv_CreateObject("NumericEdit", Qv_SetSliderMin, 0, Qv_SetSliderMax, 100, Qv_SetSliderFormat,
                                   "%ld%%", Qv_SetContinuousNotify, 0);
  self->Type = Qv_CreateObject("MutualExclude");
  const ULONG content = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd, 0);
  const ULONG typeGroup = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetLabel,
                                          Qv_GetCatalogString(kTextTransparencyGradient), Qv_SetGroupFrame, 3);
  if (!self->Strength || !self->Type || !content || !typeGroup) return false;
  // The slider runs from 0 to 100 percent while the gradient stores an opacity, so the value is
  // converted here and converted back by Qv__GradientOpacity when the slider moves.
  Qv_DoMethod(self->Strength, Qv_SetSliderValue, Qv__GradientStrength(gradient ? gradient->opacity : 255));
  // The order of these rows matters: the selector's active number is stored as the gradient's type
  // without any translation, so moving a row would change what stored types select.
  for (const Qv_CatalogText &row : {kTextNone, kTextLeft, kTextRight, kTextRadial, kTextElliptical})
    Qv_DoMethod(self->Type, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(row)));
  Qv_DoMethod(self->Type, Qv_SetMutualExcludeActive, gradient ? gradient->type : 0);
  Qv_DoMethod(content, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(kTextTransparency)));
  Qv_DoMethod(content, Qv_AddTail, self->Strength);
  Qv_DoMethod(content, Qv_AddTail, Qv_CreateObject("Space", Qv_SetObjectHeight, kSpacing));
  Qv_DoMethod(typeGroup, Qv_AddTail, self->Type);
  Qv_DoMethod(content, Qv_AddTail, typeGroup);
  // Both notifications are added after the gadgets have their starting values. Added earlier,
  // presetting the slider would write the opacity back after a trip through percent.
  Qv_AddNotify(self->Type, Qv_SetMutualExcludeActive, Qv_EveryValue, obj->Handle, 2, Qv_SetGradientType,
               Qv_TriggerValue);
  Qv_AddNotify(self->Strength, Qv_SetSliderValue, Qv_EveryValue, obj->Handle, 2, Qv_SetGradientStrength,
               Qv_TriggerValue);
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

ULONG Part(ULONG panel, ULONG Qv_TransGradientPluginObject::*field) {
  return Qv__ReadPanel<Qv_TransGradientPluginObject>(panel, Qv_TransGradientPluginClassID, ULONG(0),
                                              [field](const Qv_TransGradientPluginObject *self) { return self->*field; });
}

}  // namespace

ULONG Qv_GetGradientStrengthSlider(ULONG panel) { return Part(panel, &Qv_TransGradientPluginObject::Strength); }
ULONG Qv_GetGradientTypeSelector(ULONG panel) { return Part(panel, &Qv_TransGradientPluginObject::Type); }

// The panel's own fields are not needed here, as both setters write straight to the image base.
// Without an image base or arguments they change nothing and still return 0.
static IPTR Qv_DoTransGradientPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_SetGradientStrength:
      if (Qv_ImageBase && args) Qv_ImageBase->GlobalGradient.opacity = Qv__GradientOpacity(Qv_WordToLONG(args[0]));
      return 0;
    case Qv_SetGradientType:
      if (Qv_ImageBase && args) Qv_ImageBase->GlobalGradient.type = ULONG(args[0]);
      return 0;
    // Answered here with 1, so the request does not reach the superclass.
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

constexpr qv::ClassInfo kTransGradientPluginInfo{.Name = "TransGradientPlugin",
                                                 .Super = "RootPlugin",
                                                 .ClassID = Qv_TransGradientPluginClassID,
                                                 .InstanceSize = sizeof(Qv_TransGradientPluginObject),
                                                 .Do = Qv_DoTransGradientPluginClassMethod,
                                                 .Setup = TransGradientPlugin_Setup,
                                                 .MakeSuper = MakeSuper};
using TransGradientPluginClass = qv::ClassOf<kTransGradientPluginInfo>;

}  // namespace

// The shared instance the painting tools show comes with the class.
ULONG Qv_InitTransGradientPluginClass(Qv_GlobalData *gd) {
  // The class has to be registered before the panel can be created by its name below.
  const ULONG ok = TransGradientPluginClass::Init(gd);
  // A panel that is already published is kept, so a repeated call does not make a second one.
  if (ok && Qv_ImageBase && !Qv_ImageBase->TransGradientPanel) {
    const ULONG panel = Qv_CreateObject("TransGradientPlugin");
    if (panel) {
      Qv_DoMethod(panel, Qv_HidePluginHeader);
      Qv_DoMethod(panel, Qv_HidePluginHeader);
    }
    // If creation fails this stores 0, which the next initialisation and the cleanup both read as
    // no panel. The result still reports only whether the class was set up.
    Qv_ImageBase->TransGradientPanel = panel;
  }
  return ok;
}

// Undoes the initialisation in reverse: the panel is disposed while its class still exists, and
// the class is cleaned up last.
void Qv_CleanupTransGradientPluginClass() {
  if (Qv_ImageBase && Qv_ImageBase->TransGradientPanel) {
    const ULONG panel = Qv_ImageBase->TransGradientPanel;
    // The field is cleared before the panel is taken apart, so code that runs during the disposal
    // no longer finds its handle there.
    Qv_ImageBase->TransGradientPanel = 0;
    // A tool may still be showing the panel. It leaves that parent first, so the parent does not
    // keep a disposed member.
    if (const ULONG parent = Qv_GetParentObject(panel)) Qv_DoMethod(parent, Qv_Remove, panel);
    Qv_DisposeObject(panel);
  }
  TransGradientPluginClass::Cleanup();
}
