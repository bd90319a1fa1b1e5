// PaintModeSelectorPlugin (class id 0x3E80005, superclass RootPlugin): the
// paint mode of the current paint layer, shown in a menu button with two
// arrow buttons beside it. The menu lists the modes by category (for 8-bit
// or float images, after the current layer's image); its entry
// "(Uncategorised)" shows every mode in one list instead, "(Categorised)"
// goes back. The arrows step through the complete list, wrapping at either
// end and stepping over separators and those two entries. A choice becomes
// the image base's current paint-mode name and is queued to the paint
// layer as Qv_SetLayerMode. The label keeps one width whatever mode it
// names (a longer name is shown cut, ending in "..."), so that what follows
// it in the toolbar stays where it is.
//
// The lists are stored-object text in the data folder: Data/ModeList.QvStr
// and Data/ModeListHDR.QvStr by category, Data/CompleteModeList.QvStr and
// Data/CompleteModeListHDR.QvStr complete. A list's top object is a group;
// a MenuItem's object name is the mode's name (its text when it has none),
// its text the label shown. A missing file leaves its list empty.
//
// | id      | name                | effect                                     |
// |---------|---------------------|--------------------------------------------|
// | 0x10082 | Qv_AskObjectSize    | in a horizontal group the header is hidden |
// |         |                     | (once), then passed on                     |
// | 0x10154 | Qv_StoreChildObjects| 1: the panel is stored as its class name   |
// Everything else goes to RootPlugin.
//
// Threads: the callback runs on the thread of the window that shows the
// panel (the root image's notifications are posted there) and holds the
// active image's shared lock while it runs.
#pragma once

#include <cstddef>

#include "host/exec/types.h"

constexpr ULONG Qv_PaintModeSelectorPluginClassID = 0x3E80005;

// The user words of the menu button and the arrows.
enum : ULONG {
  Qv_ModeSelectorMenu = 0,
  Qv_ModeSelectorNext = 1,
  Qv_ModeSelectorPrevious = 2,
};

// The longest mode name and label kept (with the terminating zero).
constexpr size_t Qv_ModeNameSize = 128;

// The name of a list entry: its object name, else its text; null for a
// member that is no MenuItem.
const char *Qv__ModeEntryName(ULONG entry);
// The label of the mode `name` in the list (the first entry of that name),
// or the name itself when the list has none.
const char *Qv__FindModeLabel(ULONG list, const char *name);
// The entry one step from the entry named `current` towards the next
// (direction 1) or previous (-1) member, wrapping at either end and going
// on over members that are no mode (separators, the switching entries);
// 0 when no entry has that name or the list holds no other mode.
ULONG Qv__StepModeList(ULONG list, const char *current, int direction);
// How many menu rows fit on the screen: (height - 50) over the height of a
// row of the measuring drawing context; 0 without one.
ULONG Qv__ModeMenuRows();

// The label's widths: the narrowest fits the toolbar on an 800-pixel
// screen, the widest holds the name of every mode the lists hold (in the
// program's font).
constexpr LONG Qv_ModeLabelNarrowest = 76, Qv_ModeLabelWidest = 180;
// Gives the label of the selector the width asked for, kept between the
// two; the width it keeps (0 for an object that is no selector). Before
// its window opens.
LONG Qv__SetModeLabelWidth(ULONG selector, LONG width);

// The panel's notification callback (Qv_NotifyCallBack), user data the
// panel.
void Qv__PaintModeSelectorCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
