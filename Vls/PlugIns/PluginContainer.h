// PluginContainer (class id 0x3E80008, superclass Group): panels on
// vertical pages - a column of page tabs at the left, one visible page, and
// a small menu button above the tabs that adds panels by kind, adds an
// empty page, and saves or restores the panel layout. Every panel window
// holds one. A page's content is, by convention, one drop-accepting
// vertical Group holding the page's panels in order.
//
// | id        | name                   | argument | effect; result                            |
// |-----------|------------------------|----------|-------------------------------------------|
// | 0x3E80012 | Qv_AddPluginPage       | -        | a new, empty page (the visible one); 1    |
// | 0x3E80026 | Qv_GetPluginPageCount  | -        | the number of pages                       |
// | 0x47001E  | Qv_AddTail             | object   | a new page holding it: a plain Group is   |
// |           |                        |          | made drop-accepting, a panel is put in a  |
// |           |                        |          | new drop-accepting group; the page's      |
// |           |                        |          | result                                    |
// Other ids of the collection word 0x47 go to the visible page.
// Qv_StoreChildObjects writes the members of each page in order (so a
// restore makes each of them a page again). Each time the container is
// measured, the tabs of pages that have a panel first and no label yet get
// the panel's tab label (else its title) and picture (not on screens lower
// than 500 pixels); the first measuring shows the first page that holds a
// panel (a page emptied by dragging its panels away stays, behind it).
//
// Menu choices (Qv__PluginContainerCallBack on the button's
// Qv_ClosePopUp): a panel class's name adds a new panel of it at the bottom
// of the visible page; 2 a new page; 4 saves the panel layout; 5 restores
// it in place of the open panel windows.
#pragma once

#include "Qv/main.h"
#include "Vls/PlugIns/RootPlugin.h"

constexpr ULONG Qv_PluginContainerClassID = 0x3E80008;

#define QV_PLUGINCONTAINER_METHODS(M, A) \
  M(Qv_AddPluginPage, 0x3E80012)         \
  M(Qv_GetPluginPageCount, 0x3E80026)

QV_DECLARE_METHODS(QV_PLUGINCONTAINER_METHODS);
QV_METHOD_TABLE(Qv_PluginContainerMethods, Qv_PanelMethodWord, QV_PLUGINCONTAINER_METHODS);

// The menu's small choices (other user data is a panel class name).
enum : ULONG {
  Qv_ContainerChoiceNewPage = 2,
  Qv_ContainerChoiceSaveLayout = 4,
  Qv_ContainerChoiceRestoreLayout = 5,
};

// The menu callback (user data: the container's handle).
void Qv__PluginContainerCallBack(IPTR container, ULONG source, ULONG attribute, IPTR *values);
