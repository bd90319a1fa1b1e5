// Class libraries: a class asked for by name that is not registered is loaded
// from the shared object "<ClassName>.so" and entered through its exported
// "Qv_InitExternalClass", which registers the class.
//
// Class names can come from outside input (stored-object text), so a name is
// used only when it is a plain identifier, and a library is opened only by its
// full path inside the folders made for class libraries: the plug-in folder
// (lib/vellichrome beside the program's bin folder, in the build tree as when
// installed), the class folders of the data folder, and the folders added
// with Qv_AddExternalClassSearchPath (absolute paths only). The system's
// search order, the current folder and the program folder (which holds the
// program's own libraries) are never consulted.
//
// A shared object that is already part of the process (the core library, the
// I/O library, a plug-in loaded for another purpose) is never entered as a
// class library (one entered before the object system last started is
// entered again), and a library whose entry fails takes away only the classes
// its entry registered.
//
// Lock order: the library lock (recursive, a library's entry may load further
// libraries) -> the global lock. The global lock is not held while a library
// is opened or its entry runs.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Qv/main_internal.h"
#include "host/dos/dos.h"

namespace {

constexpr std::size_t kMaxClassName = 200;
constexpr const char kAssign[] = "Vellichrome:";

// The class folders below the data folder. The data folder is the program's
// "Data" folder: data/ of the source tree when run from the build tree,
// share/vellichrome when installed.
const char *const kDataClassFolders[] = {"Modes/", "Media/Classes/", "Tools/",
                                         "Tools/Actions/", "Qv/", "QVIO/"};

std::recursive_mutex &LibraryLock() {
  static std::recursive_mutex lock;
  return lock;
}

bool IsPlainIdentifier(CONST_STRPTR name) {
  std::size_t length = std::strlen(name);
  if (length == 0 || length > kMaxClassName) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char c = name[i];
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool IsRegularFile(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The folder of the program's executable, with its closing separator.
std::string ProgramFolder() {
  char buffer[4096];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (length <= 0) return {};
  std::string path(buffer, static_cast<std::size_t>(length));
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The data folder with its closing separator, empty when there is none.
std::string DataFolder() {
  const char *data = Qv_GetProgramDataFolder();
  return data ? std::string(data) + "/" : std::string();
}

// "Vellichrome:..." names a folder inside the data folder; anything else must
// be an absolute path.
std::string ResolveFolder(CONST_STRPTR folder) {
  if (std::strncmp(folder, kAssign, sizeof(kAssign) - 1) == 0) {
    std::string data = DataFolder();
    if (data.empty()) return {};
    const char *rest = folder + sizeof(kAssign) - 1;
    // The program's own names say "Data/..." for the data folder itself.
    if (std::strncmp(rest, "Data/", 5) == 0) rest += 5;
    return WithSlash(data + rest);
  }
  if (folder[0] != '/') return {};
  return WithSlash(folder);
}

std::vector<std::string> CandidateFolders(Qv_GlobalData *gd) {
  std::vector<std::string> folders;
  std::string program = ProgramFolder();
  if (!program.empty()) folders.push_back(program + "../lib/vellichrome/");
  std::string data = DataFolder();
  if (!data.empty()) {
    for (const char *sub : kDataClassFolders) folders.push_back(data + sub);
  }
  ObtainSemaphore(&gd->Lock);
  for (Node *n = gd->SearchPaths.lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    folders.emplace_back(n->ln_Name);
  }
  ReleaseSemaphore(&gd->Lock);
  return folders;
}

std::vector<Qv_Class *> RegisteredClasses() {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  std::vector<Qv_Class *> classes;
  ObtainSemaphore(&gd->Lock);
  for (Qv_Class *c = gd->FirstClass; c; c = c->Succ) classes.push_back(c);
  ReleaseSemaphore(&gd->Lock);
  return classes;
}

// Removes the classes registered since `before` was taken: those of a library
// about to be unloaded, so that no record points into unmapped memory. Library
// loads are serialised by the library lock, so nobody else registered them.
void RemoveClassesAddedSince(const std::vector<Qv_Class *> &before) {
  for (Qv_Class *c : RegisteredClasses()) {
    if (std::find(before.begin(), before.end(), c) == before.end()) Qv_RemoveClass(c);
  }
}

// The paths of the class libraries entered so far. An entered library stays
// mapped for the life of the process, also when the object system is cleaned
// up; when it is started again, such a library is entered again, where any
// other shared object already mapped is refused. Guarded by the library lock.
std::vector<std::string> &EnteredLibraries() {
  static auto *paths = new std::vector<std::string>;
  return *paths;
}

bool WasEntered(const std::string &path) {
  const std::vector<std::string> &paths = EnteredLibraries();
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

Qv_Class *EnterLibrary(void *module, const std::string &path, CONST_STRPTR className) {
  auto entry = reinterpret_cast<Qv_InitExternalClassFunc>(::dlsym(module, "Qv_InitExternalClass"));
  const std::vector<Qv_Class *> before = RegisteredClasses();
  if (entry && entry(Qv_GetGlobalData())) {
    if (Qv_Class *cl = Qv_FindClassFromName(className)) {
      cl->Module = module;
      if (!WasEntered(path)) EnteredLibraries().push_back(path);
      return cl;
    }
  }
  RemoveClassesAddedSince(before);
  ::dlclose(module);
  return nullptr;
}

// True when the file is already mapped into the process: one of the
// program's own libraries, never a class library still to be entered.
bool AlreadyLoaded(const std::string &path) {
  void *module = ::dlopen(path.c_str(), RTLD_NOLOAD | RTLD_LAZY);
  if (!module) return false;
  ::dlclose(module);
  return true;
}

}  // namespace

namespace qv {

Qv_Class *LoadClassLibrary(CONST_STRPTR className) {
  if (!className || !IsPlainIdentifier(className)) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(LibraryLock());
  // Another thread may have loaded it while we waited.
  if (Qv_Class *cl = Qv_FindClassFromName(className)) return cl;
  for (const std::string &folder : CandidateFolders(Qv_GetGlobalData())) {
    std::string path = folder + className + ".so";
    if (!IsRegularFile(path)) continue;
    if (!WasEntered(path) && AlreadyLoaded(path)) return nullptr;
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) continue;
    // The first library found decides: a failing entry does not fall back to
    // a library of the same name further down the list.
    return EnterLibrary(module, path, className);
  }
  return nullptr;
}

void ClearSearchPaths() {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ObtainSemaphore(&gd->Lock);
  while (Node *n = RemHead(&gd->SearchPaths)) {
    std::free(n->ln_Name);
    delete n;
  }
  ReleaseSemaphore(&gd->Lock);
}

}  // namespace qv

ULONG Qv_AddExternalClassSearchPath(CONST_STRPTR folder) {
  if (!folder) return 0;
  std::string resolved = ResolveFolder(folder);
  if (resolved.empty()) return 0;
  auto *n = new (std::nothrow) Node{};
  char *copy = n ? ::strdup(resolved.c_str()) : nullptr;
  if (!copy) {
    delete n;
    return 1;   // nothing added, as when the node cannot be had
  }
  n->ln_Name = copy;
  Qv_GlobalData *gd = Qv_GetGlobalData();
  ObtainSemaphore(&gd->Lock);
  AddTail(&gd->SearchPaths, n);
  ReleaseSemaphore(&gd->Lock);
  return 1;
}

ULONG Qv_RemoveExternalClassSearchPath(CONST_STRPTR folder) {
  if (!folder) return 0;
  std::string resolved = ResolveFolder(folder);
  Qv_GlobalData *gd = Qv_GetGlobalData();
  Node *found = nullptr;
  ObtainSemaphore(&gd->Lock);
  for (Node *n = gd->SearchPaths.lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    if (resolved == n->ln_Name) {
      found = n;
      Remove(n);
      break;
    }
  }
  ReleaseSemaphore(&gd->Lock);
  if (!found) return 0;
  std::free(found->ln_Name);
  delete found;
  return 1;
}
