// Library start-up: the reference-counted QVIO_Init and QVIO_Cleanup, the
// four class lists restored from the data folder, and the scan of the
// plug-in folder for format classes of other libraries.
//
// The plug-in folder. A plug-in is a class library "<Name>QVIO.so" that
// registers the class <Name>QVIO. Linux keeps machine code out of the
// data folder, so I/O plug-ins live in the program's class-library folder,
// lib/vellichrome (beside bin/ in the build tree, libdir/vellichrome when
// installed). It is found from this library's own location (libqvio.so
// lies in bin/ of a build tree and in libdir when installed), never from
// the current folder or the system's search order, and its absolute path
// is added to the object system's class-library folders for as long as the
// library runs, so a plug-in is loaded by its full path.
//
// Lock order: gStartLock is taken before any lock of the object system and
// never held while a driver runs a format class.
#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Qv/LinkedList.h"
#include "Qv/StoredText.h"
#include "Qv/main.h"
#include "host/dos/dos.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

constexpr char kPluginSuffix[] = "QVIO.so";
constexpr size_t kPluginSuffixLength = sizeof(kPluginSuffix) - 1;
constexpr size_t kMaxClassLabel = 190;

std::mutex gStartLock;         // guards gGlobal and the plug-in path
QVIO_GlobalData gGlobal{};
std::string gPluginSearchPath;  // added to the class-library folders, "" when none

bool IsFolder(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsPlainIdentifier(const char *text, size_t length) {
  if (length == 0 || length > kMaxClassLabel) return false;
  for (size_t i = 0; i < length; ++i)
    if (!std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != '_') return false;
  return true;
}

bool EndsWithNoCase(const char *name, size_t length, const char *suffix, size_t suffixLength) {
  if (length < suffixLength) return false;
  for (size_t i = 0; i < suffixLength; ++i)
    if (std::tolower(static_cast<unsigned char>(name[length - suffixLength + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

ULONG RestoreList(const char *dataName) {
  char path[QvMAX_PATH];
  if (!Qv_GetDataPath(dataName, path)) return 0;
  return Qv_RestoreObjectFromDisk(path);
}

ULONG ListOf(qvio::ListKind kind) {
  switch (kind) {
    case qvio::ListKind::All: return gGlobal.qvio_list;
    case qvio::ListKind::Loaders: return gGlobal.loaders_list;
    case qvio::ListKind::Savers: return gGlobal.savers_list;
    case qvio::ListKind::Printers: return gGlobal.printers_list;
  }
  return 0;
}

void StartUp() {
  gGlobal.qvio_list = RestoreList("Data/QVIOList.QvStr");
  // Plug-ins are listed even when the stored list is missing.
  if (!gGlobal.qvio_list) gGlobal.qvio_list = Qv_CreateObject("LinkedList");
  gGlobal.loaders_list = RestoreList("Data/LoadersList.QvStr");
  char folder[QvMAX_PATH];
  if (QVIO_GetPluginFolder(folder, sizeof folder)) {
    Qv_ScanPluginDir(folder, gGlobal.qvio_list);
    if (Qv_AddExternalClassSearchPath(folder)) gPluginSearchPath = folder;
  }
  gGlobal.savers_list = RestoreList("Data/SaversList.QvStr");
  gGlobal.printers_list = RestoreList("Data/PrintersList.QvStr");
}

void ShutDown() {
  for (ULONG *list : {&gGlobal.qvio_list, &gGlobal.loaders_list, &gGlobal.savers_list, &gGlobal.printers_list}) {
    Qv_DisposeObject(*list);
    *list = 0;
  }
  if (!gPluginSearchPath.empty()) Qv_RemoveExternalClassSearchPath(gPluginSearchPath.c_str());
  gPluginSearchPath.clear();
}

}  // namespace

namespace qvio {

std::vector<std::string> ListLabels(ListKind kind) {
  std::vector<std::string> labels;
  std::lock_guard<std::mutex> guard(gStartLock);
  const ULONG list = ListOf(kind);
  for (ULONG item = ULONG(Qv_DoMethod(list, Qv_GetFirstItem)); item;
       item = ULONG(Qv_DoMethod(list, Qv_GetNextItem, item))) {
    if (const char *label = Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetLabel))) labels.emplace_back(label);
  }
  return labels;
}

ULONG CreateFormatObject(CONST_STRPTR label) {
  if (!label || !IsPlainIdentifier(label, std::strlen(label))) return 0;
  const std::string name = std::string(label) + "QVIO";
  return Qv_CreateObject(name.c_str());
}

}  // namespace qvio

extern "C" {

QVIO_GlobalData *QVIO_Init(APTR) {
  std::lock_guard<std::mutex> guard(gStartLock);
  if (gGlobal.ref_count++ == 0) StartUp();
  return &gGlobal;
}

void QVIO_Cleanup(APTR) {
  std::lock_guard<std::mutex> guard(gStartLock);
  if (gGlobal.ref_count == 0) return;
  if (--gGlobal.ref_count == 0) ShutDown();
}

ULONG Qv_ScanPluginDir(CONST_STRPTR folder, ULONG list) {
  Qv_DirectoryEntry *entry = folder ? Qv_OpenDirectory(folder) : nullptr;
  if (!entry) return 0;
  while (Qv_ScanDirectory(entry)) {
    const size_t length = std::strlen(entry->name);
    if (entry->type & QvDIRENT_Folder) continue;
    if (!EndsWithNoCase(entry->name, length, kPluginSuffix, kPluginSuffixLength)) continue;
    const size_t nameLength = length - kPluginSuffixLength;
    // The name becomes a class name: only plain identifiers.
    if (!IsPlainIdentifier(entry->name, nameLength)) continue;
    const std::string name(entry->name, nameLength);
    const ULONG text = Qv_CreateObject("Text");
    if (!text) continue;
    Qv_DoMethod(text, Qv_SetObjectName, name.c_str());
    Qv_DoMethod(text, Qv_SetLabel, Qv_DoMethod(text, Qv_GetObjectName));
    if (!list || !Qv_DoMethod(list, Qv_AddTail, text)) Qv_DisposeObject(text);
  }
  Qv_CloseDirectory(entry);
  return 1;
}

ULONG QVIO_GetPluginFolder(char *out, ULONG size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void *>(&QVIO_GetPluginFolder), &info) || !info.dli_fname) return 0;
  std::string library = info.dli_fname;
  const size_t slash = library.rfind('/');
  if (slash == std::string::npos || library[0] != '/') return 0;
  char resolved[PATH_MAX];
  const std::string candidate = library.substr(0, slash + 1) + "../lib/vellichrome";
  if (!::realpath(candidate.c_str(), resolved) || !IsFolder(resolved) || std::strlen(resolved) >= size) return 0;
  std::memcpy(out, resolved, std::strlen(resolved) + 1);
  return 1;
}

}  // extern "C"
