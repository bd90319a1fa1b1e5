// Asking the user for files and folders: every part of the program goes
// through these functions, which run the toolkit's FileRequester (there is
// no other file dialog on Linux).
//
// Tags (all optional):
// | tag      | name                            | value                              |
// |----------|---------------------------------|------------------------------------|
// | 0x4E00E6 | Qv_SetFileRequesterDrawersOnly  | nonzero: choose a folder           |
// | 0x22003C | Qv_SetListTreeMultiSelect       | nonzero: several files may be      |
// |          |                                 | chosen (with a handle pointer)     |
// | 0x4E00C8 | Qv_FileRequestHandlePtr         | ULONG* that receives the request's |
// |          |                                 | handle; kept until                 |
// |          |                                 | Qv_EndFileRequest                  |
// | 0x4E00BE | Qv_GetFileRequesterNameEdit     | ULONG* that receives the name field|
// | 0x4E00AA | Qv_SetFileRequesterExtra        | an object shown below the fields   |
// |          |                                 | (stays the caller's)               |
// | 0x4E00FA | Qv_SetFileRequesterPattern      | pattern text (kept, not a filter)  |
//
// Flags: Qv_FileRequestSave (a save request is never kept), and
// Qv_FileRequestKeep: open requests reuse one requester, which keeps its
// drawer and listing from one request to the next.
//
// The words the two ULONG* tags point to are stored atomically before the
// request waits, so another thread may poll them (__atomic_load_n) while
// the request runs.
#pragma once

#include <string>

#include "host/exec/types.h"
#include "host/exec/tags.h"
#include "Qv/main.h"

struct Qv_DrawInfo;

// Runs a request. drawer and file hold the first values and receive the
// results, whole. 1 when the user confirmed, 0 otherwise (also when the
// requester cannot be made).
ULONG Qv_FileRequestPaths(CONST_STRPTR title, std::string *drawer, std::string *file, Qv_DrawInfo *drawInfo,
                          ULONG flags, const TagItem *tags);

// The same with caller buffers of QvMAX_PATH (260) bytes. A result that
// does not fit is never cut: the request then answers 0 and leaves the
// buffers as they were (callers with longer paths use Qv_FileRequestPaths).
ULONG Qv_FileRequestA(CONST_STRPTR title, STRPTR drawer, STRPTR file, Qv_DrawInfo *drawInfo, ULONG flags,
                      const TagItem *tags);

template <class... Args>
inline ULONG Qv_FileRequest(CONST_STRPTR title, STRPTR drawer, STRPTR file, Qv_DrawInfo *drawInfo, ULONG flags,
                            Args... tagsAndValues) {
  auto tags = qv::TagsFromWords(tagsAndValues...);
  return Qv_FileRequestA(title, drawer, file, drawInfo, flags, tags.data());
}

// The names chosen in a kept request: the first, then the one after a name
// returned before; NULL at the end. Valid until Qv_EndFileRequest.
CONST_STRPTR Qv_GetFirstFileRequestSelection(ULONG handle);
CONST_STRPTR Qv_GetNextFileRequestSelection(ULONG handle, CONST_STRPTR previous);
// Releases a kept request (the kept open requester stays).
void Qv_EndFileRequest(ULONG handle);

// The kept open requester, 0 before the first such request. Disposed by
// Qv_CleanupFileRequests (the FileRequester class's cleanup calls it).
ULONG Qv_KeptFileRequester();
void Qv_CleanupFileRequests();
