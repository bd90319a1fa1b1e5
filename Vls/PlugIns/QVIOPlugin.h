// QVIOPlugin (class id 0x3E8000C, superclass RootPlugin): the load/save
// panel. Two pages: the loaders with the chosen loader's load options and
// an open button, and the savers with the chosen saver's save options and a
// save button. Its choices are the image base's current loader and saver
// (names and I/O objects); the open button loads through the file
// requester with the chosen loader, the save button saves the active image
// with Save As. While open, the panel is the image base's LoadSavePanel.
//
// | id        | name                      | effect; result                          |
// |-----------|---------------------------|-----------------------------------------|
// | 0x3E80016 | Qv_ShowLoadSavePanel      | every stacked group above shows the     |
// | 0x3E80020 |   (also Qv_SetSaveFormat) | panel's page, and the save page shows; 1|
// | 0x10154   | Qv_StoreChildObjects      | 1: the panel's content is never stored  |
// Everything else goes to RootPlugin.
//
// The rows list the I/O library's loaders and savers lists (restored from
// Data/LoadersList.QvStr and Data/SaversList.QvStr when the library
// starts). Runs on the thread of the window that shows it.
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

constexpr ULONG Qv_QVIOPluginClassID = 0x3E8000C;
// Either id brings the panel forward with its save page.
constexpr ULONG Qv_ShowLoadSavePanel = 0x3E80016;
constexpr ULONG Qv_ShowLoadSavePanelSave = 0x3E80020;

// The rows' and buttons' user words.
enum : ULONG {
  Qv_QVIOPluginLoaders = 1,
  Qv_QVIOPluginSavers = 2,
  Qv_QVIOPluginOpen = 5,
};

// The panel's choices: a loader or saver row chosen, or the open button
// released (by the source's user word).
void Qv__QVIOPluginCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
