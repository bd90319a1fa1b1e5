// The tool-options panel (see ToolOptionsPlugin.h).
#include "Vls/PlugIns/ToolOptionsPlugin.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/OptionsPanel.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagebase.h"

namespace {

// Gives the current tool a place to show its options. The shared options-panel functions do the
// setup, release and method handling, steered by kKind. The step added here follows the shared
// setup: options that the current tool already made, and that have no parent, are moved into the
// new content group.
constexpr char kTabLabel[] = "Tool";
constexpr char kTabPicture[] = "Data/Images/Tabs/ToolOptions";
// Names the two image base fields through member pointers. Setup and Release must get the same
// constant, so that the fields filled by one are the ones the other looks at.
constexpr Qv_OptionsPanelKind kKind{0, true, &Qv_ImageBaseData::ToolOptionsGroup,
                                    &Qv_ImageBaseData::ToolOptionsPanel};

struct Qv_ToolOptionsPluginObject {
  Qv_Object Header;
  ULONG Content;  // the group the current tool fills
};

Qv_ToolOptionsPluginObject *PanelOf(Qv_Object *obj) { return reinterpret_cast<Qv_ToolOptionsPluginObject *>(obj); }

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextToolOptions),
                         Qv_SetPluginTabLabel, kTabLabel, Qv_SetPluginTabImage, kTabPicture);
}

// The current tool showed its options before this panel existed (at
// start-up the toolbar comes before the panel layout, and a restored layout
// replaces the old panel): they wait without a parent and show here now.
void AdoptCurrentToolOptions(ULONG content) {
  const ULONG tool = Qv_CurrentTool();
  const ULONG options = tool ? ULONG(Qv_DoMethod(tool, Qv_GetToolOptions)) : 0;
  // Options that still have a parent are left alone, as an object shown elsewhere must not be
  // added to a second group. They go in at the head because the tool's gadgets are expected as the
  // group's first member.
  if (options && !Qv_GetParentObject(options)) Qv_DoMethod(content, Qv_AddHead, options);
}

// The shared setup stores the group's handle in Content, so adopting can only come after it has
// succeeded. A tool without options does not make the setup fail.
bool ToolOptionsPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  if (!Qv__SetUpOptionsPanel(obj, kKind, &PanelOf(obj)->Content)) return false;
  AdoptCurrentToolOptions(PanelOf(obj)->Content);
  return true;
}

void ToolOptionsPlugin_Release(Qv_Object *obj) { Qv__ReleaseOptionsPanel(obj, kKind, PanelOf(obj)->Content); }

constexpr qv::ClassInfo kToolOptionsPluginInfo{.Name = "ToolOptionsPlugin",
                                               .Super = "RootPlugin",
                                               .ClassID = Qv_ToolOptionsPluginClassID,
                                               .InstanceSize = sizeof(Qv_ToolOptionsPluginObject),
                                               .Do = Qv__DoOptionsPanelMethod,
                                               .Setup = ToolOptionsPlugin_Setup,
                                               .Release = ToolOptionsPlugin_Release,
                                               .MakeSuper = MakeSuper};
using ToolOptionsPluginClass = qv::ClassOf<kToolOptionsPluginInfo>;

}  // namespace

ULONG Qv_InitToolOptionsPluginClass(Qv_GlobalData *gd) { return ToolOptionsPluginClass::Init(gd); }
void Qv_CleanupToolOptionsPluginClass() { ToolOptionsPluginClass::Cleanup(); }
