// The per-user prefs folder (see prefsfolder.h).
#include "Vls/Qv/prefsfolder.h"

#include <string>

#include "host/dos/dos.h"

namespace {

// Makes every missing folder of `path` below `root` (which exists).
bool MakeBelow(const std::string &root, const std::string &path) {
  if (path.compare(0, root.size(), root) != 0 || !Qv_CreateDir(root.c_str())) return false;
  // The search starts past the slash after root, so root "/h/d" and path "/h/d/a/b" make "/h/d/a",
  // then "/h/d/a/b". The last round finds no slash, takes the whole path and returns before `at +
  // 1` could wrap.
  for (size_t at = path.find('/', root.size() + 1); ; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (!Qv_CreateDir(part.c_str())) return false;
    if (at == std::string::npos) return true;
  }
}

}  // namespace

ULONG Qv__PrefsFilePath(CONST_STRPTR name, char *out) {
  if (!out) return 0;
  out[0] = '\0';
  const char *home = Qv_GetHomeDataPath();
  char folder[QvMAX_PATH];
  // The order matters: MakeBelow turns home into a string, so the null test comes first.
  if (!home || !name || !Qv_GetPrefsPath("Prefs", folder) || !MakeBelow(home, folder)) return 0;
  const std::string file = std::string("Prefs/") + name;
  return Qv_GetPrefsPath(file.c_str(), out);
}
