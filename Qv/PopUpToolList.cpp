// PopUpToolList: a chooser of one tool from a set of pictures (see
// PopUpToolList.h).
//
// The object is a PopUp in child mode: its face is one 16 x 16 BitMap
// that shares the active tool's picture, and the tools live in the
// PopUp's content, shown in a pop-up window to the right of the face.
#include "Qv/PopUpToolList.h"

#include "Qv/BitMap.h"
#include "Qv/Button.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/PopUp.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {

constexpr LONG kPictureSide = 16;
constexpr LONG kContentBorder = 2;
// Rows of tools nest no deeper than this.
constexpr int kMaxDepth = 8;

struct Qv_PopUpToolListObject {
  Qv_Object Header;   // Header.SuperHandle: the PopUp part
  ULONG Active;       // the chosen tool; 0 before a choice
  ULONG Face;         // BitMap sharing the active tool's picture
  UBYTE Shown;        // drawn once: the face shows a picture
};

Qv_PopUpToolListObject *ToolListOf(Qv_Object *obj) { return reinterpret_cast<Qv_PopUpToolListObject *>(obj); }

Qv_PopUpToolListObject *ToolListOfHandle(IPTR handle) {
  Qv_Object *obj = Qv_GetObjectInstance(static_cast<ULONG>(handle));
  return obj && obj->Class && obj->Class->ClassID == Qv_PopUpToolListClassID ? ToolListOf(obj) : nullptr;
}

ULONG Content(Qv_PopUpToolListObject *self) {
  return static_cast<ULONG>(Qv_DoMethod(self->Header.SuperHandle, Qv_GetPopUpContent));
}

ULONG FirstMember(ULONG group) { return static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem)); }

// A tool: a Button whose first member is a BitMap.
bool IsTool(ULONG object) {
  return object && Qv_GetObjectClassID(object) == Qv_ButtonClassID &&
         Qv_GetObjectClassID(FirstMember(object)) == Qv_BitMapClassID;
}

// The first tool of a group, depth first through rows.
ULONG FirstTool(ULONG group, int depth = 0) {
  if (depth > kMaxDepth) return 0;
  for (ULONG m = FirstMember(group); m; m = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, m))) {
    if (IsTool(m)) return m;
    if (Qv_GetObjectClassID(m) == Qv_GroupClassID) {
      if (ULONG tool = FirstTool(m, depth + 1)) return tool;
    }
  }
  return 0;
}

bool InContent(Qv_PopUpToolListObject *self, ULONG object) {
  const ULONG content = Content(self);
  ULONG parent = Qv_GetParentObject(object);
  for (int depth = 0; parent && depth <= kMaxDepth; ++depth, parent = Qv_GetParentObject(parent)) {
    if (parent == content) return true;
  }
  return false;
}

ULONG ActiveTool(Qv_PopUpToolListObject *self) { return self->Active ? self->Active : FirstTool(Content(self)); }

// The face shows the tool's picture (nothing for 0).
void ShowTool(Qv_PopUpToolListObject *self, ULONG tool) {
  self->Active = tool;
  if (tool) Qv_DoMethod(self->Face, Qv_ShareBitMap, FirstMember(tool));
  else Qv_DoMethod(self->Face, Qv_SetBitMapDisplay, 0);
}

IPTR PopUpToolList_SetActive(Qv_PopUpToolListObject *self, ULONG tool, bool notify) {
  if (!IsTool(tool) || !InContent(self, tool)) return 0;
  ShowTool(self, tool);
  const ULONG top = Qv_GetTopMostObject(self->Header.Handle);
  Qv_DoMethod(top, Qv_DrawObject);
  if (notify) Qv_DoNotify(top, Qv_SetPopUpToolListActive, tool);
  return 1;
}

// The PopUp closed with a choice.
void OnClose(IPTR user, ULONG, ULONG, IPTR *values) {
  if (Qv_PopUpToolListObject *self = ToolListOfHandle(user)) {
    PopUpToolList_SetActive(self, static_cast<ULONG>(values[0]), true);
  }
}

// Tools go to the content; when the active tool leaves, the face falls
// back to the first tool left (or to nothing).
IPTR PopUpToolList_ListMethod(Qv_PopUpToolListObject *self, ULONG id, IPTR *args) {
  const IPTR result = Qv_DoMethodA(self->Header.SuperHandle, id, args);
  if (id == Qv_Remove && self->Active && !InContent(self, self->Active)) {
    ShowTool(self, 0);
    if (self->Shown) ShowTool(self, FirstTool(Content(self)));
  } else if (self->Shown && !self->Active) {
    ShowTool(self, FirstTool(Content(self)));
  }
  return result;
}

IPTR PopUpToolList_Draw(Qv_PopUpToolListObject *self, IPTR *args) {
  if (!self->Shown) {
    self->Shown = 1;
    if (!self->Active) ShowTool(self, FirstTool(Content(self)));
  }
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_DrawObject, args);
}

ULONG PopUpToolList_MakePart(TagItem *) {
  return Qv_CreateObject("PopUp", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, Qv_FrameNoLine2,
                         Qv_SetGroupSelectedFrame, Qv_FrameButtonPressed, Qv_SetGroupSpacing, 0, Qv_SetPopUpPos,
                         Qv_PopUpRightOfButton);
}

bool PopUpToolList_Setup(Qv_Object *obj, TagItem *) {
  Qv_PopUpToolListObject *self = ToolListOf(obj);
  const ULONG part = obj->SuperHandle;
  self->Face = Qv_AddObject(part, "BitMap", Qv_SetObjectWidth, kPictureSide, Qv_SetObjectHeight, kPictureSide);
  if (!self->Face) return false;
  Qv_DoMethod(part, Qv_SetPopUpChildMode, 1);
  Qv_DoMethod(part, Qv_SetGroupFrame, 1);  // the content's frame, from now on
  Qv_DoMethod(Content(self), Qv_SetGroupBorder, kContentBorder);
  Qv_AddCallBackNotify(obj->Handle, Qv_ClosePopUp, Qv_EveryValue, OnClose, obj->Handle);
  return true;
}

// The face lets go of the shared picture before the tools go.
void PopUpToolList_Release(Qv_Object *obj) {
  Qv_PopUpToolListObject *self = ToolListOf(obj);
  if (self->Face) Qv_DoMethod(self->Face, Qv_SetBitMapDisplay, 0);
  self->Active = 0;
}

IPTR Qv_DoPopUpToolListClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_PopUpToolListObject *self = ToolListOf(obj);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  if ((id >> 16) == (Qv_LinkedListClassID >> 16)) return PopUpToolList_ListMethod(self, id, args);
  switch (id) {
    case Qv_GetPopUpToolListActive: return ActiveTool(self);
    case Qv_SetPopUpToolListActive: return PopUpToolList_SetActive(self, static_cast<ULONG>(args[0]), false);
    case Qv_DrawObject: return PopUpToolList_Draw(self, args);
    case Qv_SelectObject:
      // Without tools there is nothing to show.
      if (!FirstMember(Content(self))) return 0;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_HandleIDCMP:
      if (!FirstMember(Content(self))) return 2;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kPopUpToolListInfo{.Name = "PopUpToolList",
                                           .Super = "PopUp",
                                           .ClassID = Qv_PopUpToolListClassID,
                                           .InstanceSize = sizeof(Qv_PopUpToolListObject),
                                           .Do = Qv_DoPopUpToolListClassMethod,
                                           .Methods = Qv_PopUpToolListMethods,
                                           .Setup = PopUpToolList_Setup,
                                           .Release = PopUpToolList_Release,
                                           .MakeSuper = PopUpToolList_MakePart};
using PopUpToolListClass = qv::ClassOf<kPopUpToolListInfo>;

}  // namespace

ULONG Qv_InitPopUpToolListClass(Qv_GlobalData *gd) { return PopUpToolListClass::Init(gd); }
void Qv_CleanupPopUpToolListClass() { PopUpToolListClass::Cleanup(); }
