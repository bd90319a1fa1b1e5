// Files: deleting, renaming, copying, testing for a name, and temporary
// files.
//
// A file is replaced by writing a new file beside it and renaming that over
// the old one: if the program stops half way, the old file is still whole.
#include "host/dos/dos.h"
#include "host/dos/replacement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes all of length bytes, resuming after interruptions.
bool WriteAll(int fd, const char *bytes, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool CopyData(int from, int to) {
  static constexpr size_t kChunk = 1 << 16;
  std::string chunk(kChunk, '\0');
  while (true) {
    ssize_t got = read(from, chunk.data(), kChunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(to, chunk.data(), static_cast<size_t>(got))) return false;
  }
}

// The name the copy must finally have: a target that is a link is replaced
// where it points, as cp does, so the link itself survives.
std::string FinalTarget(const char *to) {
  struct stat info;
  if (lstat(to, &info) == 0 && S_ISLNK(info.st_mode)) {
    if (char *resolved = realpath(to, nullptr)) {
      std::string target(resolved);
      std::free(resolved);
      return target;
    }
  }
  return to;
}

// Copies a regular file between file systems and deletes the original.
ULONG MoveFileByCopy(const char *from, const char *to) {
  if (!Qv_CopyFile(from, to)) return 0;
  // A source that cannot be removed makes the move a failure; the complete
  // copy stays, since it may have replaced a file of that name.
  return unlink(from) == 0 ? 1 : 0;
}

// Copies a folder tree between file systems and deletes the original. The
// new name must not exist yet; a failed copy is removed again.
ULONG MoveFolderByCopy(const char *from, const char *to) {
  if (mkdir(to, 0777) != 0) return 0;
  std::string contents = std::string(from) + "/";
  if (!Qv_CopyDir(contents.c_str(), to)) {
    Qv_DeleteDir(to);
    return 0;
  }
  return Qv_DeleteDir(from);
}

}  // namespace

int Qv_OpenRegularFile(const char *path, struct stat *info) {
  if (!path || path[0] == '\0') {
    errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK: opening a FIFO must not wait for a writer, nor a device for
  // its carrier. It is cleared again once the file is known to be regular.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat own;
  struct stat *st = info ? info : &own;
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    int error = S_ISREG(st->st_mode) ? errno : EINVAL;
    close(fd);
    errno = error;
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

ULONG Qv_ReadRegularFile(const char *path, size_t maxBytes, std::vector<unsigned char> *out) {
  if (!out) return 0;
  out->clear();
  struct stat info;
  int fd = Qv_OpenRegularFile(path, &info);
  if (fd < 0) return 0;
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
    close(fd);
    errno = EFBIG;
    return 0;
  }
  out->resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t got = read(fd, out->data() + done, out->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  // One byte more would mean the file grew while it was read.
  unsigned char extra;
  bool grew = done == out->size() && read(fd, &extra, 1) > 0;
  close(fd);
  if (done != out->size() || grew) {
    out->clear();
    errno = EIO;
    return 0;
  }
  return 1;
}

ULONG Qv_DeleteFile(const char *path) {
  if (!path || path[0] == '\0') return 0;
  if (unlink(path) == 0) return 1;
  return rmdir(path) == 0 ? 1 : 0;
}

ULONG Qv_RenameFile(const char *from, const char *to) {
  if (!from || !to || from[0] == '\0' || to[0] == '\0') return 0;
  if (rename(from, to) == 0) return 1;
  if (errno != EXDEV) return 0;
  struct stat info;
  if (lstat(from, &info) != 0) return 0;
  if (S_ISDIR(info.st_mode)) return MoveFolderByCopy(from, to);
  if (S_ISREG(info.st_mode)) return MoveFileByCopy(from, to);
  return 0;  // links and special files are only renamed within a file system
}

mode_t Qv_NewFileMode() {
  // The umask is read without changing it, which umask() cannot do
  // thread-safely.
  mode_t mask = 022;
  if (FILE *status = std::fopen("/proc/self/status", "r")) {
    char line[128];
    while (std::fgets(line, sizeof line, status)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        break;
      }
    }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

namespace {

// Replaces the file `to` (where a link points, when it is one) with what
// `write` puts into a new file beside it, keeping the mode of the file it
// replaces (else `mode`). Any failure leaves the old file as it was.
template <class Writer>
ULONG ReplaceFile(const char *to, mode_t mode, Writer write) {
  const std::string target = FinalTarget(to);
  return Qv_WriteReplacing(target.c_str(), mode, write);
}

}  // namespace

ULONG Qv_CopyFile(const char *from, const char *to) {
  if (!from || !to || from[0] == '\0' || to[0] == '\0') return 0;
  struct stat info;
  int source = Qv_OpenRegularFile(from, &info);
  if (source < 0) return 0;
  const ULONG copied = ReplaceFile(to, info.st_mode, [source](int copy) { return CopyData(source, copy); });
  close(source);
  return copied;
}

ULONG Qv_ReplaceFileContents(const char *path, const void *bytes, size_t length) {
  if (!path || path[0] == '\0' || (!bytes && length)) return 0;
  return ReplaceFile(path, Qv_NewFileMode(), [bytes, length](int fd) {
    return WriteAll(fd, static_cast<const char *>(bytes), length);
  });
}

ULONG Qv_DoesFileExist(const char *path) {
  if (!path || path[0] == '\0') return 0;
  struct stat info;
  return stat(path, &info) == 0 ? 1 : 0;
}

ULONG Qv_GetTempFileName(char *out) {
  if (!out) return 0;
  out[0] = '\0';
  const char *folder = std::getenv("TMPDIR");
  if (!folder || folder[0] != '/') folder = "/tmp";
  char name[QvMAX_PATH];
  name[0] = '\0';
  if (!AddPart(name, folder, sizeof name) || !AddPart(name, "VelXXXXXX", sizeof name)) {
    // A temporary folder whose name is too long: fall back to /tmp.
    std::strcpy(name, "/tmp/VelXXXXXX");
  }
  int fd = mkstemp(name);
  if (fd < 0) return 0;
  close(fd);
  std::strcpy(out, name);
  return 1;
}
