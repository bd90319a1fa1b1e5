// ListTree: the scrollable list and tree view (see ListTree.h).
//
//  id        method                       stored
//  0x22003C  Qv_SetListTreeMultiSelect    setter ("%ld")
//  0x220046  Qv_GetListTreeMultiSelect    stored getter
#include "Qv/ListTree.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

// The selected rows and their lock (a leaf: nothing is called under it).
struct Selection {
  std::mutex lock;
  std::vector<IPTR> rows;
};

struct Qv_ListTreeObject {
  Qv_Object Header;
  ULONG Mode;
  ULONG ActiveNode;
  ULONG ActiveItem;
  Selection *Selected;    // owned
  Region *Clip;           // the inner box, set on the rows
  LONG ScrollStep;
};

Qv_Class gListTreeClass;

const Qv_Method kListTreeMethods[] = {
    {Qv_SetListTreeMultiSelect, "Qv_SetListTreeMultiSelect", Qv_MethodSetter, Qv_GetListTreeMultiSelect,
     Qv_FormatLong, Qv_FormatNone},
    {Qv_GetListTreeMultiSelect, "Qv_GetListTreeMultiSelect", Qv_MethodStoredGetter, Qv_SetListTreeMultiSelect,
     Qv_FormatNone, Qv_FormatLong},
    {0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone},
};

constexpr UBYTE kListFrame = 18;
constexpr LONG kWheelNotch = 120;

Qv_ListTreeObject *ListOf(Qv_Object *obj) { return reinterpret_cast<Qv_ListTreeObject *>(obj); }

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

IPTR SetActive(Qv_ListTreeObject *self, ULONG *field, ULONG id, ULONG value) {
  *field = value;
  Qv_DoNotify(self->Header.Handle, id, value);
  return value;
}

// Tells the rows that left the selection, after its lock was released.
void TellDeselected(Qv_ListTreeObject *self, const std::vector<IPTR> &rows) {
  if (self->Mode & Qv_ListTreeRecords) return;
  for (IPTR row : rows) Qv_DoMethod(static_cast<ULONG>(row), Qv_DeselectObject);
}

IPTR ClearSelection(Qv_ListTreeObject *self) {
  std::vector<IPTR> left;
  {
    std::lock_guard<std::mutex> guard(self->Selected->lock);
    left.swap(self->Selected->rows);
  }
  TellDeselected(self, left);
  return 0;
}

IPTR AddToSelection(Qv_ListTreeObject *self, IPTR row) {
  std::lock_guard<std::mutex> guard(self->Selected->lock);
  auto &rows = self->Selected->rows;
  if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  return 1;
}

IPTR RemoveFromSelection(Qv_ListTreeObject *self, IPTR row) {
  {
    std::lock_guard<std::mutex> guard(self->Selected->lock);
    auto &rows = self->Selected->rows;
    auto found = std::find(rows.begin(), rows.end(), row);
    if (found == rows.end()) return 0;
    rows.erase(found);
  }
  TellDeselected(self, {row});
  return 1;
}

IPTR FirstSelected(Qv_ListTreeObject *self) {
  std::lock_guard<std::mutex> guard(self->Selected->lock);
  return self->Selected->rows.empty() ? 0 : self->Selected->rows.front();
}

IPTR NextSelected(Qv_ListTreeObject *self, IPTR row) {
  std::lock_guard<std::mutex> guard(self->Selected->lock);
  auto &rows = self->Selected->rows;
  auto found = std::find(rows.begin(), rows.end(), row);
  if (found == rows.end() || ++found == rows.end()) return 0;
  return *found;
}

IPTR DisposeMembers(Qv_ListTreeObject *self) {
  const ULONG part = self->Header.SuperHandle;
  ClearSelection(self);
  self->ActiveItem = self->ActiveNode = 0;
  Qv_DoMethod(part, Qv_BeginGroupChange);
  while (ULONG member = static_cast<ULONG>(Qv_DoMethod(part, Qv_GetFirstItem))) {
    Qv_DoMethod(part, Qv_Remove, member);
    Qv_DisposeObject(member);
  }
  Qv_DoMethod(part, Qv_SetVirtualXY, 0, 0);
  Qv_DoMethod(part, Qv_EndGroupChange);
  return 1;
}

// The rows draw only inside the list's frame, however far they scroll.
void ClipRows(Qv_ListTreeObject *self) {
  Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  Qv_DrawInfo *measuring = Qv_LockDrawInfoForInspection(self->Header.Handle);
  if (!box || !measuring) return;
  if (!self->Clip) self->Clip = NewRegion();
  if (!self->Clip) return;
  const LONG fx = static_cast<LONG>(measuring->frameWidth), fy = static_cast<LONG>(measuring->frameHeight);
  ClearRegion(self->Clip);
  Rectangle r{static_cast<WORD>(box->X + fx), static_cast<WORD>(box->Y + fy),
              static_cast<WORD>(box->X + box->Width - fx - 1), static_cast<WORD>(box->Y + box->Height - fy - 1)};
  OrRectRegion(self->Clip, &r);
  const ULONG part = self->Header.SuperHandle;
  for (ULONG m = static_cast<ULONG>(Qv_DoMethod(part, Qv_GetFirstItem)); m;
       m = static_cast<ULONG>(Qv_DoMethod(part, Qv_GetNextItem, m))) {
    Qv_DoMethod(m, Qv_SetClipRegion, self->Clip);
  }
}

// Scrolls by whole steps, never past the content.
IPTR Wheel(Qv_ListTreeObject *self, const Qv_InputEvent *event) {
  if (!Qv_IsCoordOverObject(self->Header.Handle, event->MouseX, event->MouseY)) return 2;
  const ULONG part = self->Header.SuperHandle;
  const LONG notches = static_cast<WORD>(event->Code) / kWheelNotch;
  const Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  const LONG content = static_cast<LONG>(Qv_DoMethod(part, Qv_GetVirtualHeight));
  const LONG most = std::max<LONG>(content - (box ? box->Height : 0), 0);
  const LONG now = Qv_WordToLONG(Qv_DoMethod(part, Qv_GetVirtualY));
  const LONG wanted = std::clamp<LONG>(now - notches * 3 * self->ScrollStep, 0, most);
  if (wanted != now) Qv_DoMethod(part, Qv_SetVirtualY, wanted);
  return 1;
}

Qv_Object *Qv_NewListTreeClass(TagItem *) {
  auto *self = static_cast<Qv_ListTreeObject *>(Qv_AllocObjectMem(&gListTreeClass));
  if (!self) return nullptr;
  self->Header.SuperHandle = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVirtual | Qv_GroupVertical,
                                             Qv_SetGroupFrame, kListFrame, Qv_SetGroupAlignment, 0,
                                             Qv_SetBackgroundColour, Qv_ListBackgroundColour);
  self->Selected = new (std::nothrow) Selection;
  if (!self->Header.SuperHandle || !self->Selected) {
    delete self->Selected;
    Qv_DisposeObject(self->Header.SuperHandle);
    Qv_FreeObjectMem(self);
    return nullptr;
  }
  self->ScrollStep = 16;
  return &self->Header;
}

void Qv_DisposeListTreeClass(Qv_Object *obj) {
  Qv_ListTreeObject *self = ListOf(obj);
  ClearSelection(self);
  delete self->Selected;
  self->Selected = nullptr;
  // The rows hold the clip region until the part is gone with them.
  Region *clip = self->Clip;
  Qv_DefaultDispose(obj);
  if (clip) DisposeRegion(clip);
}

IPTR Qv_DoListTreeClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ListTreeObject *self = ListOf(obj);
  switch (id) {
    case Qv_SetListTreeActiveNode:
      return SetActive(self, &self->ActiveNode, id, static_cast<ULONG>(args[0]));
    case Qv_GetListTreeActiveNode: return self->ActiveNode;
    case Qv_SetListTreeActiveItem:
      return SetActive(self, &self->ActiveItem, id, static_cast<ULONG>(args[0]));
    case Qv_GetListTreeActiveItem: return self->ActiveItem;
    case Qv_DisposeListMembers: return DisposeMembers(self);
    case Qv_SetListTreeMultiSelect: self->Mode = static_cast<ULONG>(args[0]); return self->Mode;
    case Qv_GetListTreeMultiSelect: return self->Mode;
    case Qv_GetFirstSelected: return FirstSelected(self);
    case Qv_GetNextSelected: return NextSelected(self, args[0]);
    case Qv_ClearSelection: return ClearSelection(self);
    case Qv_AddToSelection: return AddToSelection(self, args[0]);
    case Qv_RemoveFromSelection: return RemoveFromSelection(self, args[0]);
    case Qv_SetListTreeScrollStep:
      self->ScrollStep = std::max<LONG>(Qv_WordToLONG(args[0]), 1);
      return static_cast<IPTR>(self->ScrollStep);
    case Qv_SelectObject:
    case Qv_DeselectObject: return 0;
    case Qv_SetObjectBox: {
      const IPTR result = Qv_DoMethodA(obj->SuperHandle, id, args);
      ClipRows(self);
      return result;
    }
    case Qv_HandleIDCMP: {
      const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
      if (event && event->Class == QvIDCMP_MouseWheel) return Wheel(self, event);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    }
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

ULONG Qv_InitListTreeClass(Qv_GlobalData *) {
  gListTreeClass = Qv_Class{};
  gListTreeClass.Name = "ListTree";
  gListTreeClass.Credit = "Vellichrome toolkit";
  gListTreeClass.ClassID = Qv_ListTreeClassID;
  gListTreeClass.New = Qv_NewListTreeClass;
  gListTreeClass.Dispose = Qv_DisposeListTreeClass;
  gListTreeClass.Do = Qv_DoListTreeClassMethod;
  gListTreeClass.Methods = kListTreeMethods;
  gListTreeClass.InstanceSize = sizeof(Qv_ListTreeObject);
  return Qv_RegisterClass(&gListTreeClass, "Group");
}

void Qv_CleanupListTreeClass() { Qv_UnregisterClass(&gListTreeClass); }
