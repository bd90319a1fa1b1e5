// MenuItem (class id 0x180000, superclass PopUp): one entry of a menu: a
// label, an optional picture or check mark in front, the "Ctrl+X" text of
// its shortcut behind. An item that receives members becomes a sub-menu
// that opens to its right.
//
// | id       | name                       | argument  | effect                                  |
// |----------|----------------------------|-----------|-----------------------------------------|
// | 0x18000A | Qv_SetMenuItemImageName    | file name | a 16 x 13 picture in front of the label |
// | 0x18001E | Qv_SetMenuItemText         | text      | the label (kept, not copied)            |
// | 0x180028 | Qv_GetMenuItemText         | -         | the label                               |
// | 0x180032 | Qv_SetMenuItemShortcut     | character | Ctrl + that key chooses the item        |
// | 0x18005A | Qv_SetMenuItemOwner        | Menu      | the menu it belongs to (passed on to the|
// |          |                            |           | members of a sub-menu)                  |
// | 0x180078 | Qv_SetMenuItemCheck        | flags     | bit 1 checked, bit 0 checkable but not  |
// |          |                            |           | checked; 0 keeps the mark as it is      |
// | 0x180082 | Qv_GetMenuItemCheck        | -         | the check flags                         |
// | 0x18008C | Qv_GetMenuItemShortcutText | -         | "Ctrl+X", or "" without a shortcut      |
// | 0x180096 | Qv_GetMenuItemSubMenu      | -         | the sub-menu's entries, 0 for a leaf    |
// | 0x1800A0 | Qv_GetMenuItemPicture      | -         | its BitMap picture, 0 for none          |
// Qv_ClosePopUp (no argument) on an enabled item: chosen through its
// shortcut; its menu hears it as a choice made with the pointer.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_MenuItemClassID = 0x180000;

#define QV_MENUITEM_METHODS(M, A)                                                                        \
  A(Qv_SetMenuItemImageName, 0x18000A, Qv_MethodSetter, 0, Qv_FormatString, QV_ANY)                      \
  A(Qv_SetMenuItemText, 0x18001E, Qv_MethodSetter, Qv_GetMenuItemText, Qv_FormatString, QV_ANY)          \
  A(Qv_GetMenuItemText, 0x180028, Qv_MethodStoredGetter, Qv_SetMenuItemText, Qv_FormatString, QV_ANY)    \
  A(Qv_SetMenuItemShortcut, 0x180032, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                         \
  M(Qv_IgnoredMenuItemWord, 0x18003C)                                                                  \
  M(Qv_SetMenuItemOwner, 0x18005A)                                                                     \
  A(Qv_SetMenuItemCheck, 0x180078, Qv_MethodSetter, Qv_GetMenuItemCheck, Qv_FormatLong, 0, 3)            \
  A(Qv_GetMenuItemCheck, 0x180082, Qv_MethodStoredGetter, Qv_SetMenuItemCheck, Qv_FormatLong, QV_ANY)    \
  M(Qv_GetMenuItemShortcutText, 0x18008C)                                                              \
  M(Qv_GetMenuItemSubMenu, 0x180096)                                                                   \
  M(Qv_GetMenuItemPicture, 0x1800A0)

QV_DECLARE_METHODS(QV_MENUITEM_METHODS);
QV_METHOD_TABLE(Qv_MenuItemMethods, Qv_MenuItemClassID, QV_MENUITEM_METHODS);

// Check flags.
enum : ULONG {
  Qv_MenuItemCheckable = 1,
  Qv_MenuItemChecked = 2,
};

ULONG Qv_InitMenuItemClass(Qv_GlobalData *gd);
void Qv_CleanupMenuItemClass();
