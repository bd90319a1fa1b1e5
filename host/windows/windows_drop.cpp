// Dropped files: the text/uri-list a drop brings is outside input; only
// file URIs of this machine become paths, and each path reaches the
// application as its own copy.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/windows/windows_private.h"

namespace qv::win {
namespace {

// Bounds of one drop: names beyond these are left out.
constexpr size_t kMaxDroppedNames = 1000;
constexpr size_t kMaxPathBytes = 4095;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A file URI's path, percent-decoded; empty when the URI is not a usable
// local file URI.
std::string LocalPathOf(const std::string &uri) {
  static const char kScheme[] = "file://";
  if (uri.compare(0, sizeof kScheme - 1, kScheme) != 0) return {};
  std::string rest = uri.substr(sizeof kScheme - 1);
  size_t slash = rest.find('/');
  if (slash == std::string::npos) return {};
  std::string host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || host != name) return {};
  }
  std::string path;
  for (size_t i = slash; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%') {
      int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
      int low = i + 2 < rest.size() ? HexValue(rest[i + 2]) : -1;
      if (high < 0 || low < 0) return {};
      c = char(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return {};
    path += c;
  }
  if (path.size() > kMaxPathBytes) return {};
  return path;
}

}  // namespace

std::vector<std::string> ParseUriList(const std::string &uriList) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < uriList.size() && paths.size() < kMaxDroppedNames) {
    size_t end = uriList.find('\n', start);
    if (end == std::string::npos) end = uriList.size();
    std::string line = uriList.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::string path = LocalPathOf(line);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

// Each regular file is opened; a folder counts only as the last name
// dropped (the file requester opens there).
void HandleDrop(const std::string &uriList) {
  std::vector<std::string> paths = ParseUriList(uriList);
  const QvWindowHooks &hooks = Hooks();
  for (size_t i = 0; i < paths.size(); ++i) {
    struct stat info;
    if (stat(paths[i].c_str(), &info) != 0) continue;
    bool last = i + 1 == paths.size();
    if (S_ISREG(info.st_mode) && hooks.OpenPath) {
      if (char *copy = strdup(paths[i].c_str())) hooks.OpenPath(copy);
    } else if (S_ISDIR(info.st_mode) && last && hooks.OpenFolder) {
      if (char *copy = strdup(paths[i].c_str())) hooks.OpenFolder(copy);
    }
  }
}

}  // namespace qv::win
