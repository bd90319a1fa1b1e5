#include "x11_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace probe {
namespace {

Display *gDisplay = nullptr;

}  // namespace

bool Open() {
  gDisplay = XOpenDisplay(nullptr);
  int event, error, major, minor;
  return gDisplay && XTestQueryExtension(gDisplay, &event, &error, &major, &minor);
}

void Close() {
  if (gDisplay) XCloseDisplay(gDisplay);
  gDisplay = nullptr;
}

uint32_t RootPixel(int x, int y) {
  XImage *image = XGetImage(gDisplay, DefaultRootWindow(gDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0xFFFFFFFF;
  uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

bool WaitForPixel(int x, int y, uint32_t expected, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (RootPixel(x, y) != expected) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void MoveTo(int x, int y) {
  XTestFakeMotionEvent(gDisplay, -1, x, y, CurrentTime);
  XSync(gDisplay, False);
}

void Click(int x, int y, unsigned button) {
  MoveTo(x, y);
  XTestFakeButtonEvent(gDisplay, button, True, CurrentTime);
  XTestFakeButtonEvent(gDisplay, button, False, CurrentTime);
  XSync(gDisplay, False);
}

void TypeKey(unsigned long keysym) {
  KeyCode code = XKeysymToKeycode(gDisplay, keysym);
  XTestFakeKeyEvent(gDisplay, code, True, CurrentTime);
  XTestFakeKeyEvent(gDisplay, code, False, CurrentTime);
  XSync(gDisplay, False);
}

bool SaveScreenshot(const std::string &path) {
  Window root = DefaultRootWindow(gDisplay);
  XWindowAttributes attributes;
  XGetWindowAttributes(gDisplay, root, &attributes);
  XImage *image = XGetImage(gDisplay, root, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                            AllPlanes, ZPixmap);
  if (!image) return false;
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    XDestroyImage(image);
    return false;
  }
  std::fprintf(file, "P6\n%d %d\n255\n", attributes.width, attributes.height);
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      unsigned char rgb[3] = {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
      std::fwrite(rgb, 1, 3, file);
    }
  }
  std::fclose(file);
  XDestroyImage(image);
  return true;
}

}  // namespace probe
