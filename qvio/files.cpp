// Files the library and its classes make: temporary files for a reload and
// replacement files for a save that must not harm the file it replaces.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "host/dos/dos.h"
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

// The permission bits a new file of this user gets (0666 less the umask,
// read without changing it: other threads may be creating files).
mode_t DefaultFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~mode_t(std::stoul(line.substr(6), nullptr, 8));
  }
  return 0644;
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
  if (!target || !*target || !out || size == 0) return 0;
  out[0] = 0;
  std::string name = std::string(target) + ".saving-XXXXXX";
  if (name.size() >= size) return 0;
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return 0;
  ::close(fd);
  std::memcpy(out, name.c_str(), name.size() + 1);
  return 1;
}

ULONG QVIO_CommitReplacement(CONST_STRPTR replacement, CONST_STRPTR target, ULONG ok) {
  if (!replacement || !*replacement) return 0;
  if (ok && target) {
    struct stat st {};
    const mode_t mode = ::stat(target, &st) == 0 ? (st.st_mode & 07777) : DefaultFileMode();
    ::chmod(replacement, mode);
    if (Qv_RenameFile(replacement, target)) return 1;
  }
  ::unlink(replacement);
  return 0;
}

}  // extern "C"
