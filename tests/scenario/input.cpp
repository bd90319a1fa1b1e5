/*
 * Turns a user's gestures into XTest events. MoveTo, Press, Release and Send each inject one event
 * and then sync the connection; the clicks, drags, chords and typed text are built from these. A
 * button or key stays down on the server until its release is sent, so each press needs one.
 */
#include "input.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

namespace scenario {

void Input::MoveTo(int x, int y) const {
  // Screen -1 stands for the one the pointer is on.
  XTestFakeMotionEvent(server_.Handle(), -1, x, y, CurrentTime);
  server_.Sync();
}

void Input::Press(unsigned button) const {
  XTestFakeButtonEvent(server_.Handle(), button, True, CurrentTime);
  server_.Sync();
}

void Input::Release(unsigned button) const {
  XTestFakeButtonEvent(server_.Handle(), button, False, CurrentTime);
  server_.Sync();
}

void Input::Click(int x, int y, unsigned button) const {
  MoveTo(x, y);
  Press(button);
  Release(button);
}

void Input::DoubleClick(int x, int y, unsigned button) const {
  Click(x, y, button);
  Press(button);
  Release(button);
}

void Input::Drag(Point from, Point to, int steps, unsigned button) const {
  MoveTo(from);
  Press(button);
  // At least one step, which avoids a division by zero and still moves the pointer to the end.
  steps = std::max(steps, 1);
  // Multiplying before dividing makes the last step land exactly on the end: 0 to 10 in 4 steps
  // goes 2, 5, 7, 10.
  for (int i = 1; i <= steps; ++i)
    MoveTo(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
  Release(button);
}

void Input::Send(unsigned long keysym, bool press) const {
  // A keycode names a key without its shift level, so a caller who wants the shifted character
  // must hold Shift.
  XTestFakeKeyEvent(server_.Handle(), XKeysymToKeycode(server_.Handle(), keysym), press ? True : False, CurrentTime);
  server_.Sync();
}

void Input::KeyDown(unsigned long keysym) const { Send(keysym, true); }
void Input::KeyUp(unsigned long keysym) const { Send(keysym, false); }

void Input::Tap(unsigned long keysym) const {
  Send(keysym, true);
  Send(keysym, false);
}

void Input::Chord(std::initializer_list<unsigned long> keys) const {
  for (unsigned long key : keys) Send(key, true);
  const std::vector<unsigned long> held(keys);
  for (auto it = held.rbegin(); it != held.rend(); ++it) Send(*it, false);
}

bool Input::NeedsShift(unsigned long keysym) const {
  const KeyCode code = XKeysymToKeycode(server_.Handle(), keysym);
  // Compares with the key's unshifted symbol (group 0, level 0): on a US layout the key of 'A'
  // gives 'a', so Shift is needed. A keysym without a key gives false.
  return code && XkbKeycodeToKeysym(server_.Handle(), code, 0, 0) != keysym;
}

bool Input::Type(const std::string &text) const {
  bool all = true;
  for (char c : text) {
    // Latin-1 keysyms equal their character codes, so the byte serves as the keysym.
    const unsigned long keysym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : static_cast<unsigned char>(c);
    if (!XKeysymToKeycode(server_.Handle(), keysym)) {
      // The character is left out and the rest is still typed.
      all = false;
      continue;
    }
    if (NeedsShift(keysym)) Chord({XK_Shift_L, keysym});
    else Tap(keysym);
  }
  return all;
}

}  // namespace scenario
