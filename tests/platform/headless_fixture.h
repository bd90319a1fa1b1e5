// Shared set-up of the windowing tests: the host kernel, the headless
// backend and the program's screen, once per test program; helpers that
// open windows and read their input messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"

namespace qvtest {

struct Input {
  ULONG cls;
  UWORD code;
  UWORD qualifier;
  Rectangle rect;
  LONG pressure;  // -1 without tablet data
  WORD x = 0, y = 0;  // the pointer in the window when it was posted
};

// Takes every message off the window's port (after syncing its GUI thread).
// Timer ticks of a hovered window come at any time: they are left out
// unless asked for.
std::vector<Input> Drain(Window *window, bool keepTicks = false);
// The classes of a list of messages, in order.
std::vector<ULONG> Classes(const std::vector<Input> &inputs);
// The first message of the class, or nullptr.
const Input *Find(const std::vector<Input> &inputs, ULONG cls);
size_t Count(const std::vector<Input> &inputs, ULONG cls);

// Opens a framed, activated window of the given inner size and drains its
// opening messages.
Window *OpenFramed(int left, int top, int width, int height, ULONG flags = QvWFLG_Activate);
// Opens a borderless window (QvWFLG_PopUp).
Window *OpenBorderless(int left, int top, int width, int height, ULONG flags = 0);

// Closes windows when a test ends, even when it fails.
struct WindowCloser {
  std::vector<Window *> windows;
  Window *Keep(Window *window) {
    windows.push_back(window);
    return window;
  }
  ~WindowCloser() {
    for (Window *window : windows) CloseWindow(window);
  }
};

}  // namespace qvtest
