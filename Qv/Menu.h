// Menu (class id 0x4F0000, superclass PopUp): a titled menu of a menu bar
// or a window. Its members (MenuItem, Text, Space as separator, groups)
// are its entries; it opens below its title as a toolkit-drawn menu. Only
// one menu is open at a time; moving the pointer along a menu bar while a
// menu is open opens its neighbours, and Left and Right step to them.
//
// Qv_SetMenuItemText / Qv_GetMenuItemText set and read the title (kept by
// pointer). A chosen MenuItem whose check flags are 2 becomes 1 and one of
// 1 becomes 2, before the menu's other listeners hear the choice on
// Qv_ClosePopUp (its value: the chosen object).
//
// MenuBar (class id 0x4B0000): a horizontal row of Menu objects (every
// method goes to its group part).
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_MenuClassID = 0x4F0000;
constexpr ULONG Qv_MenuBarClassID = 0x4B0000;

// The menu open now (0 when none).
ULONG Qv_GetOpenMenu();

ULONG Qv_InitMenuClass(Qv_GlobalData *gd);
void Qv_CleanupMenuClass();
ULONG Qv_InitMenuBarClass(Qv_GlobalData *gd);
void Qv_CleanupMenuBarClass();
