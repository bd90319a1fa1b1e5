// MenuBar: a horizontal row of Menu objects (see Menu.h). Every method goes
// to its group part (the bar's width aside); the menus find their
// neighbours through it.
#include <algorithm>

#include "Qv/Group.h"
#include "Qv/Menu.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

constexpr LONG kWidestBar = 0x7FFF;

ULONG MenuBar_MakePart(TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupSpacing, 0);
}

// The bar spans its window; its menus keep their size at its left end.
IPTR Qv_DoMenuBarClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
  if (id == Qv_AskObjectSize) {
    if (Qv_ObjectBox *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(obj->Handle, Qv_GetObjectBox))) {
      box->MaxWidth = std::max<LONG>(box->MaxWidth, kWidestBar);
    }
  }
  return result;
}

constexpr qv::ClassInfo kMenuBarInfo{.Name = "MenuBar",
                                     .Super = "Group",
                                     .ClassID = Qv_MenuBarClassID,
                                     .InstanceSize = sizeof(Qv_Object),
                                     .Do = Qv_DoMenuBarClassMethod,
                                     .MakeSuper = MenuBar_MakePart};
using MenuBarClass = qv::ClassOf<kMenuBarInfo>;

}  // namespace

ULONG Qv_InitMenuBarClass(Qv_GlobalData *gd) { return MenuBarClass::Init(gd); }
void Qv_CleanupMenuBarClass() { MenuBarClass::Cleanup(); }
