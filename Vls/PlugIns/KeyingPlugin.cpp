// The keying panel's layout (see KeyingPlugin.h).
#include "Vls/PlugIns/KeyingPlugin.h"

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/main.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/PanelMenu.h"
#include "Vls/PlugIns/RootPlugin.h"

namespace {

// Builds a fixed tree of controls once, during setup, and hands it to the RootPlugin super object,
// which then answers each method the panel receives. MakeSuper creates that super object with the
// panel's title, and it must exist before Setup runs, because Setup adds the finished tree through
// obj->SuperHandle. No control's handle is kept and no notification is added, so the instance
// needs no fields beyond the bare Qv_Object.
ULONG MakeSuper(struct TagItem *) { return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, "Keying"); }

// The label is added as a separate text object before the slider, so it comes first in the group.
// Sliders run from 0 to 100 and start at 0; a value of 40 reads "40%" with the format "%ld%%" and
// "40" with "%ld".
ULONG AddSlider(ULONG group, const Qv_CatalogText &label, const char *format) {
  Qv_DoMethod(group, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(label)));
  return Qv_AddObject(group, "CompactSlider", Qv_SetSliderMin, 0, Qv_SetSliderMax, 100, Qv_SetSliderValue, 0,
                      Qv_SetSliderFormat, format, Qv_SetContinuousNotify, 1);
}

bool KeyingPlugin_Setup(Qv_Object *obj, struct TagItem *) {
  const ULONG content = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical);
  const ULONG scroller = Qv_AddObject(content, "VirtualGroup");
  const ULONG keys = Qv_AddObject(scroller, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupFrame, 1);
  // A missing group ends the setup before any control is built. The framed controls go into the
  // virtual group, while the menu row and the buttons are added to content itself and so lie
  // outside it.
  if (!content || !scroller || !keys) return false;
  Qv_DoMethod(keys, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, "ChromaKey"));
  Qv_AddObject(keys, "ColourEdit");
  AddSlider(keys, kTextTolerance, "%ld%%");
  AddSlider(keys, kTextSoftness, "%ld%%");
  AddSlider(keys, kTextBlur, "%ld");
  const ULONG invert = Qv_AddObject(keys, "CheckBox");
  Qv_DoMethod(invert, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(kTextInvert)));
  // Slot 0 stays null in the constant table because its text is looked up in the catalog at run
  // time; each setup fills it in a local copy.
  static const Qv_PanelMenuEntry kKinds[] = {{nullptr, 0}, {"LumaKey", 1}, {"ChromaKey", 2},
                                              {"RGBKey", 3},  {"HSVKey", 4},  {"Stencil", 5}};
  Qv_PanelMenuEntry kinds[6];
  for (int i = 0; i < 6; ++i) kinds[i] = kKinds[i];
  kinds[0] = {Qv_GetCatalogString(kTextNew), 0};
  const ULONG row = Qv_AddObject(content, "Group", Qv_SetGroupType, Qv_GroupHorizontal);
  Qv_DoMethod(row, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, "Add Key"));
  Qv_DoMethod(row, Qv_AddTail, Qv_MakePanelMenuButton(kinds, 6));
  for (const char *label : {"Remove", "Remove All"}) {
    const ULONG button = Qv_AddObject(content, "Button");
    Qv_DoMethod(button, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, label));
  }
  // The tree is attached last, once complete, and the super object's answer decides whether setup
  // succeeds.
  return Qv_DoMethod(obj->SuperHandle, Qv_AddTail, content) != 0;
}

IPTR Qv_DoKeyingPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kKeyingPluginInfo{.Name = "KeyingPlugin",
                                          .Super = "RootPlugin",
                                          .ClassID = Qv_KeyingPluginClassID,
                                          .InstanceSize = sizeof(Qv_Object),
                                          .Do = Qv_DoKeyingPluginClassMethod,
                                          .Setup = KeyingPlugin_Setup,
                                          .MakeSuper = MakeSuper};
using KeyingPluginClass = qv::ClassOf<kKeyingPluginInfo>;

}  // namespace

ULONG Qv_InitKeyingPluginClass(Qv_GlobalData *gd) { return KeyingPluginClass::Init(gd); }
void Qv_CleanupKeyingPluginClass() { KeyingPluginClass::Cleanup(); }
