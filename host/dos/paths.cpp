// Joining and splitting paths: AddPart, FilePart, PathPart and the check
// that a name read from data stays inside its folder.
//
// '/' is the only separator. A ':' ends a device or assign part only in the
// first component ("Vellichrome:Data/x", "c:file"), because the program
// names its own data that way; a ':' in a later component of a Linux path
// is part of a file name ("/photos/12:30.jpg").
#include "host/dos/dos.h"

#include <cstring>

namespace {

// Index just behind the device part's ':', or 0 when there is none.
size_t DeviceEnd(const char *path) {
  for (size_t i = 0; path[i] != '\0' && path[i] != '/'; ++i) {
    if (path[i] == ':') return i + 1;
  }
  return 0;
}

// Index of the first character of the file part.
size_t FileStart(const char *path) {
  const char *slash = std::strrchr(path, '/');
  if (slash) return static_cast<size_t>(slash - path) + 1;
  return DeviceEnd(path);
}

}  // namespace

LONG AddPart(char *path, const char *name, ULONG size) {
  if (!path || !name) return 0;
  size_t pathLength = ::strnlen(path, size);
  if (pathLength >= size) return 0;  // the buffer holds no terminated path
  size_t nameLength = std::strlen(name);
  // A bare device part ("Vellichrome:") takes the name directly.
  bool needSeparator = pathLength > 0 && path[pathLength - 1] != '/' && DeviceEnd(path) != pathLength;
  size_t total = pathLength + (needSeparator ? 1 : 0) + nameLength;
  if (total >= size) return 0;  // refused: nothing written
  if (needSeparator) path[pathLength++] = '/';
  std::memcpy(path + pathLength, name, nameLength + 1);
  return 1;
}

char *FilePart(char *path) {
  if (!path) return nullptr;
  return path + FileStart(path);
}

const char *FilePart(const char *path) {
  if (!path) return nullptr;
  return path + FileStart(path);
}

char *PathPart(char *path) {
  return const_cast<char *>(PathPart(static_cast<const char *>(path)));
}

const char *PathPart(const char *path) {
  if (!path) return nullptr;
  const char *slash = std::strrchr(path, '/');
  if (!slash) return path + DeviceEnd(path);
  // The root's own '/' belongs to the folder part: the folder of "/c" is "/".
  if (slash == path) return path + 1;
  return slash;
}

BOOL Qv_IsPlainRelativePath(const char *name) {
  if (!name || name[0] == '\0' || name[0] == '/') return FALSE;
  const char *part = name;
  while (true) {
    const char *end = std::strchr(part, '/');
    size_t length = end ? static_cast<size_t>(end - part) : std::strlen(part);
    if (length == 2 && part[0] == '.' && part[1] == '.') return FALSE;
    if (!end) return TRUE;
    part = end + 1;
  }
}
