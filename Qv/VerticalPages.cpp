// VerticalPages: tabs in a column at the left, a header above them (see
// Pages.h). Adding, removing, activating and storing are Pages' own
// (PagesInternal.h).
#include <cstring>

#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Pages.h"
#include "Qv/PagesInternal.h"
#include "Qv/Space.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"

namespace qv::pages {

// The window lets a passing pointer reach the tabs even while another
// window of the program holds the mouse.
IPTR AskColumnSize(Qv_PagesObject *self, IPTR *args) {
  if (auto *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(self->Header.Handle, Qv_GetDrawInfo))) {
    Qv_DoMethod(static_cast<ULONG>(di->windowObject), Qv_SetWindowShareMouse, 1);
  }
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_AskObjectSize, args);
}

// With hover tabs on, a pointer passing over the tabs with no button held
// shows their pages; the move goes on to the members.
IPTR HoverColumnInput(Qv_PagesObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  if (event && event->Class == QvIDCMP_MouseMove && Qv_GlobalDataPtr && Qv_GlobalDataPtr->TabMode &&
      !(event->Qualifier & (QvQUAL_LeftButton | QvQUAL_RightButton)) &&
      Qv_IsCoordOverObject(self->Tabs, event->MouseX, event->MouseY)) {
    Qv_DoMethod(self->Tabs, Qv_SelectObjectAt, event->MouseX, event->MouseY);
  }
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_HandleIDCMP, args);
}

}  // namespace qv::pages

namespace {

using qv::pages::Qv_PagesObject;

constexpr ULONG kTabColumnAlignment = 4;

// Group part: [left column: header, tab column, filler] [page stack].
bool BuildVerticalPages(Qv_PagesObject *self) {
  const ULONG group = self->Header.SuperHandle;
  Qv_DoMethod(group, Qv_SetGroupSpacing, 0);
  self->LeftColumn = Qv_AddObject(group, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupSpacing, 0);
  self->Header_ = Qv_AddObject(self->LeftColumn, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetObjectWeight, 0);
  Qv_AddObject(self->Header_, "Space", Qv_SetObjectWidth, 1, Qv_SetObjectHeight, 18);
  self->Tabs = Qv_AddObject(self->LeftColumn, "Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupAlignment,
                            kTabColumnAlignment, Qv_SetGroupFrame, Qv_FrameNoLine, Qv_SetGroupSpacing, 0);
  Qv_AddObject(self->Tabs, "Space", Qv_SetObjectWidth, 1, Qv_SetObjectHeight, 4);
  Qv_AddObject(self->LeftColumn, "Space", Qv_SetObjectWidth, 1);
  self->Stack = Qv_AddObject(group, "Group", Qv_SetGroupType, Qv_GroupStacked, Qv_SetGroupAlignment, Qv_AlignCentre);
  self->Vertical = 1;
  return self->LeftColumn && self->Header_ && self->Tabs && self->Stack;
}

bool VerticalPages_Setup(Qv_Object *obj, TagItem *) {
  auto *self = reinterpret_cast<Qv_PagesObject *>(obj);
  NewList(&self->Entries);
  return BuildVerticalPages(self);
}

ULONG MakeRow(TagItem *) { return Qv_CreateSubClassObjects(0, Qv_TokenHGroup, Qv_TokenEnd); }

IPTR DoVerticalPages(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_PagesObject *>(obj);
  switch (id) {
    case Qv_AskObjectSize: return qv::pages::AskColumnSize(self, args);
    case Qv_HandleIDCMP: return qv::pages::HoverColumnInput(self, args);
    default: {
      bool handled = true;
      const IPTR result = qv::pages::Dispatch(self, id, args, &handled);
      return handled ? result : Qv_DoMethodA(obj->SuperHandle, id, args);
    }
  }
}

constexpr qv::ClassInfo kVerticalPagesInfo{.Name = "VerticalPages",
                                          .Super = "Group",
                                          .ClassID = Qv_VerticalPagesClassID,
                                          .InstanceSize = sizeof(Qv_PagesObject),
                                          .Do = DoVerticalPages,
                                          .Methods = Qv_PagesMethods,
                                          .Setup = VerticalPages_Setup,
                                          .Release = qv::pages::Release,
                                          .MakeSuper = MakeRow};
using VerticalPagesClass = qv::ClassOf<kVerticalPagesInfo>;

}  // namespace

ULONG Qv_InitVerticalPagesClass(Qv_GlobalData *gd) { return VerticalPagesClass::Init(gd); }
void Qv_CleanupVerticalPagesClass() { VerticalPagesClass::Cleanup(); }
