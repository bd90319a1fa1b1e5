// The file system as the folder tree shows it: its roots (the home folder,
// the file system's root "/" and the mounted volumes) and the sub-folders of
// a folder in lower-case title order.
//
// Choices for a Linux desktop: hidden folders (names starting with '.') are
// not shown; a mounted volume is a mount point below /media, /mnt or
// /run/media whose file system is not a kernel pseudo file system. A link
// to a folder is listed like a folder, but a folder that is one of the
// folders above it (a link loop) is marked so the tree does not descend
// into it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/exec/types.h"

// Identity of a folder on disk, to find link loops.
struct Qv_FolderId {
  uint64_t device = 0, inode = 0;
  bool operator==(const Qv_FolderId &) const = default;
};

struct Qv_FolderItem {
  std::string title;     // shown
  std::string path;      // whole path
  Qv_FolderId id;
  bool loop = false;     // the folder is one of its own ancestors
};

// The roots, in the order shown: "Home", "/", then mounted volumes.
std::vector<Qv_FolderItem> Qv_FolderTreeRoots();

// Reads the identity of a folder; FALSE when it cannot be read.
BOOL Qv_ReadFolderId(const std::string &path, Qv_FolderId *id);

// The sub-folders of path, sorted by lower-cased title (byte order, equal
// titles in listing order). ancestors are the identities of path itself
// and the folders above it in the tree: a sub-folder that is one of them is
// marked as a loop. FALSE when the folder cannot be read.
BOOL Qv_ReadSubFolders(const std::string &path, const std::vector<Qv_FolderId> &ancestors,
                       std::vector<Qv_FolderItem> *out);

// The mount points of /proc/self/mounts that count as volumes (see above),
// with mount names decoded ("\040" is a blank).
std::vector<std::string> Qv_MountedVolumes(const char *mountsFile = "/proc/self/mounts");

// path joined with name by one '/'.
std::string Qv_JoinPath(const std::string &path, const std::string &name);
