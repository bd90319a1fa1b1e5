// Qv_FileRequest and the kept requests (see FileRequest.h).
#include "Qv/FileRequest.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Qv/FileRequester.h"
#include "Qv/ListTree.h"
#include "Qv/main.h"
#include "host/dos/dos.h"

namespace {

std::mutex gKeptLock;
ULONG gKeptOpen;  // the requester every kept open request reuses

ULONG RequesterFor(ULONG flags, bool *kept) {
  *kept = (flags & Qv_FileRequestKeep) && !(flags & Qv_FileRequestSave);
  if (!*kept) return Qv_CreateObject("FileRequester");
  std::lock_guard<std::mutex> guard(gKeptLock);
  // Made under the lock, so two threads cannot each create one. A handle that no longer yields an
  // instance is replaced.
  if (!Qv_GetObjectInstance(gKeptOpen)) gKeptOpen = Qv_CreateObject("FileRequester");
  return gKeptOpen;
}

// The folder a request opens in when the caller names none and the
// requester shows none yet: the one the program was started in, as a file
// dialog does, rather than an empty list.
std::string StartingDrawer(ULONG requester) {
  const char *shown = Qv_WordToPtr<const char>(Qv_DoMethod(requester, Qv_GetFileRequesterDrawer));
  // An empty answer makes the caller leave the drawer alone, so a kept requester stays where the
  // user left it.
  if (shown && *shown) return "";
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return error ? "" : here.string();
}

}  // namespace

// Sets the requester up, waits in Qv_DoFileRequest for the answer, then copies the results out
// before the requester may be disposed. On a cancel, drawer and file stay as they were.
ULONG Qv_FileRequestPaths(CONST_STRPTR title, std::string *drawer, std::string *file, Qv_DrawInfo *,
                          ULONG flags, const TagItem *tags) {
  bool kept = false;
  const ULONG requester = RequesterFor(flags, &kept);
  if (!requester) return 0;
  Qv_DoMethod(requester, Qv_SetFileRequesterTitle, title);
  const std::string starting = drawer && !drawer->empty() ? *drawer : StartingDrawer(requester);
  if (!starting.empty()) Qv_DoMethod(requester, Qv_SetFileRequesterDrawer, starting.c_str());
  if (file) Qv_DoMethod(requester, Qv_SetFileRequesterFile, file->c_str());
  Qv_DoMethod(requester, Qv_SetFileRequesterFlags, flags);
  // Absent tags are sent as 0, which clears what an earlier request left in a kept requester.
  Qv_DoMethod(requester, Qv_SetFileRequesterExtra, GetTagData(Qv_SetFileRequesterExtra, 0, tags));
  Qv_DoMethod(requester, Qv_SetListTreeMultiSelect,
              GetTagData(Qv_SetListTreeMultiSelect, 0, tags) ? Qv_ListTreeRecords : Qv_ListTreeSingle);
  auto *handle = Qv_WordToPtr<ULONG>(GetTagData(Qv_FileRequestHandlePtr, 0, tags));
  // Another thread may poll these words while the request runs.
  if (handle) __atomic_store_n(handle, requester, __ATOMIC_RELEASE);
  if (auto *nameEdit = Qv_WordToPtr<ULONG>(GetTagData(Qv_GetFileRequesterNameEdit, 0, tags))) {
    const auto field = static_cast<ULONG>(Qv_DoMethod(requester, Qv_GetFileRequesterNameEdit));
    __atomic_store_n(nameEdit, field, __ATOMIC_RELEASE);
  }
  Qv_DoMethod(requester, Qv_SetFileRequesterPattern, GetTagData(Qv_SetFileRequesterPattern, 0, tags));
  Qv_DoMethod(requester, Qv_SetFileRequesterDrawersOnly, GetTagData(Qv_SetFileRequesterDrawersOnly, 0, tags));

  const ULONG ok = static_cast<ULONG>(Qv_DoMethod(requester, Qv_DoFileRequest));
  if (ok) {
    // The std::string takes its own copy; the pointer answered is only good until this thread's
    // next drawer query.
    if (drawer) *drawer = Qv_WordToPtr<const char>(Qv_DoMethod(requester, Qv_GetFileRequesterDrawer));
    if (file) *file = Qv_WordToPtr<const char>(Qv_DoMethod(requester, Qv_GetFileRequesterFile));
  }
  Qv_DoMethod(requester, Qv_SetFileRequesterExtra, 0);  // the caller keeps its object
  // With a handle pointer the requester outlives the call, even after a cancel, and the caller
  // ends it with Qv_EndFileRequest.
  if (!handle && !kept) Qv_DisposeObject(requester);
  return ok;
}

ULONG Qv_FileRequestA(CONST_STRPTR title, STRPTR drawer, STRPTR file, Qv_DrawInfo *drawInfo, ULONG flags,
                      const TagItem *tags) {
  std::string drawerText = drawer ? drawer : "", fileText = file ? file : "";
  if (!Qv_FileRequestPaths(title, &drawerText, &fileText, drawInfo, flags, tags)) return 0;
  // One byte is needed for the terminator: 259 characters fit in 260 bytes, 260 do not. Both texts
  // are checked before either is copied, so the buffers never change by halves.
  if (drawerText.size() >= QvMAX_PATH || fileText.size() >= QvMAX_PATH) return 0;
  if (drawer) std::memcpy(drawer, drawerText.c_str(), drawerText.size() + 1);
  if (file) std::memcpy(file, fileText.c_str(), fileText.size() + 1);
  return 1;
}

// Each call gathers the selected rows anew, so names returned before it are no longer valid. With
// no row selected the name field's text is answered.
CONST_STRPTR Qv_GetFirstFileRequestSelection(ULONG handle) {
  return Qv_WordToPtr<const char>(Qv_DoMethod(handle, Qv_GetFirstSelected));
}

CONST_STRPTR Qv_GetNextFileRequestSelection(ULONG handle, CONST_STRPTR previous) {
  // previous must be the very pointer returned before, since the names are matched by address and
  // not by text.
  return previous ? Qv_WordToPtr<const char>(Qv_DoMethod(handle, Qv_GetNextSelected, previous)) : nullptr;
}

void Qv_EndFileRequest(ULONG handle) {
  {
    std::lock_guard<std::mutex> guard(gKeptLock);
    if (handle == gKeptOpen) return;
  }
  if (Qv_GetObjectClassID(handle) == Qv_FileRequesterClassID) Qv_DisposeObject(handle);
}

ULONG Qv_KeptFileRequester() {
  std::lock_guard<std::mutex> guard(gKeptLock);
  return gKeptOpen;
}

void Qv_CleanupFileRequests() {
  ULONG kept;
  {
    std::lock_guard<std::mutex> guard(gKeptLock);
    kept = gKeptOpen;
    // The handle is zeroed under the lock but disposed after it, so other threads no longer find a
    // requester that is going away.
    gKeptOpen = 0;
  }
  Qv_DisposeObject(kept);
}
