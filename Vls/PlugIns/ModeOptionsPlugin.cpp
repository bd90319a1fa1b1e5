// The mode-options panel (see ModeOptionsPlugin.h).
#include "Vls/PlugIns/ModeOptionsPlugin.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/Group.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/OptionsPanel.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/imagebase.h"

namespace {

// Defines a RootPlugin panel class that leaves nearly all its work to the shared options-panel
// functions. The class-info table ties the hooks together: MakeSuper creates the RootPlugin part
// with its titles, Setup has the content group built and published, and Release has both
// withdrawn. Setup and Release pass the same kKind and the instance's own Content, so what one
// publishes the other can recognise and clear.
constexpr char kTabPicture[] = "Data/Images/Tabs/ModeOptions";
// No frame line round the settings: a mode's settings group has its own.
constexpr Qv_OptionsPanelKind kKind{Qv_FrameNoLine, false, &Qv_ImageBaseData::ModeOptionsGroup,
                                    &Qv_ImageBaseData::ModeOptionsPanel};

// Header must stay the first member, because PanelOf casts the generic object pointer straight to
// this type.
struct Qv_ModeOptionsPluginObject {
  Qv_Object Header;
  ULONG Content;  // the group the current mode fills
};

Qv_ModeOptionsPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_ModeOptionsPluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextModeOptions),
                         Qv_SetPluginTabLabel, Qv_GetCatalogString(kTextMode), Qv_SetPluginTabImage,
                         kTabPicture);
}

bool ModeOptionsPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  // Content is written through the pointer even on failure, when it becomes 0; the release
  // function tests for that before it touches the group.
  return Qv__SetUpOptionsPanel(obj, kKind, &PanelOf(obj)->Content);
}

void ModeOptionsPlugin_Release(Qv_Object *obj) { Qv__ReleaseOptionsPanel(obj, kKind, PanelOf(obj)->Content); }

constexpr qv::ClassInfo kModeOptionsPluginInfo{.Name = "ModeOptionsPlugin",
                                               .Super = "RootPlugin",
                                               .ClassID = Qv_ModeOptionsPluginClassID,
                                               .InstanceSize = sizeof(Qv_ModeOptionsPluginObject),
                                               .Do = Qv__DoOptionsPanelMethod,
                                               .Setup = ModeOptionsPlugin_Setup,
                                               .Release = ModeOptionsPlugin_Release,
                                               .MakeSuper = MakeSuper};
using ModeOptionsPluginClass = qv::ClassOf<kModeOptionsPluginInfo>;

}  // namespace

ULONG Qv_InitModeOptionsPluginClass(Qv_GlobalData *gd) { return ModeOptionsPluginClass::Init(gd); }
void Qv_CleanupModeOptionsPluginClass() { ModeOptionsPluginClass::Cleanup(); }
