// The folder tree's view of the file system (see FolderTreeModel.h).
#include "Qv/FolderTreeModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Qv/FileListModel.h"

namespace {

// Types whose mounts are never offered as volumes, even below a volume place. Names are compared
// whole, so "cgroup" does not cover "cgroup2".
const char *const kPseudoFileSystems[] = {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2",
                                          "securityfs", "debugfs", "tracefs", "mqueue", "pstore", "bpf",
                                          "autofs", "fusectl", "configfs", "hugetlbfs", "binfmt_misc", "overlay"};

bool IsPseudo(const std::string &type) {
  for (const char *pseudo : kPseudoFileSystems) {
    if (type == pseudo) return true;
  }
  return false;
}

// The mount point must go on after the prefix: "/mnt/disk" passes, "/mnt" and "/mnt/" do not.
bool IsVolumePlace(const std::string &mountPoint) {
  for (const char *prefix : {"/media/", "/mnt/", "/run/media/"}) {
    if (mountPoint.compare(0, std::strlen(prefix), prefix) == 0 && mountPoint.size() > std::strlen(prefix))
      return true;
  }
  return false;
}

// Mount names write blanks, tabs, newlines and backslashes as \ooo.
std::string DecodeMountName(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Three octal digits must follow, or the backslash is copied as it stands. "USB\040Disk"
    // becomes "USB Disk": 040 is 32, a blank, and the loop's own step passes the fourth character.
    if (text[i] == '\\' && i + 3 < text.size() && std::strspn(text.c_str() + i + 1, "01234567") >= 3) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 3).c_str(), nullptr, 8));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string TitleOf(const std::string &path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string Qv_JoinPath(const std::string &path, const std::string &name) {
  if (path.empty()) return name;
  // The root already ends in a slash, so "/" and "usr" give "/usr", not "//usr".
  return path.back() == '/' ? path + name : path + "/" + name;
}

BOOL Qv_ReadFolderId(const std::string &path, Qv_FolderId *id) {
  struct stat info;
  // stat follows links, so a link to a folder yields its target's id. On FALSE *id is left unset.
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return FALSE;
  id->device = static_cast<uint64_t>(info.st_dev);
  id->inode = static_cast<uint64_t>(info.st_ino);
  return TRUE;
}

std::vector<std::string> Qv_MountedVolumes(const char *mountsFile) {
  std::vector<std::string> volumes;
  FILE *file = std::fopen(mountsFile, "r");
  if (!file) return volumes;
  char line[4096];
  while (std::fgets(line, sizeof line, file)) {
    char device[1024], point[1024], type[256];
    // Splitting at blanks works because blanks inside names are still escaped here; decoding first
    // would break such names apart. Each width leaves one byte for the closing zero.
    if (std::sscanf(line, "%1023s %1023s %255s", device, point, type) != 3) continue;
    const std::string mountPoint = DecodeMountName(point);
    if (IsPseudo(type) || !IsVolumePlace(mountPoint)) continue;
    if (std::find(volumes.begin(), volumes.end(), mountPoint) == volumes.end()) volumes.push_back(mountPoint);
  }
  std::fclose(file);
  return volumes;
}

std::vector<Qv_FolderItem> Qv_FolderTreeRoots() {
  std::vector<Qv_FolderItem> roots;
  auto add = [&](const std::string &title, const std::string &path) {
    Qv_FolderItem item;
    item.title = title;
    item.path = path;
    // A root that cannot be read as a folder, such as a HOME that does not exist, is left out.
    if (Qv_ReadFolderId(path, &item.id)) roots.push_back(item);
  };
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/') add("Home", home);
  add("/", "/");
  for (const std::string &volume : Qv_MountedVolumes()) add(TitleOf(volume), volume);
  return roots;
}

BOOL Qv_ReadSubFolders(const std::string &path, const std::vector<Qv_FolderId> &ancestors,
                       std::vector<Qv_FolderItem> *out) {
  // Cleared before the folder is opened, so FALSE comes with an empty list; TRUE with an empty
  // list means no visible subfolders.
  out->clear();
  DIR *dir = opendir(path.c_str());
  if (!dir) return FALSE;
  const int dirFd = dirfd(dir);
  while (dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // ".", ".." and hidden folders
    // Links and unknown types go on to fstatat, since a link may lead to a folder and some file
    // systems report no type.
    if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    struct stat info;
    // Flags of 0 follow links, so item.id is the target's; a dangling link fails and is skipped.
    if (fstatat(dirFd, entry->d_name, &info, 0) != 0 || !S_ISDIR(info.st_mode)) continue;
    Qv_FolderItem item;
    item.title = entry->d_name;
    item.path = Qv_JoinPath(path, entry->d_name);
    item.id = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    // A link back to a folder in ancestors has that folder's device and inode. It is still listed,
    // only marked, so a caller descending the tree must check loop to stop.
    item.loop = std::find(ancestors.begin(), ancestors.end(), item.id) != ancestors.end();
    out->push_back(std::move(item));
  }
  // This closes dirFd too, which belongs to dir.
  closedir(dir);
  // Names equal in lower case keep the order readdir gave.
  std::stable_sort(out->begin(), out->end(), [](const Qv_FolderItem &a, const Qv_FolderItem &b) {
    return Qv_LowerCaseName(a.title) < Qv_LowerCaseName(b.title);
  });
  return TRUE;
}
