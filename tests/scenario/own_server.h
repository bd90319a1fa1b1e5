// A second X server of the test's own (Xvfb on a display it picks), for a
// scenario that needs another display than the one it runs on, or a server
// it can take away under the program.
#pragma once

#include <sys/types.h>

#include <string>

#include "wait.h"

namespace scenario {

class OwnServer {
 public:
  // `folder`: where the server writes its display number (a folder of the
  // test's own). Waits (bounded) until the server serves.
  explicit OwnServer(const std::string &folder, const std::string &screen = "800x600x24", Ms limit = Ms(30000));
  ~OwnServer() { Kill(); }
  OwnServer(const OwnServer &) = delete;
  OwnServer &operator=(const OwnServer &) = delete;

  // ":N"; empty when the server did not come up.
  const std::string &Display() const { return display_; }
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace scenario
