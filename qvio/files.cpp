// Files the library and its classes make: temporary files for a reload and
// replacement files for a save that must not harm the file it replaces.
//
// A replacement file is hidden beside its target (".name.saving-XXXXXX"), so
// that a save killed half way leaves no second picture in the user's view.
// The save holds an exclusive lock on it (flock) until it is committed; one
// that nobody holds is left over from a save that was killed, and goes when
// that target is next saved.
//
// Lock order: gHeldLock is a leaf, held only to add or take one entry.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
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

constexpr char kReplacementInfix[] = ".saving-";
constexpr size_t kUniqueLength = 6;  // mkstemp's XXXXXX

// The lock of each replacement file this process is writing, by its name.
std::mutex gHeldLock;
std::map<std::string, int> gHeld;

// The folder part and the name part of a path ("." for a bare name).
void SplitPath(const std::string &path, std::string *folder, std::string *name) {
  const size_t slash = path.rfind('/');
  *folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the replacement files of `name` in `folder` that no save holds:
// regular files of ours whose lock can be taken.
void RemoveStaleReplacements(const std::string &folder, const std::string &name) {
  const std::string start = "." + name + kReplacementInfix;
  DIR *listing = ::opendir(folder.c_str());
  if (!listing) return;
  const int saved = errno;
  while (const dirent *entry = ::readdir(listing)) {
    const std::string entryName = entry->d_name;
    if (entryName.size() != start.size() + kUniqueLength || entryName.compare(0, start.size(), start) != 0) continue;
    const int fd = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlinkat(::dirfd(listing), entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(listing);
  errno = saved;
}

// Makes and locks a new replacement file; its descriptor, or -1.
int MakeLockedReplacement(std::string *name) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string candidate = *name;
    const int fd = ::mkstemp(candidate.data());
    if (fd < 0) return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Another process's clean-up may have taken the file between its making
    // and the lock: it is then no longer under its name, and a new one is made.
    struct stat held {}, named {};
    if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::stat(candidate.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      *name = candidate;
      return fd;
    }
    ::close(fd);
  }
  return -1;
}

void ReleaseLock(const std::string &replacement) {
  std::lock_guard<std::mutex> hold(gHeldLock);
  const auto found = gHeld.find(replacement);
  if (found == gHeld.end()) return;
  ::close(found->second);
  gHeld.erase(found);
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
  std::string folder, base;
  SplitPath(target, &folder, &base);
  if (base.empty()) return 0;
  std::string name = (folder == "/" ? "" : folder) + "/." + base + kReplacementInfix + "XXXXXX";
  if (name.size() >= size) return 0;
  RemoveStaleReplacements(folder, base);
  const int fd = MakeLockedReplacement(&name);
  if (fd < 0) return 0;
  {
    std::lock_guard<std::mutex> hold(gHeldLock);
    gHeld[name] = fd;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
  return 1;
}

ULONG QVIO_CommitReplacement(CONST_STRPTR replacement, CONST_STRPTR target, ULONG ok) {
  if (!replacement || !*replacement) return 0;
  // The reason a failed save gave stays for its message.
  const int saved = errno;
  if (ok && target) {
    struct stat st {};
    const mode_t mode = ::stat(target, &st) == 0 ? (st.st_mode & 07777) : DefaultFileMode();
    ::chmod(replacement, mode);
    if (Qv_RenameFile(replacement, target)) {
      ReleaseLock(replacement);
      return 1;
    }
  }
  ::unlink(replacement);
  ReleaseLock(replacement);
  if (!ok) errno = saved;
  return 0;
}

}  // extern "C"
