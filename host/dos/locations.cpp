// The standard locations of the program: the per-user application-data
// folder and the preferences and cache folders below it, and the program's
// own data folder.
//
// Per-user folders follow the XDG base directories: preferences under
// $XDG_CONFIG_HOME (default ~/.config), caches under $XDG_CACHE_HOME
// (default ~/.cache), each in the maker's and the product's folder. A
// relative value of any of these variables is ignored, as the XDG rules
// ask, and without an absolute location the calls fail rather than fall
// back to the current directory.
#include "host/dos/dos.h"

#include "host/exec/buildinfo.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *kMakerFolder = "Ostrel";
constexpr const char *kProductFolder = "Vellichrome";
constexpr const char *kPrefsBelowProduct = "Data";
constexpr const char *kInstalledData = "share/vellichrome";

// The folder named by the variable when it is absolute, else HOME's folder
// below HOME (".config", ".cache") when HOME is absolute, else empty.
std::string XdgFolder(const char *variable, const char *belowHome) {
  const char *value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  const char *home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  std::string folder(home);
  if (folder.back() != '/') folder += '/';
  return folder + belowHome;
}

bool IsFolder(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Parent(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// The data folder from the executable's place. A build puts executables in
// <build>/bin beside CMakeCache.txt; an installation in <prefix>/bin.
std::string FindProgramDataFolder() {
  std::string exe(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", exe.data(), exe.size());
  if (length <= 0 || static_cast<size_t>(length) >= exe.size()) return {};
  exe.resize(static_cast<size_t>(length));
  std::string bin = Parent(exe);
  std::string prefix = Parent(bin);
  struct stat info;
  if (stat((prefix + "/CMakeCache.txt").c_str(), &info) == 0) return std::string(Qv_BuildSourceFolder()) + "/data";
  std::string installed = prefix + "/" + kInstalledData;
  if (IsFolder(installed)) return installed;
  return {};
}

// out = folder, then each of the parts that is not NULL; out empty and 0
// when the folder is unknown or the whole does not fit.
ULONG BuildPath(char *out, const std::string &folder, std::initializer_list<const char *> parts) {
  if (!out) return 0;
  out[0] = '\0';
  if (folder.empty() || folder.size() >= QvMAX_PATH) return 0;
  std::memcpy(out, folder.c_str(), folder.size() + 1);
  for (const char *part : parts) {
    if (part && part[0] != '\0' && !AddPart(out, part, QvMAX_PATH)) {
      out[0] = '\0';
      return 0;
    }
  }
  return 1;
}

bool StartsWithNoCase(const std::string &text, const char *prefix) {
  size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// A data name of the program's code as a path below the data folder:
// "Vellichrome:Data\\Lingua\\x" -> "Lingua/x". The backslash is accepted
// here only, because these names are the program's own and never the
// user's file names.
std::string DataRelativeName(const char *name) {
  std::string relative(name);
  if (StartsWithNoCase(relative, "Vellichrome:")) relative.erase(0, std::strlen("Vellichrome:"));
  for (char &c : relative) {
    if (c == '\\') c = '/';
  }
  if (StartsWithNoCase(relative, "Data") && (relative.size() == 4 || relative[4] == '/'))
    relative.erase(0, relative.size() == 4 ? 4 : 5);
  return relative;
}

}  // namespace

const char *Qv_GetHomeDataPath() {
  static char folder[QvMAX_PATH];
  static bool found = false;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
    if (!config.empty() && config.size() < QvMAX_PATH) {
      std::memcpy(folder, config.c_str(), config.size() + 1);
      found = true;
    }
  });
  return found ? folder : nullptr;
}

ULONG Qv_GetPrefsPath(const char *name, char *out) {
  const char *home = Qv_GetHomeDataPath();
  return BuildPath(out, home ? home : "", {kMakerFolder, kProductFolder, kPrefsBelowProduct, name});
}

ULONG Qv_GetCachePath(const char *name, char *out) {
  if (!out) return 0;
  out[0] = '\0';
  std::string cache = XdgFolder("XDG_CACHE_HOME", ".cache");
  char product[QvMAX_PATH];
  if (!BuildPath(product, cache, {kMakerFolder, kProductFolder})) return 0;
  // Each folder made private to the user, as the XDG rules ask: a fresh
  // account has no ~/.cache until some program makes it.
  Qv_CreateDirPath(product, 0700);
  return BuildPath(out, product, {name});
}

const char *Qv_GetProgramDataFolder() {
  static std::string folder;
  static std::once_flag once;
  std::call_once(once, [] { folder = FindProgramDataFolder(); });
  return folder.empty() ? nullptr : folder.c_str();
}

ULONG Qv_GetDataPath(const char *name, char *out) {
  if (!out) return 0;
  out[0] = '\0';
  const char *data = Qv_GetProgramDataFolder();
  if (!data) return 0;
  if (!name) return BuildPath(out, data, {});
  std::string relative = DataRelativeName(name);
  if (!relative.empty() && !Qv_IsPlainRelativePath(relative.c_str())) return 0;
  return BuildPath(out, data, {relative.c_str()});
}
