// A test's own connection to the X server: reading the root window's
// pixels and faking input with XTest. Kept apart from the host headers
// (both name a type Window).
#pragma once

#include <cstdint>
#include <string>

namespace probe {

bool Open();
void Close();
// The pixel of the root window at (x, y), 0x00RRGGBB.
uint32_t RootPixel(int x, int y);
// Waits (at most timeoutMs) until the root pixel is `expected`.
bool WaitForPixel(int x, int y, uint32_t expected, int timeoutMs);
void MoveTo(int x, int y);
void Click(int x, int y, unsigned button);
// Presses or lets go of a pointer button where the pointer is.
void Button(unsigned button, bool press);
void TypeKey(unsigned long keysym);
// Presses or lets go of a key (a modifier held across pointer input).
void Key(unsigned long keysym, bool press);
// Drops a text/uri-list at (x, y) through XDND onto the window there that
// takes drops. Returns true when the target said it accepted the drop.
bool DropUriList(int x, int y, const std::string &uriList);
// How many pixels of the root window's rectangle are `colour` (0x00RRGGBB).
int CountPixels(int x, int y, int width, int height, uint32_t colour);
// Writes the whole root window as a binary PPM.
bool SaveScreenshot(const std::string &path);

}  // namespace probe
