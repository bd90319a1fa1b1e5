// The mode-options panel (see ModeOptionsPlugin.h).
#include "Vls/PlugIns/ModeOptionsPlugin.h"

#include "Qv/Catalog.h"
#include "Qv/Group.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/OptionsPanel.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/imagebase.h"

namespace {

constexpr ULONG kTextTitle = 49;
constexpr ULONG kTextTabLabel = 70;
// No frame line round the settings: the mode draws its own.
constexpr ULONG kContentFrame = Qv_FrameNoLine;
constexpr char kTabPicture[] = "Data/Images/Tabs/ModeOptions";

struct Qv_ModeOptionsPluginObject {
  Qv_Object Header;
  ULONG Content;  // the group the current mode fills
};

Qv_ModeOptionsPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_ModeOptionsPluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextTitle, "Mode Options"),
                         Qv_SetPluginTabLabel, Qv_GetCatalogString(kTextTabLabel, "Mode"), Qv_SetPluginTabImage, kTabPicture);
}

bool ModeOptionsPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_ModeOptionsPluginObject *self = PanelOf(obj);
  self->Content = Qv__AddOptionsContent(obj->SuperHandle, kContentFrame, false);
  if (!self->Content) return false;
  if (Qv_ImageBaseData *base = Qv_ImageBase) {
    base->ModeOptionsGroup = self->Content;
    base->ModeOptionsPanel = obj->Handle;
  }
  return true;
}

void ModeOptionsPlugin_Release(Qv_Object *obj) {
  if (Qv_ImageBaseData *base = Qv_ImageBase)
    Qv__ReleaseOptionsContent(obj->Handle, PanelOf(obj)->Content, &base->ModeOptionsGroup, &base->ModeOptionsPanel);
}

IPTR Qv_DoModeOptionsPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id == Qv_StoreChildObjects) return 1;
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kModeOptionsPluginInfo{.Name = "ModeOptionsPlugin",
                                               .Super = "RootPlugin",
                                               .ClassID = Qv_ModeOptionsPluginClassID,
                                               .InstanceSize = sizeof(Qv_ModeOptionsPluginObject),
                                               .Do = Qv_DoModeOptionsPluginClassMethod,
                                               .Setup = ModeOptionsPlugin_Setup,
                                               .Release = ModeOptionsPlugin_Release,
                                               .MakeSuper = MakeSuper};
using ModeOptionsPluginClass = qv::ClassOf<kModeOptionsPluginInfo>;

}  // namespace

ULONG Qv_InitModeOptionsPluginClass(Qv_GlobalData *gd) { return ModeOptionsPluginClass::Init(gd); }
void Qv_CleanupModeOptionsPluginClass() { ModeOptionsPluginClass::Cleanup(); }
