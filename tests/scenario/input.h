// Input as a user gives it, by XTest only: the pointer, its buttons and the
// keyboard, as the server's devices would send them. The keyboard goes to
// whichever window has the focus: a scenario clicks into a window first.
// Keys are X keysyms (<X11/keysym.h>: XK_Return, XK_Control_L, XK_z).
#pragma once

#include <initializer_list>
#include <string>

#include "geometry.h"
#include "xserver.h"

namespace scenario {

class Input {
 public:
  explicit Input(XServer &server) : server_(server) {}

  void MoveTo(int x, int y) const;
  void MoveTo(Point p) const { MoveTo(p.x, p.y); }
  void Click(int x, int y, unsigned button = 1) const;
  void Click(Point p, unsigned button = 1) const { Click(p.x, p.y, button); }
  void DoubleClick(int x, int y, unsigned button = 1) const;
  // Presses or lets go of a pointer button where the pointer is.
  void Press(unsigned button = 1) const;
  void Release(unsigned button = 1) const;
  // Presses at `from`, moves to `to` in `steps` even moves, lets go there.
  void Drag(Point from, Point to, int steps = 16, unsigned button = 1) const;

  void KeyDown(unsigned long keysym) const;
  void KeyUp(unsigned long keysym) const;
  // Presses and lets go of one key.
  void Tap(unsigned long keysym) const;
  // Holds the keys down in order and lets go of them in reverse:
  // Chord({XK_Control_L, XK_z}) is Ctrl+Z.
  void Chord(std::initializer_list<unsigned long> keys) const;
  // Types text key by key, with Shift where this server's keymap needs it
  // ('\n' is Return, '\t' Tab); false when a character has no key.
  bool Type(const std::string &text) const;
  // Whether a character is typed with Shift on this server's keyboard.
  bool NeedsShift(unsigned long keysym) const;

 private:
  void Send(unsigned long keysym, bool press) const;

  XServer &server_;
};

}  // namespace scenario
