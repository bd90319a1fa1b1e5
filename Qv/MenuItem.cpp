// MenuItem: one entry of a menu (see MenuItem.h).
//
// Its part is a PopUp from the start (placement: right of the item, members
// go into its content), so that an item becomes a sub-menu by receiving
// members without changing its part; an item without members is a plain
// entry. Menus are drawn by the pop-up tracker from the labels, check
// marks, pictures and shortcut texts kept here; the face built here shows
// the same when an item is placed in a window.
#include "Qv/MenuItem.h"

#include <cctype>
#include <cstdio>

#include "Qv/BitMap.h"
#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/PopUp.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/classes.h"
#include "Qv/main.h"

namespace {


struct Qv_MenuItemObject {
  Qv_Object Header;     // Header.SuperHandle: the PopUp part (the face)
  ULONG Picture;        // BitMap, made on demand
  ULONG CheckGlyph;     // VectorImage, made on demand
  ULONG Label;          // Text
  ULONG ArrowGlyph;     // shown once the item holds a sub-menu
  ULONG Owner;          // the Menu it belongs to
  char Shortcut[8];     // "Ctrl+X"
  ULONG CheckFlags;
};


Qv_MenuItemObject *ItemOf(Qv_Object *obj) { return reinterpret_cast<Qv_MenuItemObject *>(obj); }

IPTR PartDo(Qv_MenuItemObject *self, ULONG id, IPTR value = 0) { return Qv_DoMethod(self->Header.SuperHandle, id, value); }

// Puts an object at the front of the face, after a 3-pixel gap.
void AddInFront(Qv_MenuItemObject *self, ULONG object) {
  PartDo(self, Qv_AddHead, object);
  if (ULONG gap = Qv_CreateObject("Space", Qv_SetObjectWidth, 3, Qv_SetObjectHeight, 1)) {
    if (!PartDo(self, Qv_AddHead, gap)) Qv_DisposeObject(gap);
  }
}

IPTR Item_SetImage(Qv_MenuItemObject *self, const char *name) {
  if (!self->Picture) {
    self->Picture = Qv_CreateObject("BitMap", Qv_SetObjectWidth, 16, Qv_SetObjectHeight, 13);
    if (!self->Picture) return 0;
    AddInFront(self, self->Picture);
  }
  Qv_DoMethod(self->Picture, Qv_SetBitMapFile, name);
  Qv_DoMethod(self->Picture, Qv_SetBitMapDisplayWidth, 16);
  Qv_DoMethod(self->Picture, Qv_SetBitMapDisplayHeight, 13);
  return 0;
}

IPTR Item_SetCheck(Qv_MenuItemObject *self, ULONG flags) {
  if (!(flags & (Qv_MenuItemCheckable | Qv_MenuItemChecked))) return self->CheckFlags;
  self->CheckFlags = flags;
  if (!self->CheckGlyph) {
    self->CheckGlyph = Qv_CreateObject("VectorImage", Qv_SetObjectWidth, 12, Qv_SetObjectHeight, 12);
    if (!self->CheckGlyph) return self->CheckFlags;
    AddInFront(self, self->CheckGlyph);
  }
  Qv_DoMethod(self->CheckGlyph, Qv_SetVectorImageType,
              (flags & Qv_MenuItemChecked) ? Qv_VectorCheckMark : Qv_VectorBlank);
  return self->CheckFlags;
}

// Ctrl + the key chooses the item in every window (Qv_ClosePopUp on it).
IPTR Item_SetShortcut(Qv_MenuItemObject *self, IPTR character) {
  const int key = std::toupper(static_cast<int>(character & 0xFF));
  if (!key) return 0;
  const bool first = self->Shortcut[0] == 0;
  std::snprintf(self->Shortcut, sizeof self->Shortcut, "Ctrl+%c", key);
  Qv_AddGlobalShortcutKey(static_cast<ULONG>(key), 1, 0, self->Header.Handle, 1, Qv_ClosePopUp);
  if (first) {
    const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenFreeLabel, self->Shortcut, QV_TOKENS_HGAP(12),
                                       Qv_TokenEnd);
    if (row && !PartDo(self, Qv_AddTail, row)) Qv_DisposeObject(row);
  }
  return 0;
}

// A shortcut choice reaches the owning menu as a pointer choice does.
IPTR Item_Chosen(Qv_MenuItemObject *self) {
  if (PartDo(self, Qv_GetDisableCount) != 0) return 0;
  if (self->Owner) Qv_DoNotify(self->Owner, Qv_ClosePopUp, self->Header.Handle);
  return 0;
}

// The first member turns the item into a sub-menu holder: its face gets
// the arrow, the member goes into the content.
IPTR Item_AddMember(Qv_MenuItemObject *self, ULONG id, IPTR *args) {
  const ULONG member = static_cast<ULONG>(args[0]);
  if (!member) return 0;
  if (!self->ArrowGlyph) {
    self->ArrowGlyph = Qv_CreateObject("VectorImage", Qv_SetVectorImageType, Qv_VectorArrowRight, Qv_SetObjectWidth, 8,
                                       Qv_SetObjectHeight, 10);
    if (self->ArrowGlyph && !PartDo(self, Qv_AddTail, self->ArrowGlyph)) {
      Qv_DisposeObject(self->ArrowGlyph);
      self->ArrowGlyph = 0;
    }
  }
  if (self->Owner) Qv_DoMethod(member, Qv_SetMenuItemOwner, self->Owner);
  PartDo(self, Qv_SetPopUpChildMode, 1);
  const IPTR added = Qv_DoMethodA(self->Header.SuperHandle, id, args);
  PartDo(self, Qv_SetPopUpChildMode, 0);
  return added;
}

IPTR Item_SubMenu(Qv_MenuItemObject *self) {
  const ULONG content = static_cast<ULONG>(PartDo(self, Qv_GetPopUpContent));
  return content && Qv_DoMethod(content, Qv_GetItemCount) ? content : 0;
}

ULONG MenuItem_MakePart(TagItem *) {
  return Qv_CreateObjects(0, Qv_TokenChild, "PopUp", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame,
                          Qv_FrameNoLine2, Qv_SetGroupSelectedFrame, Qv_FrameButton, Qv_SetGroupSpacing, 0,
                          Qv_SetPopUpPos, Qv_PopUpRightOfButton, Qv_TokenChild, "Space", Qv_SetObjectWidth, 22,
                          Qv_SetObjectHeight, 1, Qv_TokenEnd, Qv_TokenFreeLabel, "", Qv_SpaceHFill, Qv_SpaceHGap,
                          23, Qv_TokenEnd);
}

bool MenuItem_Setup(Qv_Object *obj, TagItem *) {
  Qv_MenuItemObject *self = ItemOf(obj);
  self->Label = Qv_FindMemberOfClass(obj->SuperHandle, Qv_TextClassID);
  if (!self->Label) return false;
  Qv_DoMethod(self->Label, Qv_SetDarkColour, Qv_GetGlobalData()->DarkColour);
  Qv_DoMethod(self->Label, Qv_SetTextMode, Qv_TextMenuEntry);
  return true;
}

IPTR Qv_DoMenuItemClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_MenuItemObject *self = ItemOf(obj);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetMenuItemImageName: return Item_SetImage(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_SetMenuItemText: return Qv_DoMethod(self->Label, Qv_SetLabel, args[0]);
    case Qv_GetMenuItemText: return Qv_DoMethod(self->Label, Qv_GetLabel);
    case Qv_SetMenuItemShortcut: return Item_SetShortcut(self, args[0]);
    case Qv_GetMenuItemShortcutText: return reinterpret_cast<IPTR>(self->Shortcut);
    case Qv_SetMenuItemOwner:
      self->Owner = static_cast<ULONG>(args[0]);
      if (ULONG content = static_cast<ULONG>(PartDo(self, Qv_GetPopUpContent))) {
        Qv_DoMethodA(content, Qv_SetMenuItemOwner, args);
      }
      return 0;
    case Qv_SetMenuItemCheck: return Item_SetCheck(self, static_cast<ULONG>(args[0]));
    case Qv_GetMenuItemCheck: return self->CheckFlags;
    case Qv_GetMenuItemSubMenu: return Item_SubMenu(self);
    case Qv_GetMenuItemPicture: return self->Picture;
    case Qv_ClosePopUp:
      if (args[0] == 0) return Item_Chosen(self);
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    case Qv_AddHead:
    case Qv_AddTail: return Item_AddMember(self, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
constexpr qv::ClassInfo kMenuItemInfo{.Name = "MenuItem",
                                      .Super = "PopUp",
                                      .ClassID = Qv_MenuItemClassID,
                                      .InstanceSize = sizeof(Qv_MenuItemObject),
                                      .Do = Qv_DoMenuItemClassMethod,
                                      .Methods = Qv_MenuItemMethods,
                                      .Setup = MenuItem_Setup,
                                      .MakeSuper = MenuItem_MakePart};
using MenuItemClass = qv::ClassOf<kMenuItemInfo>;
}  // namespace

ULONG Qv_InitMenuItemClass(Qv_GlobalData *gd) {
  // An item passes its owner on to its contents, whatever their class.
  Qv_AddQuietMethod(Qv_SetMenuItemOwner);
  return MenuItemClass::Init(gd);
}
void Qv_CleanupMenuItemClass() { MenuItemClass::Cleanup(); }
