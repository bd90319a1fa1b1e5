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
// Requests go through Qv_FileRequest (Qv/FileRequest.h); the methods:
// | id       | name                            | argument   | result                  |
// |----------|---------------------------------|------------|-------------------------|
// | 0x4E001E | Qv_SetFileRequesterDrawer       | path       | lists it when it is new |
// | 0x4E0028 | Qv_GetFileRequesterDrawer       | -          | the drawer              |
// | 0x4E0032 | Qv_SetFileRequesterFile         | name       | name field; notified    |
// | 0x4E003C | Qv_GetFileRequesterFile         | -          | the name field's text   |
// | 0x4E0046 | Qv_DoFileRequest                | -          | runs the window; 1 = Ok |
// | 0x4E0064 | Qv_SetFileRequesterTitle        | text       | kept by pointer         |
// | 0x4E006E | Qv_GetFileRequesterTitle        | -          | the title               |
// | 0x4E0078 | Qv_SetFileRequesterFlags        | flags      | bit 1 browser mode      |
// | 0x4E0082 | Qv_GetFileRequesterFlags        | -          | the flags               |
// | 0x4E00A0 | Qv_FileRequesterEntryChosen     | record     | a row was pressed       |
// | 0x4E00AA | Qv_SetFileRequesterExtra        | object     | shown below the fields; |
// |          |                                 |            | stays the caller's      |
// | 0x4E00BE | Qv_GetFileRequesterNameEdit     | -          | the name StringEdit     |
// | 0x4E00E6 | Qv_SetFileRequesterDrawersOnly  | flag       | choose a folder         |
// | 0x4E00F0 | Qv_GetFileRequesterDrawersOnly  | -          | the flag                |
// | 0x4E00FA | Qv_SetFileRequesterPattern      | text       | kept; does not filter   |
// | 0x4E0104 | Qv_GetFileRequesterPattern      | -          | the pattern             |
// | 0x4E0110 | Qv_FileRequesterTreeChoice      | node       | the node's folder       |
// | 0x4E011A | Qv_FileRequesterChoice          | Qv_Choice* | a tool-row choice       |
// | 0x4E0124 | Qv_FileRequesterIdle            | -          | 1 when the worker has   |
// |          |                                 |            | nothing left to do      |
// | 0x4E012E | Qv_GetFileRequesterScanState    | -          | 0, 1 listed, 2 thumbs   |
// | 0x4E0138 | Qv_ListFileRequesterDrawer      | -          | reads the drawer here   |
// |          |                                 |            | and now (browser mode)  |
// | 0x5A003C | Qv_SetFileRequesterSortMode     | 0 name, 1 date, 2 size  |          |
// | 0x22003C | Qv_SetListTreeMultiSelect       | mode       | clears the selection    |
// | 0x220046 | Qv_GetListTreeMultiSelect       | -          | the mode                |
// | 0x220050 | Qv_GetFirstSelected             | -          | name of the first chosen|
// |          |                                 |            | file, else the name     |
// |          |                                 |            | field's text, else NULL |
// | 0x22005A | Qv_GetNextSelected              | name       | the next chosen name    |
// The names handed out stay valid until the requester runs again or is
// disposed.
#pragma once

#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_FileRequesterClassID = 0x4E0000;

enum : ULONG {
  Qv_SetFileRequesterDrawer = 0x4E001E,
  Qv_GetFileRequesterDrawer = 0x4E0028,
  Qv_SetFileRequesterFile = 0x4E0032,
  Qv_GetFileRequesterFile = 0x4E003C,
  Qv_DoFileRequest = 0x4E0046,
  Qv_SetFileRequesterTitle = 0x4E0064,
  Qv_GetFileRequesterTitle = 0x4E006E,
  Qv_SetFileRequesterFlags = 0x4E0078,
  Qv_GetFileRequesterFlags = 0x4E0082,
  Qv_FileRequesterEntryChosen = 0x4E00A0,
  Qv_SetFileRequesterExtra = 0x4E00AA,
  Qv_GetFileRequesterNameEdit = 0x4E00BE,
  Qv_FileRequestHandlePtr = 0x4E00C8,   // a tag of Qv_FileRequest
  Qv_SetFileRequesterDrawersOnly = 0x4E00E6,
  Qv_GetFileRequesterDrawersOnly = 0x4E00F0,
  Qv_SetFileRequesterPattern = 0x4E00FA,
  Qv_GetFileRequesterPattern = 0x4E0104,
  Qv_FileRequesterTreeChoice = 0x4E0110,
  Qv_FileRequesterChoice = 0x4E011A,
  Qv_FileRequesterIdle = 0x4E0124,
  Qv_GetFileRequesterScanState = 0x4E012E,
  Qv_ListFileRequesterDrawer = 0x4E0138,
  Qv_SetFileRequesterSortMode = 0x5A003C,
};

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
