// Files the library and its classes make: temporary files for a reload and
// replacement files for a save that must not harm the file it replaces (the
// host layer's, host/dos/replacement.cpp).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/dos/dos.h"
#include "host/dos/replacement.h"
#include "qvio/qvio.h"

namespace {

constexpr char kTempFolder[] = "QVIOTemp";
constexpr char kTempPrefix[] = "reload-";

// The temporary folder, made (0700) when missing; "" when there is none.
std::string TempFolder() {
  char path[QvMAX_PATH];
  if (!Qv_GetCachePath(kTempFolder, path)) return {};
  if (::mkdir(path, 0700) != 0 && errno != EEXIST) return {};
  return path;
}

}  // namespace

extern "C" {

ULONG QVIO_MakeTempFile(QVIO_Header *header, CONST_STRPTR extension) {
  if (!header) return 0;
  const std::string folder = TempFolder();
  if (folder.empty()) return 0;
  std::string suffix = extension && *extension ? std::string(".") + extension : std::string();
  if (suffix.size() > 16 || suffix.find('/') != std::string::npos) return 0;
  std::string name = folder + "/" + kTempPrefix + "XXXXXX" + suffix;
  if (name.size() >= sizeof header->temp_file) return 0;
  const int fd = ::mkstemps(name.data(), int(suffix.size()));
  if (fd < 0) return 0;
  ::close(fd);
  std::memcpy(header->temp_file, name.c_str(), name.size() + 1);
  return 1;
}

ULONG QVIO_IsOwnTempFile(CONST_STRPTR name) {
  if (!name || !*name) return 0;
  const std::string folder = TempFolder();
  if (folder.empty()) return 0;
  const std::string path = name;
  const std::string start = folder + "/" + kTempPrefix;
  if (path.compare(0, start.size(), start) != 0) return 0;
  const std::string rest = path.substr(start.size());
  if (rest.size() < 6 || rest.find('/') != std::string::npos) return 0;
  struct stat st {};
  return ::lstat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid();
}

ULONG QVIO_MakeReplacementName(CONST_STRPTR target, char *out, ULONG size) {
  return Qv_MakeReplacementFile(target, out, size);
}

ULONG QVIO_CommitReplacement(CONST_STRPTR replacement, CONST_STRPTR target, ULONG ok) {
  return Qv_CommitReplacementFile(replacement, target, ok, Qv_NewFileMode());
}

}  // extern "C"
