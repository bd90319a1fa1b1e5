// The test's own connection to an X server (the private one of
// run_xvfb.sh unless named): the windows, input and pixels of a scenario
// all go through it. Xlib's headers stay out of the scenario headers.
#pragma once

#include <string>

#include "geometry.h"

struct _XDisplay;

namespace scenario {

class XServer {
 public:
  // The server of $DISPLAY when `name` is empty.
  explicit XServer(const std::string &name = "");
  ~XServer();
  XServer(const XServer &) = delete;
  XServer &operator=(const XServer &) = delete;

  // Whether the connection is open and the server has the XTEST extension.
  bool Usable() const { return display_ && hasXTest_; }
  _XDisplay *Handle() const { return display_; }
  unsigned long Root() const;
  // The whole screen, in root coordinates.
  Box Screen() const;
  // Waits until the server has handled every request sent so far.
  void Sync() const;

 private:
  _XDisplay *display_ = nullptr;
  bool hasXTest_ = false;
};

}  // namespace scenario
