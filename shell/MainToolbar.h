// The main window: a borderless toolbar across the top of the screen. From
// left to right it holds the file buttons (New, Open, Save), the tools (each
// a group with its ToolButton, made by class name, so a tool that is not
// registered leaves no gap), the layer buttons (Fill Layer, Clear Layer,
// Fix, AutoRedo), the toolbar panels (by class name: the paint-mode
// selector and the undo/redo panel; more join by their name in the list in
// MainToolbar.cpp) and a stretching filler at the right end that tells when
// the window was first drawn.
//
// Each button offers a command of the menus (Qv_ToolbarCommands): pressed, it
// goes to the command dispatcher (shell/MenuFunc.h) as a menu pick of the
// active image would, and it is greyed while its command is (what the
// command needs, its row in shell/menucommands.h). AutoRedo is a toggle
// whose state is the image base's AutoRedo flag. Closing the window asks
// whether to quit.
#pragma once

#include "host/exec/types.h"
#include "shell/menucommands.h"

// The objects start-up keeps of the main window tree.
struct Qv_MainToolbar {
  ULONG app = 0, screen = 0, window = 0;
  ULONG rows = 0;  // the window's rows: the menu bar, then the toolbar
  ULONG fileGroup = 0, newButton = 0, openButton = 0, saveButton = 0;
  ULONG tools = 0;  // the group of the tools and the tool-like panels
  ULONG layers = 0;  // the layer buttons' group
  ULONG fillLayer = 0, clearLayer = 0, fix = 0, autoRedo = 0;
  ULONG panels = 0;  // the group of the toolbar panels
  ULONG modeSelector = 0;  // the paint-mode selector among them
  ULONG filler = 0;  // the right-hand filler group
  ULONG workArea = 0;  // the stretching part of the filler (fires Qv_WorkAreaShown)
};

// The toolbar's buttons and the commands they offer (a button's callback
// gets its command as user data).
struct Qv_ToolbarCommand {
  ULONG Qv_MainToolbar::*button;
  Qv_MenuCommand command;
};
inline constexpr Qv_ToolbarCommand Qv_ToolbarCommands[] = {
    {&Qv_MainToolbar::newButton, MENU_NEW},          {&Qv_MainToolbar::openButton, MENU_OPEN},
    {&Qv_MainToolbar::saveButton, MENU_SAVE},        {&Qv_MainToolbar::fillLayer, MENU_FILL_LAYER},
    {&Qv_MainToolbar::clearLayer, MENU_CLEAR_LAYER}, {&Qv_MainToolbar::fix, MENU_FIX},
    {&Qv_MainToolbar::autoRedo, MENU_AUTO_REDO},
};

// The smallest screen width that shows the file buttons, and the width from
// which the filler gets a space of its own (width - Qv_ToolbarFullWidth).
constexpr LONG Qv_ToolbarFullWidth = 800;
constexpr LONG Qv_ToolbarFillerFrom = 821;

// Builds App, Screen and the main window with the toolbar, its tools and
// panels; the DrawTool starts selected. 1 when the tree was made (the parts
// in *bar); 0, with nothing made, otherwise.
ULONG Qv_CreateMainToolbar(Qv_MainToolbar *bar);
// Connects the buttons to Qv__ToolbarEvent and the window's close request
// to the quit question.
void Qv_WireMainToolbar(const Qv_MainToolbar &bar);
// Puts the menu bar above the toolbar, its choices and the screen's menu
// picks going to the command dispatcher, gives the image control panels
// the same menus and greys the toolbar's buttons with their commands. The
// menu bar, or 0 when it could not be made.
ULONG Qv_AddMainMenus(const Qv_MainToolbar &bar);
// Fits the toolbar to a screen `width` pixels wide: below 800 the file
// buttons are hidden; the window is as wide as the screen at its top edge;
// from 821 the filler holds a space of up to width - 800 (it gives way to
// the toolbar's panels as they grow). Returns that width (0 when no space
// was added).
LONG Qv_FitToolbarToScreen(const Qv_MainToolbar &bar, LONG width);

// The buttons' callback (Qv_NotifyCallBack).
void Qv__ToolbarEvent(IPTR userWord, ULONG source, ULONG attribute, IPTR *values);

// The class names of the tools shown, in their order.
const char *const *Qv_ToolbarToolNames(ULONG *count);
