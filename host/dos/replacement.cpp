// Replacement files: the one way the program writes a file.
//
// A save writes a new file hidden beside its target
// (".<name>.saving-XXXXXX"), so that a save killed half way leaves no second
// file in the user's view and the old file whole. The save holds an
// exclusive lock on it (flock) until it is committed: flushed to the disk
// and renamed over the target. One that nobody holds is left over from a
// save that was killed, and goes when that target is next saved.
//
// Lock order: gHeldLock is a leaf, held only to add or take one entry.
#include "host/dos/dos.h"
#include "host/dos/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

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

// Takes the lock's descriptor of a replacement file out of the table; -1
// when this process holds none of that name.
int TakeHeld(const std::string &replacement) {
  std::lock_guard<std::mutex> hold(gHeldLock);
  const auto found = gHeld.find(replacement);
  if (found == gHeld.end()) return -1;
  const int fd = found->second;
  gHeld.erase(found);
  return fd;
}

// Flushes the folder's entry of a renamed file to the disk.
void SyncFolder(const char *target) {
  std::string folder, name;
  SplitPath(target, &folder, &name);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes all of length bytes, resuming after interruptions.
bool WriteAll(int fd, const char *bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    length -= size_t(written);
  }
  return true;
}

}  // namespace

ULONG Qv_MakeReplacementFile(const char *target, char *out, size_t size) {
  if (!target || !*target || !out || size == 0) return 0;
  out[0] = 0;
  // Only a regular file is replaced: a device, a pipe or a folder under the
  // name would be renamed away and a plain file put in its place.
  struct stat existing {};
  if (::stat(target, &existing) == 0 && !S_ISREG(existing.st_mode)) {
    errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
    return 0;
  }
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

ULONG Qv_CommitReplacementFile(const char *replacement, const char *target, ULONG ok, mode_t newMode) {
  if (!replacement || !*replacement) return 0;
  // The reason a failed save gave stays for its message.
  const int saved = errno;
  const int held = TakeHeld(replacement);
  ULONG committed = 0;
  if (ok && target && *target) {
    struct stat st {};
    const mode_t mode = ::stat(target, &st) == 0 ? (st.st_mode & 07777) : (newMode & 07777);
    // The lock's descriptor is the file itself: its data reach the disk
    // before the name does, so a crash leaves the old file or the new one.
    const bool synced = held < 0 || ::fsync(held) == 0;
    if (synced && ::chmod(replacement, mode) == 0 && Qv_RenameFile(replacement, target)) {
      SyncFolder(target);
      committed = 1;
    }
  }
  if (!committed) ::unlink(replacement);
  if (held >= 0) ::close(held);
  if (!ok) errno = saved;
  return committed;
}

ULONG Qv_WriteReplacing(const char *target, mode_t newMode, const std::function<bool(int fd)> &write) {
  char replacement[QvMAX_PATH];
  if (!Qv_MakeReplacementFile(target, replacement, sizeof replacement)) return 0;
  const int fd = ::open(replacement, O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
  bool ok = fd >= 0 && write(fd);
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  return Qv_CommitReplacementFile(replacement, target, ok ? 1 : 0, newMode);
}

ULONG Qv_WriteBytesReplacing(const char *target, mode_t newMode, const void *bytes, size_t length) {
  if (!bytes && length) return 0;
  return Qv_WriteReplacing(target, newMode, [bytes, length](int fd) {
    return WriteAll(fd, static_cast<const char *>(bytes), length);
  });
}
