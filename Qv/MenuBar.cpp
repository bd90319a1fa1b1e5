// MenuBar: a horizontal row of Menu objects (see Menu.h). Every method goes
// to its group part; the menus find their neighbours through it.
#include "Qv/Group.h"
#include "Qv/Menu.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

ULONG MenuBar_MakePart(TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupSpacing, 0);
}

constexpr qv::ClassInfo kMenuBarInfo{.Name = "MenuBar",
                                     .Super = "Group",
                                     .ClassID = Qv_MenuBarClassID,
                                     .InstanceSize = sizeof(Qv_Object),
                                     .Do = Qv_DoPassThroughMethod,
                                     .MakeSuper = MenuBar_MakePart};
using MenuBarClass = qv::ClassOf<kMenuBarInfo>;

}  // namespace

ULONG Qv_InitMenuBarClass(Qv_GlobalData *gd) { return MenuBarClass::Init(gd); }
void Qv_CleanupMenuBarClass() { MenuBarClass::Cleanup(); }
