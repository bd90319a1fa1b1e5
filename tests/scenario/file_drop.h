// Files dropped on the program as a file manager drops them: XDND with a
// text/uri-list, from a window of the test's own that the user never sees.
#pragma once

#include <string>
#include <vector>

#include "geometry.h"
#include "wait.h"
#include "xserver.h"

namespace scenario {

class FileDrop {
 public:
  explicit FileDrop(XServer &server) : server_(server) {}

  // Drops the files (absolute paths) at `at` on the top-level window there
  // that takes drops. True when it accepted the drop and said it was done.
  bool Drop(Point at, const std::vector<std::string> &paths, Ms limit = Ms(5000)) const;
  // The text/uri-list of the paths: file URIs, bytes outside the unreserved
  // set and '/' percent-encoded, each line ended by CR LF.
  static std::string UriList(const std::vector<std::string> &paths);

 private:
  unsigned long TargetAt(Point at) const;
  void Send(unsigned long target, const char *type, const long (&data)[5]) const;
  bool Await(unsigned long source, const char *type, const std::string &uriList, long *accepted, Ms limit) const;

  XServer &server_;
};

}  // namespace scenario
