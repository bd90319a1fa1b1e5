// PluginContainerWindow (class id 0x3E80014, superclass Window): the
// floating window that holds one panel container. Made by floating a panel,
// by a new panel opened floating, and by restoring the panel layout; it
// lives in the layout root (Vls/PlugIns/PanelLayout.h), which the snapshot
// stores. Its place and size are its stored attributes.
//
// | id        | name                       | argument | effect; result                        |
// |-----------|----------------------------|----------|---------------------------------------|
// | 0x3E80046 | Qv_ClosePlugin             | -        | the close request (Algorithms below);0|
// | 0x3E80360 | Qv_SetPanelWindowX / Y     | pixels   | the window's place (as Qv_SetWindowX  |
// | 0x3E80362 |                            |          | and Y); stored                        |
// | 0x3E80364 | Qv_SetPanelWindowW / H     | pixels   | its size; stored                      |
// | 0x3E80366 |                            |          |                                       |
// Everything else goes to the Window part; opening (Qv_OpenObject,
// Qv_OpenWindow) titles the window first.
//
// Title: the title of the first panel it holds (first page, top panel), so
// that each window says what it holds; "Options" while it holds none.
// Panels moving in and out retitle their windows (Qv_TitlePanelWindow).
//
// Closing (the close box fires Qv_CloseWindow, which sends Qv_ClosePlugin):
// the last panel window asks the root image whether to quit the program
// and stays; the window holding the mode options, the tool options or the
// image control panel says that it cannot be closed and stays; any other
// leaves the layout at once and is disposed, with its panels, once the
// close event has ended.
#pragma once

#include "Qv/main.h"
#include "Vls/PlugIns/RootPlugin.h"

constexpr ULONG Qv_PluginContainerWindowClassID = 0x3E80014;

#define QV_PLUGINCONTAINERWINDOW_METHODS(M, A)                                                            \
  A(Qv_SetPanelWindowX, 0x3E80360, Qv_MethodSetter, Qv_GetPanelWindowX, Qv_FormatLong, -32768, 32767)      \
  A(Qv_GetPanelWindowX, 0x3E80361, Qv_MethodStoredGetter, Qv_SetPanelWindowX, Qv_FormatLong, QV_ANY)       \
  A(Qv_SetPanelWindowY, 0x3E80362, Qv_MethodSetter, Qv_GetPanelWindowY, Qv_FormatLong, -32768, 32767)      \
  A(Qv_GetPanelWindowY, 0x3E80363, Qv_MethodStoredGetter, Qv_SetPanelWindowY, Qv_FormatLong, QV_ANY)       \
  A(Qv_SetPanelWindowW, 0x3E80364, Qv_MethodSetter, Qv_GetPanelWindowW, Qv_FormatLong, 0, 32767)           \
  A(Qv_GetPanelWindowW, 0x3E80365, Qv_MethodStoredGetter, Qv_SetPanelWindowW, Qv_FormatLong, QV_ANY)       \
  A(Qv_SetPanelWindowH, 0x3E80366, Qv_MethodSetter, Qv_GetPanelWindowH, Qv_FormatLong, 0, 32767)           \
  A(Qv_GetPanelWindowH, 0x3E80367, Qv_MethodStoredGetter, Qv_SetPanelWindowH, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_PLUGINCONTAINERWINDOW_METHODS);
QV_METHOD_TABLE(Qv_PluginContainerWindowMethods, Qv_PanelMethodWord, QV_PLUGINCONTAINERWINDOW_METHODS);

// Titles the panel window that holds `object` (any object inside it, its
// Window part or the window itself) after its first panel. On the window's
// thread or before it opens; nothing for an object in no panel window.
void Qv_TitlePanelWindow(ULONG object);
