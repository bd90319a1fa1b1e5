// Folders: listing a folder entry by entry, making a folder, and copying
// and deleting folder trees.
//
// The tree walkers build their paths in std::string, so a deep tree is
// never cut at the fixed size of the result buffers; only the names handed
// out by a listing use QvMAX_PATH (a Linux file name has at most 255 bytes).
// They look at each entry with lstat and never descend through a symbolic
// link: deleting a tree must not reach what a link points to, and copying
// one must not loop through a link to a parent folder.
#include "host/dos/dos.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsDotOrDotDot(const char *name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool EndsInSeparator(const std::string &path) { return !path.empty() && path.back() == '/'; }

std::string Join(const std::string &folder, const char *name) {
  std::string joined = folder;
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The last component of a path that does not end in '/'.
std::string LastComponent(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

ULONG EntryType(int dirFd, const char *name) {
  struct stat info;
  // stat follows a link, so a link to a folder is listed as a folder.
  if (fstatat(dirFd, name, &info, 0) != 0 && fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
    return QvDIRENT_File;
  ULONG type = S_ISDIR(info.st_mode) ? QvDIRENT_Folder : QvDIRENT_File;
  // Read-only means this user cannot write it, as the user would find out.
  if (faccessat(dirFd, name, W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EROFS))
    type |= QvDIRENT_ReadOnly;
  return type;
}

// Makes the folder unless a folder of that name is there already.
bool MakeFolder(const std::string &path) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  struct stat info;
  return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Recreates the link at from as a link at to with the same target text.
bool CopyLink(const std::string &from, const std::string &to) {
  std::string target(4096, '\0');
  ssize_t length = readlink(from.c_str(), target.data(), target.size());
  if (length < 0 || static_cast<size_t>(length) >= target.size()) return false;
  target.resize(static_cast<size_t>(length));
  unlink(to.c_str());  // replace an existing link or file, as files are replaced
  return symlink(target.c_str(), to.c_str()) == 0;
}

// True when inner is the folder outer or lies inside it (both resolved).
bool IsInside(const std::string &inner, const std::string &outer) {
  char *innerReal = realpath(inner.c_str(), nullptr);
  char *outerReal = realpath(outer.c_str(), nullptr);
  bool inside = false;
  if (innerReal && outerReal) {
    std::string in(innerReal), out(outerReal);
    if (out.back() != '/') out += '/';
    in += '/';
    inside = in.compare(0, out.size(), out) == 0;
  }
  std::free(innerReal);
  std::free(outerReal);
  return inside;
}

ULONG CopyTree(const std::string &from, const std::string &to);

// Copies the entries of the folder from into the existing folder target.
ULONG CopyContents(const std::string &from, const std::string &target) {
  Qv_DirectoryEntry *listing = Qv_OpenDirectory(from.c_str());
  if (!listing) return 0;
  ULONG ok = 1;
  while (ok && Qv_ScanDirectory(listing)) {
    if (IsDotOrDotDot(listing->name)) continue;
    std::string source = Join(from, listing->name);
    std::string copy = Join(target, listing->name);
    struct stat info;
    if (lstat(source.c_str(), &info) != 0) {
      ok = 0;
    } else if (S_ISDIR(info.st_mode)) {
      ok = CopyTree(source, target);
    } else if (S_ISLNK(info.st_mode)) {
      ok = CopyLink(source, copy) ? 1 : 0;
    } else if (S_ISREG(info.st_mode)) {
      ok = Qv_CopyFile(source.c_str(), copy.c_str()) ? 1 : 0;
    }
    // Devices, pipes and sockets are not file contents and are skipped:
    // reading a pipe would wait for a writer that never comes.
  }
  Qv_CloseDirectory(listing);
  return ok;
}

ULONG CopyTree(const std::string &from, const std::string &to) {
  std::string target = to;
  if (!EndsInSeparator(from)) target = Join(to, LastComponent(from).c_str());
  if (!MakeFolder(target)) return 0;
  return CopyContents(from, target);
}

// Deletes everything inside folder; true when nothing was left. The names
// are read first so that no entry is removed while the listing runs.
bool DeleteContents(const std::string &folder) {
  Qv_DirectoryEntry *listing = Qv_OpenDirectory(folder.c_str());
  if (!listing) return false;
  std::vector<std::string> names;
  while (Qv_ScanDirectory(listing)) {
    if (!IsDotOrDotDot(listing->name)) names.emplace_back(listing->name);
  }
  Qv_CloseDirectory(listing);
  bool all = true;
  for (const std::string &name : names) {
    std::string path = Join(folder, name.c_str());
    struct stat info;
    bool isFolder = lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    bool deleted = isFolder ? Qv_DeleteDir(path.c_str()) != 0 : Qv_DeleteFile(path.c_str()) != 0;
    all = all && deleted;
  }
  return all;
}

}  // namespace

Qv_DirectoryEntry *Qv_OpenDirectory(const char *folder) {
  if (!folder || folder[0] == '\0') return nullptr;
  auto *entry = static_cast<Qv_DirectoryEntry *>(std::calloc(1, sizeof(Qv_DirectoryEntry)));
  if (!entry) return nullptr;
  entry->dir = opendir(folder);
  if (!entry->dir) {
    std::free(entry);
    return nullptr;
  }
  entry->type = QvDIRENT_None;
  return entry;
}

ULONG Qv_ScanDirectory(Qv_DirectoryEntry *entry) {
  if (!entry || !entry->dir) return 0;
  struct dirent *found;
  while ((found = readdir(entry->dir)) != nullptr) {
    size_t length = std::strlen(found->d_name);
    if (length < QvMAX_PATH) break;  // never on Linux (names have at most 255 bytes)
  }
  if (!found) {
    entry->name[0] = '\0';
    entry->type = QvDIRENT_None;
    return 0;
  }
  std::strcpy(entry->name, found->d_name);
  entry->type = EntryType(dirfd(entry->dir), found->d_name);
  return 1;
}

void Qv_CloseDirectory(Qv_DirectoryEntry *entry) {
  if (!entry) return;
  if (entry->dir) closedir(entry->dir);
  std::free(entry);
}

ULONG Qv_CreateDir(const char *path) {
  if (!path || path[0] == '\0') return 0;
  return MakeFolder(path) ? 1 : 0;
}

ULONG Qv_CreateDirPath(const char *path, ULONG mode) {
  if (!path || path[0] == '\0') return 0;
  const std::string folder(path);
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    mkdir(folder.substr(0, slash).c_str(), mode_t(mode));
  if (mkdir(path, mode_t(mode)) == 0) return 1;
  struct stat info;
  return errno == EEXIST && stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? 1 : 0;
}

ULONG Qv_CopyDir(const char *from, const char *to) {
  if (!from || !to || from[0] == '\0' || to[0] == '\0') return 0;
  std::string source(from), destination(to);
  if (EndsInSeparator(source) && !MakeFolder(destination)) return 0;
  // A target inside the source would copy its own copies without end.
  if (IsInside(destination, source)) return 0;
  return CopyTree(source, destination);
}

ULONG Qv_DeleteDir(const char *path) {
  if (!path || path[0] == '\0') return 0;
  std::string folder(path);
  if (EndsInSeparator(folder)) return DeleteContents(folder) ? 1 : 0;
  // A link to a folder is removed as a link; what it points to stays.
  struct stat info;
  if (lstat(path, &info) == 0 && S_ISDIR(info.st_mode)) DeleteContents(folder);
  return Qv_DeleteFile(path);
}
