// The main window's menu bar, the menus of the image control panel's four
// menu buttons, and the program-wide shortcuts, all built from one set of
// item tables (mainmenu.cpp). Every item carries its command id as user
// data; a choice reaches the dispatcher (shell/MenuFunc.h).
//
// The bar is one MenuBar of File, Edit, Image, Layer and Help. While an
// image is active it is the full bar; while none is, the reduced bar shows
// File, Edit and Help only (the same menus, so an item greyed in one is grey
// in the other) and the items that need an image are grey. The window that
// holds the bar is laid out again on every switch.
#pragma once

#include <vector>

#include "shell/menucommands.h"

// Builds the bar (once; a second call returns the same one) with its items
// in the no-image state, registers the shortcuts once and routes its
// choices, and the menu picks of `screen` (F1 among them), to the
// dispatcher. The MenuBar object, for the main window; 0 when it could not
// be made.
ULONG Qv__BuildMainMenus(ULONG screen);
// The bar built, or 0.
ULONG Qv_GetMainMenuBar();
// Forgets the bar (its window disposed it); for the end of the run.
void Qv__ForgetMainMenus();

// Fills `popup` (a PopUp of the image control panel, or any object that
// takes MenuItem members) with the items of one panel menu; each choice
// is routed to the dispatcher with that target. 1 when every item was made.
ULONG Qv_BuildPanelMenu(ULONG popup, Qv_MenuTarget target);

// Item state by command id, on every item of the bar and the panel menus
// that carries the id, and on the controls added for it.
void Qv_SetMenuCommandEnabled(ULONG id, bool enabled);
bool Qv_IsMenuCommandEnabled(ULONG id);
void Qv_SetMenuCommandChecked(ULONG id, bool checked);
void Qv_SetMenuCommandLabel(ULONG id, const char *label);
// The items made for a command id (bar first, then panel menus), and the
// controls added for it.
std::vector<ULONG> Qv_MenuItemsOf(ULONG id);
// Another control that offers command `id` (a toolbar button): it is greyed
// and restored with the command's items from now on, until the menus are
// forgotten.
void Qv_AddCommandControl(ULONG id, ULONG control);

// The no-image state (grey what needs an image; what needs a listed image
// stays while the image list still holds one) and the image state (all
// enabled), each command by what its row in menucommands.h says it needs.
// Both are idempotent.
void Qv_SetMenuNoImageState(bool imagesListed);
void Qv_SetMenuImageState();
// Whether the bar is the full one (the image state).
bool Qv_MainMenuIsFull();

// The item labels that follow the current layer: item 88 says "Hide
// Layer" for a shown layer and "Show Layer" for a hidden one; item 86
// follows whether the current view's window is open; item 160 is enabled
// and checked for an image layer by its preserve-transparency flag, and
// unchecked and grey otherwise.
void Qv_UpdateLayerMenuItems(bool layerShown, bool viewOpen, bool imageLayer, bool preserveTransparency);
