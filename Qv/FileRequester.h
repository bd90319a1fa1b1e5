// FileRequester (class id 0x4E0000, superclass Group): the toolkit's file
// requester, used for every request for a file or a folder (there is no
// other dialog on Linux). It holds a tool row (display mode, refresh, clear
// the thumbnail database, sort order), the folder tree (DirTree), the file
// list (a FileListEntry in a ListTree), the path and name fields, the
// caller's extra object and the Ok and Cancel buttons.
//
// Paths are kept whole, with '/' as their separator. A worker thread of
// the requester reads the drawer and makes the thumbnails (through the
// thumbnail database, Qv/ThumbnailDatabase.h), so the window's thread never
// waits for the file system; it reads again only when the drawer's time or
// its names changed, or when the order, the filter or a refresh asks.
//
// Requests go through Qv_FileRequest (Qv/FileRequest.h). The methods set
// and read the drawer (a new one is read), the name field (a change is
// notified), the title and pattern (kept by pointer; the pattern does not
// filter), the flags (bit 1 browser mode), the caller's extra object (it
// stays the caller's), the drawers-only choice; Qv_DoFileRequest runs the
// window (1 = Ok; Ok with a name in a folder that does not exist, or for a
// save in one the user may not write to, says so in a message box that
// names the folder and leaves the request open with the name); Qv_FileRequesterChoice is a tool-row choice. Ids of other
// classes it answers: Qv_SetFileRequesterSortMode (Qv/FileListEntry.h: 0
// name, 1 date, 2 size), and of Qv/ListTree.h Qv_SetListTreeMultiSelect
// (clears the selection), Qv_GetFirstSelected (the first chosen name, else
// the name field's text, else NULL) and Qv_GetNextSelected (the name after
// one returned before). The names handed out stay valid until the requester
// runs again or is disposed. Qv_FileRequesterPathTyped takes the text
// confirmed in the path field ("~" the home folder, a relative path from
// the drawer): an existing folder becomes the drawer, anything else gives
// the field the drawer back. The drawer read is the calling thread's own
// copy (the window's thread may change the drawer meanwhile), valid until
// that thread reads a drawer again.
#pragma once

#include "Qv/FileListEntry.h"
#include "Qv/ListTree.h"
#include "Qv/main.h"

constexpr ULONG Qv_FileRequesterClassID = 0x4E0000;

#define QV_FILEREQUESTER_METHODS(M, A)                                                                      \
  A(Qv_SetFileRequesterDrawer, 0x4E001E, Qv_MethodSetter, Qv_GetFileRequesterDrawer, Qv_FormatString, QV_ANY) \
  A(Qv_GetFileRequesterDrawer, 0x4E0028, Qv_MethodGetter, Qv_SetFileRequesterDrawer, Qv_FormatString, QV_ANY) \
  A(Qv_SetFileRequesterFile, 0x4E0032, Qv_MethodSetter, Qv_GetFileRequesterFile, Qv_FormatString, QV_ANY)     \
  A(Qv_GetFileRequesterFile, 0x4E003C, Qv_MethodGetter, Qv_SetFileRequesterFile, Qv_FormatString, QV_ANY)     \
  M(Qv_DoFileRequest, 0x4E0046)                                                                            \
  A(Qv_SetFileRequesterTitle, 0x4E0064, Qv_MethodSetter, Qv_GetFileRequesterTitle, Qv_FormatString, QV_ANY)   \
  A(Qv_GetFileRequesterTitle, 0x4E006E, Qv_MethodGetter, Qv_SetFileRequesterTitle, Qv_FormatString, QV_ANY)   \
  A(Qv_SetFileRequesterFlags, 0x4E0078, Qv_MethodSetter, Qv_GetFileRequesterFlags, Qv_FormatHex, 0, 7)        \
  A(Qv_GetFileRequesterFlags, 0x4E0082, Qv_MethodGetter, Qv_SetFileRequesterFlags, Qv_FormatHex, QV_ANY)      \
  M(Qv_FileRequesterEntryChosen, 0x4E00A0)                                                                 \
  M(Qv_SetFileRequesterExtra, 0x4E00AA)                                                                    \
  M(Qv_GetFileRequesterNameEdit, 0x4E00BE)                                                                 \
  M(Qv_FileRequestHandlePtr, 0x4E00C8)                                                                     \
  A(Qv_SetFileRequesterDrawersOnly, 0x4E00E6, Qv_MethodSetter, Qv_GetFileRequesterDrawersOnly, Qv_FormatLong, \
    0, 1)                                                                                                  \
  A(Qv_GetFileRequesterDrawersOnly, 0x4E00F0, Qv_MethodStoredGetter, Qv_SetFileRequesterDrawersOnly,        \
    Qv_FormatLong, QV_ANY)                                                                                 \
  A(Qv_SetFileRequesterPattern, 0x4E00FA, Qv_MethodSetter, Qv_GetFileRequesterPattern, Qv_FormatString,     \
    QV_ANY)                                                                                                \
  A(Qv_GetFileRequesterPattern, 0x4E0104, Qv_MethodGetter, Qv_SetFileRequesterPattern, Qv_FormatString,     \
    QV_ANY)                                                                                                \
  M(Qv_FileRequesterTreeChoice, 0x4E0110)                                                                  \
  M(Qv_FileRequesterChoice, 0x4E011A)                                                                      \
  M(Qv_FileRequesterIdle, 0x4E0124)                                                                        \
  M(Qv_GetFileRequesterScanState, 0x4E012E)                                                                \
  M(Qv_ListFileRequesterDrawer, 0x4E0138)                                                                  \
  M(Qv_FileRequesterPathTyped, 0x4E0142)

QV_DECLARE_METHODS(QV_FILEREQUESTER_METHODS);
QV_METHOD_TABLE(Qv_FileRequesterMethods, Qv_FileRequesterClassID, QV_FILEREQUESTER_METHODS);

// Flags (Qv_SetFileRequesterFlags and the flags of Qv_FileRequest).
enum : ULONG {
  Qv_FileRequestSave = 1,
  Qv_FileRequestBrowser = 2,
  Qv_FileRequestKeep = 4,   // open requests reuse one requester
};

// Tool-row choices (Qv_FileRequesterChoice).
enum : ULONG {
  Qv_ChoiceNoThumbnails = 1,
  Qv_ChoiceSmallThumbnails,
  Qv_ChoiceLargeThumbnails,
  Qv_ChoiceTaggedOnly,        // only files the user cannot write
  Qv_ChoiceCreateThumbnails,  // switches making thumbnails on and off
  Qv_ChoiceClearDatabase,
  Qv_ChoiceRefresh,
  Qv_ChoiceOk,
  Qv_ChoiceCancel,
};

ULONG Qv_InitFileRequesterClass(Qv_GlobalData *gd);
void Qv_CleanupFileRequesterClass();
