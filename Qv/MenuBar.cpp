// MenuBar: a horizontal row of Menu objects (see Menu.h). Every method goes
// to its group part; the menus find their neighbours through it.
#include "Qv/Group.h"
#include "Qv/Menu.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

Qv_Class gMenuBarClass;

Qv_Object *Qv_NewMenuBarClass(TagItem *) {
  auto *self = static_cast<Qv_Object *>(Qv_AllocObjectMem(&gMenuBarClass));
  if (!self) return nullptr;
  self->SuperHandle = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupSpacing, 0);
  if (!self->SuperHandle) {
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  return self;
}

}  // namespace

ULONG Qv_InitMenuBarClass(Qv_GlobalData *) {
  gMenuBarClass = Qv_Class{};
  gMenuBarClass.Name = "MenuBar";
  gMenuBarClass.Credit = "Vellichrome toolkit";
  gMenuBarClass.ClassID = Qv_MenuBarClassID;
  gMenuBarClass.New = Qv_NewMenuBarClass;
  gMenuBarClass.Dispose = Qv_DefaultDispose;
  gMenuBarClass.Do = Qv_DoPassThroughMethod;
  gMenuBarClass.InstanceSize = sizeof(Qv_Object);
  return Qv_RegisterClass(&gMenuBarClass, "PopUp");
}

void Qv_CleanupMenuBarClass() { Qv_UnregisterClass(&gMenuBarClass); }
