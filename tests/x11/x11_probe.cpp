/*
 * Works an X server from outside the windowing code under test, through one Xlib connection that
 * the functions here share. Pixels are read back from the root window, input goes in as XTEST
 * events, and a file drop is played out as the source side of the XDND protocol. Open has to
 * succeed first, as only Close checks the pointer. Input calls end in XSync, so the server has
 * handled them on return, but the receiving program may not have reacted yet; that is what polling
 * with WaitForPixel is for.
 */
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
  if (!gDisplay) {
    std::fprintf(stderr, "probe: cannot open the display\n");
    return false;
  }
  if (!XTestQueryExtension(gDisplay, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "probe: no XTEST extension\n");
    return false;
  }
  return true;
}

// Resetting the pointer makes a second Close, or one after a failed Open, do nothing.
void Close() {
  if (gDisplay) XCloseDisplay(gDisplay);
  gDisplay = nullptr;
}

uint32_t RootPixel(int x, int y) {
  XImage *image = XGetImage(gDisplay, DefaultRootWindow(gDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
  // Real pixels are masked to 24 bits, so this value can't be mistaken for a colour.
  if (!image) return 0xFFFFFFFF;
  uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

bool WaitForPixel(int x, int y, uint32_t expected, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The pixel is read before the clock, so one that is already right succeeds even with a timeout
  // of 0.
  while (RootPixel(x, y) != expected) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void MoveTo(int x, int y) {
  // Screen -1 means the one the pointer is on; x and y are root coordinates.
  XTestFakeMotionEvent(gDisplay, -1, x, y, CurrentTime);
  XSync(gDisplay, False);
}

void Click(int x, int y, unsigned button) {
  // XTEST button events carry no position of their own, so the pointer has to be there first.
  MoveTo(x, y);
  XTestFakeButtonEvent(gDisplay, button, True, CurrentTime);
  XTestFakeButtonEvent(gDisplay, button, False, CurrentTime);
  XSync(gDisplay, False);
}

void Button(unsigned button, bool press) {
  XTestFakeButtonEvent(gDisplay, button, press ? True : False, CurrentTime);
  XSync(gDisplay, False);
}

void TypeKey(unsigned long keysym) {
  // Only the key is looked up, not the shift state: a keysym that needs Shift wants it held
  // through Key.
  KeyCode code = XKeysymToKeycode(gDisplay, keysym);
  XTestFakeKeyEvent(gDisplay, code, True, CurrentTime);
  XTestFakeKeyEvent(gDisplay, code, False, CurrentTime);
  XSync(gDisplay, False);
}

void Key(unsigned long keysym, bool press) {
  XTestFakeKeyEvent(gDisplay, XKeysymToKeycode(gDisplay, keysym), press ? True : False, CurrentTime);
  XSync(gDisplay, False);
}

namespace {

Atom AtomOf(const char *name) { return XInternAtom(gDisplay, name, False); }

void SendXdnd(Window target, const char *type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = AtomOf(type);
  event.xclient.format = 32;
  // Xlib takes format 32 data as C longs, also where a long has 64 bits.
  long data[5] = {l0, l1, l2, l3, l4};
  for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(gDisplay, target, False, NoEventMask, &event);
  XFlush(gDisplay);
}

// The top-level window at (x, y) that announces XdndAware.
Window DropTargetAt(int x, int y) {
  Window root = DefaultRootWindow(gDisplay), parent, *children = nullptr;
  unsigned count = 0;
  Window found = None;
  if (!XQueryTree(gDisplay, root, &root, &parent, &children, &count)) return None;
  // XQueryTree lists children bottom to top, so counting down meets the topmost window first. A
  // window that doesn't announce XdndAware is passed over and the search goes on below it.
  for (unsigned i = count; i-- > 0 && found == None;) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(gDisplay, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    // Right and bottom edges are exclusive: at x 100 and width 50, columns 100 to 149 count as
    // inside.
    if (x < attributes.x || y < attributes.y || x >= attributes.x + attributes.width ||
        y >= attributes.y + attributes.height) {
      continue;
    }
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    // Only the property's presence matters. Success is also returned when it is missing, hence the
    // test of data.
    if (XGetWindowProperty(gDisplay, children[i], AtomOf("XdndAware"), 0, 1, False, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
      found = children[i];
    }
    if (data) XFree(data);
  }
  if (children) XFree(children);
  return found;
}

// Waits for a client message of the type to the source, answering selection
// requests meanwhile; returns its first data words.
bool WaitForXdnd(Window source, const char *type, const std::string &uriList, long *l1) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    while (XPending(gDisplay)) {
      XEvent event;
      XNextEvent(gDisplay, &event);
      if (event.type == SelectionRequest) {
        XSelectionRequestEvent &request = event.xselectionrequest;
        // The property is written before the notify goes out, because the requestor reads it on
        // that event. Whatever target is asked for, the answer is the URI list.
        XChangeProperty(gDisplay, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(uriList.data()), int(uriList.size()));
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.property = request.property;
        notify.xselection.time = request.time;
        XSendEvent(gDisplay, request.requestor, False, NoEventMask, &notify);
        XFlush(gDisplay);
      } else if (event.type == ClientMessage && event.xclient.window == source &&
                 event.xclient.message_type == AtomOf(type)) {
        *l1 = event.xclient.data.l[1];
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

}  // namespace

bool DropUriList(int x, int y, const std::string &uriList) {
  Window target = DropTargetAt(x, y);
  if (target == None) return false;
  // Never mapped: it only owns the selection and gives the target an address for its replies.
  Window source = XCreateSimpleWindow(gDisplay, DefaultRootWindow(gDisplay), 0, 0, 1, 1, 0, 0, 0);
  // Owned before XdndEnter, since the target may ask for the data from then on.
  XSetSelectionOwner(gDisplay, AtomOf("XdndSelection"), source, CurrentTime);
  long l1 = 0;
  // The top byte is the protocol version, 5; the clear low bit says the types are all in this
  // message.
  SendXdnd(target, "XdndEnter", long(source), 5L << 24, long(AtomOf("text/uri-list")), 0, 0);
  // x goes in the high 16 bits and y in the low: (300, 200) becomes 0x012C00C8.
  SendXdnd(target, "XdndPosition", long(source), 0, (long(x) << 16) | y, CurrentTime,
           long(AtomOf("XdndActionCopy")));
  // Bit 0 of the second data word is the target's yes; no answer within five seconds counts as a
  // refusal.
  bool accepted = WaitForXdnd(source, "XdndStatus", uriList, &l1) && (l1 & 1);
  if (accepted) {
    SendXdnd(target, "XdndDrop", long(source), 0, CurrentTime, 0, 0);
    accepted = WaitForXdnd(source, "XdndFinished", uriList, &l1) && (l1 & 1);
  } else {
    SendXdnd(target, "XdndLeave", long(source), 0, 0, 0, 0);
  }
  // Destroyed only after the exchange has ended, as this also gives up the selection.
  XDestroyWindow(gDisplay, source);
  XSync(gDisplay, False);
  return accepted;
}

int CountPixels(int x, int y, int width, int height, uint32_t colour) {
  Window root = DefaultRootWindow(gDisplay);
  XImage *image = XGetImage(gDisplay, root, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  // 0 can thus also mean that the area could not be read.
  if (!image) return 0;
  int count = 0;
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) count += (XGetPixel(image, column, row) & 0xFFFFFF) == colour;
  }
  XDestroyImage(image);
  return count;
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
      // Each cast keeps the low byte: 0x0A246A is written as 10, 36, 106.
      unsigned char rgb[3] = {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
      std::fwrite(rgb, 1, 3, file);
    }
  }
  std::fclose(file);
  XDestroyImage(image);
  return true;
}

}  // namespace probe
