// FileListEntry (class id 0x5C0000, superclass ListTreeItem): the file
// requester's file list, one object drawing one row per file of its
// Qv_FileEntryList (Qv/FileListModel.h), inside a ListTree that scrolls it.
//
// Display modes: 0 small thumbnails (a 64 x 48 cell and three lines: name,
// picture size, file size), 1 no thumbnails (name and size on one line), 2
// large thumbnails (a 166 x 122 cell, the name below), 4 browser (as 2 with
// the name up to its first '.', rows 100 wide). Only the rows inside the
// list's clip region are drawn, so a folder of many thousand files draws as
// fast as one of a few.
//
// A press on a row selects it. In a list that allows several rows the
// qualifier decides: Ctrl adds a row or takes a selected one out, Shift
// selects the run from the row pressed before, a plain press selects only
// this row, and a plain press on a selected row confirms it
// (Qv_ActivateObject). Each press fires Qv_SelectObject with the row's
// Qv_FileListRecord. The rows' selected flags are the selection; the
// enclosing ListTree holds the row pressed last.
//
// Methods: Qv_GetFileListEntries (the Qv_FileEntryList), Qv_RedrawFileListEntry
// (record, generation: redraws that row when it is still of the listing
// shown; from any thread), Qv_SetFileListMode (a display mode; 0 sets the
// cells to 64 x 48, 2 and 4 to 166 x 122), Qv_FileListRowsChanged (lays out
// and draws anew, from the top). The file requester's sort id carries this
// class's word. The class has a word of its own: a class id names one class
// (NumericEdit is 0x5A0000), so that a search by class id or a method's
// class word never finds the wrong one.
// Root ids: Qv_AskObjectSize (height: rows x row height), Qv_DrawObject,
// Qv_HandleIDCMP, Qv_StoreChildObjects (1); Qv_SelectObject and
// Qv_DeselectObject answer 0.
#pragma once

#include <atomic>

#include "Qv/main.h"

struct Qv_FileListRecord;

constexpr ULONG Qv_FileListEntryClassID = 0x5C0000;

#define QV_FILELISTENTRY_METHODS(M, A)                                                                \
  M(Qv_GetFileListEntries, 0x5C0014)                                                                 \
  M(Qv_RedrawFileListEntry, 0x5C001E)                                                                \
  A(Qv_SetFileListMode, 0x5C0028, Qv_MethodSetter | Qv_MethodRedraws, Qv_GetFileListMode, Qv_FormatLong, \
    0, 4)                                                                                            \
  A(Qv_GetFileListMode, 0x5C0032, Qv_MethodStoredGetter, Qv_SetFileListMode, Qv_FormatLong, QV_ANY)    \
  M(Qv_SetFileRequesterSortMode, 0x5C003C)                                                           \
  M(Qv_FileListRowsChanged, 0x5C0046)

QV_DECLARE_METHODS(QV_FILELISTENTRY_METHODS);
QV_METHOD_TABLE(Qv_FileListEntryMethods, Qv_FileListEntryClassID, QV_FILELISTENTRY_METHODS);

// Display modes.
enum : ULONG {
  Qv_FileListSmall = 0,
  Qv_FileListNone = 1,
  Qv_FileListLarge = 2,
  Qv_FileListBrowser = 4,
};

// The file requester's settings, shared by every requester of the program
// (the preferences set them; each is read when it is used).
struct Qv_FileRequesterSettings {
  std::atomic<ULONG> displayMode{Qv_FileListSmall};
  std::atomic<ULONG> sortMode{0};
  std::atomic<ULONG> cellWidth{64}, cellHeight{48};          // of the display mode in use
  std::atomic<ULONG> thumbWidth{160}, thumbHeight{120};       // thumbnails made
  std::atomic<ULONG> createThumbnails{1};
};
Qv_FileRequesterSettings &Qv_GetFileRequesterSettings();

ULONG Qv_InitFileListEntryClass(Qv_GlobalData *gd);
void Qv_CleanupFileListEntryClass();
