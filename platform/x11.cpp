// The X11 backend: one Xlib connection per GUI thread, frame buffers put
// with XPutImage (MIT-SHM when the server shares memory with us), dropped
// files through XDND on the frame, pen pressure from XInput2 raw events.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/backend.h"

namespace qv::platform {
namespace {

// Errors of requests on windows that another connection destroyed (a child
// whose frame went away, a drop source that quit) are expected; a trap
// records them for the code that asks, the rest are ignored.
thread_local bool tTrapping = false;
thread_local int tTrappedError = 0;
thread_local unsigned long tTrapFirstRequest = 0;

int OnXError(Display *, XErrorEvent *error) {
  if (tTrapping && error->serial >= tTrapFirstRequest) tTrappedError = error->error_code;
  return 0;
}

// A lost server (killed, or its socket closed) is reported by the
// connection that notices it as a ConnectionLost event; Xlib neither prints
// nor ends the process. Its calls on the dead display return at once.
int OnXIOError(Display *) { return 0; }

// Errors of the requests made while a trap is set are recorded; an error
// of an earlier request that arrives meanwhile is told apart by its
// request number, so setting a trap costs no round trip to the server.
struct ErrorTrap {
  explicit ErrorTrap(Display *display) : display_(display) {
    tTrapFirstRequest = NextRequest(display_);
    tTrapping = true;
    tTrappedError = 0;
  }
  // Returns the first error of the trapped requests, 0 for none.
  int end() {
    XSync(display_, False);
    tTrapping = false;
    return tTrappedError;
  }
  ~ErrorTrap() { tTrapping = false; }
  Display *display_;
};

// A pen's pressure axis on one XInput2 device.
struct PressureAxis {
  int valuator = -1;
  double min = 0, max = 0;
};

// Finds the slave pointers that carry pressure: the valuator labelled
// "Abs Pressure"; for devices whose valuators carry no labels, the third
// absolute valuator (x, y, pressure is the usual axis order).
std::map<int, PressureAxis> FindPressureDevices(Display *display) {
  std::map<int, PressureAxis> found;
  int count = 0;
  XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count);
  if (!devices) return found;
  Atom pressureLabel = XInternAtom(display, "Abs Pressure", False);
  for (int i = 0; i < count; ++i) {
    const XIDeviceInfo &device = devices[i];
    if (device.use != XISlavePointer) continue;
    PressureAxis labelled, byOrder;
    bool anyLabel = false;
    int absolute = 0;
    for (int c = 0; c < device.num_classes; ++c) {
      if (device.classes[c]->type != XIValuatorClass) continue;
      auto *valuator = reinterpret_cast<XIValuatorClassInfo *>(device.classes[c]);
      if (valuator->label != None) anyLabel = true;
      if (valuator->label == pressureLabel) labelled = {valuator->number, valuator->min, valuator->max};
      if (valuator->mode == XIModeAbsolute && ++absolute == 3) {
        byOrder = {valuator->number, valuator->min, valuator->max};
      }
    }
    if (labelled.valuator >= 0) {
      found[device.deviceid] = labelled;
    } else if (!anyLabel && byOrder.valuator >= 0) {
      found[device.deviceid] = byOrder;
    }
  }
  XIFreeDeviceInfo(devices);
  return found;
}

bool HasXInput2(Display *display, int *opcode) {
  int event, error;
  if (!XQueryExtension(display, "XInputExtension", opcode, &event, &error)) return false;
  int major = 2, minor = 2;
  return XIQueryVersion(display, &major, &minor) == Success && major >= 2;
}

// The level-0 keysym names the key (so Shift+1 is still the "1" key),
// except on the keypad, where Num Lock decides between digits and
// cursor keys.
uint32_t KeyOf(XKeyEvent *event, KeySym typed) {
  KeySym base = XLookupKeysym(event, 0);
  if (IsKeypadKey(typed) || IsKeypadKey(base)) return uint32_t(typed ? typed : base);
  return uint32_t(base ? base : typed);
}

uint32_t CharacterOf(KeySym typed, const char *latin1, int length) {
  if (length == 1) return uint8_t(latin1[0]);
  if ((typed & 0xFF000000) == 0x01000000) return uint32_t(typed & 0x00FFFFFF);  // Unicode keysyms
  if (typed == XK_EuroSign) return 0x20AC;
  return 0;
}

struct X11Surface {
  Window window = None;
  SurfaceRole role = SurfaceRole::Child;
  GC gc = nullptr;
  // MIT-SHM image, grown as the surface grows.
  XImage *shmImage = nullptr;
  XShmSegmentInfo shm{};
};

class X11Connection final : public Connection {
 public:
  // `pens`: whether the start found a pen with pressure; without one the
  // connection spends no round trips on the input extension.
  X11Connection(Display *display, const std::string &displayName, bool pens)
      : display_(display), displayName_(displayName) {
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    visual_ = DefaultVisual(display_, screen_);
    depth_ = DefaultDepth(display_, screen_);
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    XSetIOErrorExitHandler(display_, OnConnectionLost, this);
    const char *names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
                           "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_MOTIF_WM_HINTS", "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus",
                           "XdndLeave", "XdndDrop", "XdndFinished", "XdndSelection", "XdndActionCopy",
                           "XdndTypeList", "text/uri-list", "_QV_DROP", "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG"};
    static_assert(sizeof(names) / sizeof(names[0]) == kAtomCount);
    XInternAtoms(display_, const_cast<char **>(names), kAtomCount, False, atoms_);
    useShm_ = XShmQueryExtension(display_);
    // A held key repeats as presses only, without a release between them.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    if (pens && HasXInput2(display_, &xiOpcode_)) {
      pressureDevices_ = FindPressureDevices(display_);
      if (!pressureDevices_.empty()) selectRawMotion();
    }
  }

  ~X11Connection() override {
    for (auto &entry : surfaces_) releaseSurface(entry.second);
    for (Cursor cursor : cursors_) {
      if (cursor != None) XFreeCursor(display_, cursor);
    }
    XCloseDisplay(display_);
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  SurfaceId createSurface(const SurfaceSpec &spec) override {
    if (spec.width <= 0 || spec.height <= 0) return 0;
    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixel | CWEventMask | CWBitGravity;
    attributes.background_pixel = spec.background;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | KeyReleaseMask | EnterWindowMask |
                            LeaveWindowMask | FocusChangeMask;
    Window parent = root_;
    if (spec.role == SurfaceRole::Child) parent = Window(spec.parent);
    if (spec.role == SurfaceRole::PopUp) {
      attributes.override_redirect = True;
      attributes.save_under = True;
      mask |= CWOverrideRedirect | CWSaveUnder;
    }
    ErrorTrap trap(display_);
    Window window = XCreateWindow(display_, parent, spec.x, spec.y, unsigned(spec.width), unsigned(spec.height), 0,
                                  depth_, InputOutput, visual_, mask, &attributes);
    if (trap.end() != 0 || window == None) return 0;

    X11Surface surface;
    surface.window = window;
    surface.role = spec.role;
    surface.gc = XCreateGC(display_, window, 0, nullptr);
    if (spec.role == SurfaceRole::Frame || spec.role == SurfaceRole::TopLevel) describeTopLevel(window, spec);
    storeTitle(window, spec.title);
    XMapRaised(display_, window);
    XFlush(display_);
    surfaces_[window] = surface;
    return window;
  }

  void destroySurface(SurfaceId id) override {
    auto it = surfaces_.find(Window(id));
    if (it == surfaces_.end()) return;
    releaseSurface(it->second);
    XDestroyWindow(display_, it->second.window);
    XFlush(display_);
    surfaces_.erase(it);
  }

  void moveResize(SurfaceId id, int x, int y, int width, int height) override {
    if (width <= 0 || height <= 0) return;
    XMoveResizeWindow(display_, Window(id), x, y, unsigned(width), unsigned(height));
    XFlush(display_);
  }

  void setTitle(SurfaceId id, const std::string &title) override {
    storeTitle(Window(id), title);
    XFlush(display_);
  }

  void raise(SurfaceId id) override {
    XRaiseWindow(display_, Window(id));
    XFlush(display_);
  }

  void focus(SurfaceId id) override {
    ErrorTrap trap(display_);
    XSetInputFocus(display_, Window(id), RevertToParent, CurrentTime);
    trap.end();
  }

  bool grabInput(SurfaceId id) override {
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    if (XGrabPointer(display_, Window(id), False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) !=
        GrabSuccess) {
      return false;
    }
    XGrabKeyboard(display_, Window(id), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XFlush(display_);
    return true;
  }

  void releaseInput() override {
    XUngrabPointer(display_, CurrentTime);
    XUngrabKeyboard(display_, CurrentTime);
    XFlush(display_);
  }

  void setPointer(SurfaceId id, uint32_t shape) override {
    if (shape >= kPointerShapes) shape = kPointerArrow;
    static const unsigned kFontShapes[kPointerShapes] = {
        XC_left_ptr,           XC_fleur,
        XC_watch,              XC_crosshair,
        XC_xterm,              XC_sb_h_double_arrow,
        XC_sb_v_double_arrow,  XC_bottom_right_corner,
        XC_bottom_left_corner};
    if (cursors_[shape] == None) cursors_[shape] = XCreateFontCursor(display_, kFontShapes[shape]);
    XDefineCursor(display_, Window(id), cursors_[shape]);
    XFlush(display_);
  }

  void put(SurfaceId id, const PixelBuffer &buffer, const PixelRect &area) override {
    auto it = surfaces_.find(Window(id));
    if (it == surfaces_.end()) return;
    PixelRect clip{std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, buffer.width),
                   std::min(area.y1, buffer.height)};
    if (clip.empty()) return;
    X11Surface &surface = it->second;
    if (useShm_ && putShared(surface, buffer, clip)) return;
    putDirect(surface, buffer, clip);
  }

  void flush() override {
    // A shared image may be rewritten only after the server has read it.
    if (shmPending_) {
      XSync(display_, False);
      shmPending_ = false;
    } else {
      XFlush(display_);
    }
  }

  // What has come is handled first (XPending flushes our requests and
  // reads the socket); then one poll sleeps until the server sends, wake()
  // is called or the time-out passes. With a negative time-out an idle
  // connection costs nothing.
  bool nextEvent(Event &event, int timeoutMs) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
      while (!lost_ && XPending(display_) > 0) {
        XEvent xevent;
        XNextEvent(display_, &xevent);
        if (translate(xevent, event)) return true;
      }
      if (lost_) return reportLoss(event, timeoutMs, deadline);
      int left = timeoutMs < 0 ? -1 : millisecondsUntil(deadline);
      if (left == 0) return false;
      pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      int ready = poll(fds, 2, left);
      if (ready < 0 && errno != EINTR) return false;
      // A hang-up is the server going away; XPending above lets Xlib see it.
      if (fds[0].revents & (POLLHUP | POLLERR)) {
        XPending(display_);
        lost_ = true;
      }
      // A wake-up always returns to the caller, events or not: the caller
      // must see the request that woke it (a stop among them) before this
      // sleeps again, and the events wait for the next call.
      if (fds[1].revents & POLLIN) {
        drainWake();
        return false;
      }
    }
  }

  void wake() override {
    uint64_t one = 1;
    ssize_t written = write(wakeFd_, &one, sizeof one);
    (void)written;
  }

 private:
  static void OnConnectionLost(Display *, void *self) { static_cast<X11Connection *>(self)->lost_ = true; }

  static int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<long long>(left.count(), 0));
  }

  void drainWake() {
    uint64_t count;
    while (read(wakeFd_, &count, sizeof count) > 0) {
    }
  }

  // Once: the ConnectionLost event. After it, waits for wake() alone.
  bool reportLoss(Event &event, int timeoutMs, std::chrono::steady_clock::time_point deadline) {
    if (!lossReported_) {
      lossReported_ = true;
      event = Event();
      event.kind = EventKind::ConnectionLost;
      return true;
    }
    pollfd wakeUp{wakeFd_, POLLIN, 0};
    if (poll(&wakeUp, 1, timeoutMs < 0 ? -1 : millisecondsUntil(deadline)) > 0) drainWake();
    return false;
  }

  enum {
    aProtocols, aDeleteWindow, aNetWmName, aUtf8, aNetWmState, aMaxVert, aMaxHorz, aMotifHints,
    aXdndAware, aXdndEnter, aXdndPosition, aXdndStatus, aXdndLeave, aXdndDrop, aXdndFinished,
    aXdndSelection, aXdndActionCopy, aXdndTypeList, aUriList, aDropProperty, aWindowType, aWindowTypeDialog,
    kAtomCount
  };

  void describeTopLevel(Window window, const SurfaceSpec &spec) {
    XSetWMProtocols(display_, window, &atoms_[aDeleteWindow], 1);
    XClassHint classHint{const_cast<char *>("vellichrome"), const_cast<char *>("Vellichrome")};
    XSetClassHint(display_, window, &classHint);
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = spec.x;
    hints.y = spec.y;
    hints.width = spec.width;
    hints.height = spec.height;
    XSetWMNormalHints(display_, window, &hints);
    if (spec.role == SurfaceRole::Frame && spec.maximised) {
      Atom state[2] = {atoms_[aMaxVert], atoms_[aMaxHorz]};
      XChangeProperty(display_, window, atoms_[aNetWmState], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(state), 2);
    }
    if (spec.role == SurfaceRole::TopLevel) {
      // Our layer draws the caption and border; the desktop's would double them.
      long motif[5] = {2 /* decorations field valid */, 0, 0 /* no decorations */, 0, 0};
      XChangeProperty(display_, window, atoms_[aMotifHints], atoms_[aMotifHints], 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(motif), 5);
      if (spec.parent) XSetTransientForHint(display_, window, Window(spec.parent));
      Atom type = atoms_[aWindowTypeDialog];
      XChangeProperty(display_, window, atoms_[aWindowType], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(&type), 1);
    }
    if (spec.acceptDrops) {
      Atom version = 5;
      XChangeProperty(display_, window, atoms_[aXdndAware], XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(&version), 1);
    }
  }

  void storeTitle(Window window, const std::string &title) {
    XChangeProperty(display_, window, atoms_[aNetWmName], atoms_[aUtf8], 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(title.data()), int(title.size()));
    XStoreName(display_, window, title.c_str());
  }

  void selectRawMotion() {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask{XIAllDevices, int(sizeof bits), bits};
    XISelectEvents(display_, root_, &mask, 1);
  }

  void releaseSurface(X11Surface &surface) {
    if (surface.shmImage) {
      XShmDetach(display_, &surface.shm);
      XDestroyImage(surface.shmImage);
      shmdt(surface.shm.shmaddr);
      surface.shmImage = nullptr;
    }
    if (surface.gc) XFreeGC(display_, surface.gc);
    surface.gc = nullptr;
  }

  // The first shared image covers the first put (a window's first put is
  // the whole window), not the frame buffer, which has room for the whole
  // screen; a put outside it grows it to the frame buffer's size, once.
  bool ensureSharedImage(X11Surface &surface, const PixelRect &clip, const PixelBuffer &buffer) {
    if (surface.shmImage && surface.shmImage->width >= clip.x1 && surface.shmImage->height >= clip.y1) return true;
    const int width = surface.shmImage ? buffer.width : clip.x1;
    const int height = surface.shmImage ? buffer.height : clip.y1;
    if (surface.shmImage) {
      XSync(display_, False);
      XShmDetach(display_, &surface.shm);
      XDestroyImage(surface.shmImage);
      shmdt(surface.shm.shmaddr);
      surface.shmImage = nullptr;
    }
    XImage *image = XShmCreateImage(display_, visual_, unsigned(depth_), ZPixmap, nullptr, &surface.shm,
                                    unsigned(width), unsigned(height));
    if (!image) return false;
    surface.shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (surface.shm.shmid < 0) {
      XDestroyImage(image);
      return false;
    }
    surface.shm.shmaddr = image->data = static_cast<char *>(shmat(surface.shm.shmid, nullptr, 0));
    surface.shm.readOnly = True;
    ErrorTrap trap(display_);
    XShmAttach(display_, &surface.shm);
    bool attached = trap.end() == 0;
    // Marked for removal now: it goes away with the last detach, even if we crash.
    shmctl(surface.shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
      image->data = nullptr;
      XDestroyImage(image);
      shmdt(surface.shm.shmaddr);
      useShm_ = false;  // a server on another machine: put directly from now on
      return false;
    }
    surface.shmImage = image;
    return true;
  }

  bool putShared(X11Surface &surface, const PixelBuffer &buffer, const PixelRect &clip) {
    if (!ensureSharedImage(surface, clip, buffer)) return false;
    XImage *image = surface.shmImage;
    if (shmPending_) {
      XSync(display_, False);
      shmPending_ = false;
    }
    size_t rowBytes = size_t(clip.x1 - clip.x0) * 4;
    for (int y = clip.y0; y < clip.y1; ++y) {
      const uint8_t *source = reinterpret_cast<const uint8_t *>(buffer.pixels) + size_t(y) * buffer.bytesPerRow +
                              size_t(clip.x0) * 4;
      std::memcpy(image->data + size_t(y) * size_t(image->bytes_per_line) + size_t(clip.x0) * 4, source, rowBytes);
    }
    XShmPutImage(display_, surface.window, surface.gc, image, clip.x0, clip.y0, clip.x0, clip.y0,
                 unsigned(clip.x1 - clip.x0), unsigned(clip.y1 - clip.y0), False);
    shmPending_ = true;
    return true;
  }

  void putDirect(X11Surface &surface, const PixelBuffer &buffer, const PixelRect &clip) {
    // The image header borrows the frame buffer's rows; nothing is copied here.
    XImage *image = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0,
                                 const_cast<char *>(reinterpret_cast<const char *>(buffer.pixels)),
                                 unsigned(buffer.width), unsigned(buffer.height), 32, int(buffer.bytesPerRow));
    if (!image) return;
    image->byte_order = LSBFirst;
    XPutImage(display_, surface.window, surface.gc, image, clip.x0, clip.y0, clip.x0, clip.y0,
              unsigned(clip.x1 - clip.x0), unsigned(clip.y1 - clip.y0));
    image->data = nullptr;
    XDestroyImage(image);
  }

  static void fillPointer(Event &event, Window window, int x, int y, int rootX, int rootY, unsigned state,
                          Time time) {
    event.surface = window;
    event.x = x;
    event.y = y;
    event.rootX = rootX;
    event.rootY = rootY;
    event.state = state;
    event.time = uint32_t(time);
  }

  bool translate(XEvent &xevent, Event &event) {
    event = Event();
    switch (xevent.type) {
      case Expose:
        event.kind = EventKind::Exposed;
        event.surface = xevent.xexpose.window;
        event.x = xevent.xexpose.x;
        event.y = xevent.xexpose.y;
        event.width = xevent.xexpose.width;
        event.height = xevent.xexpose.height;
        return true;
      case ConfigureNotify: {
        const XConfigureEvent &configure = xevent.xconfigure;
        if (!surfaces_.count(configure.window)) return false;
        event.kind = EventKind::Configure;
        event.surface = configure.window;
        event.x = configure.x;
        event.y = configure.y;
        event.width = configure.width;
        event.height = configure.height;
        Window child;
        XTranslateCoordinates(display_, configure.window, root_, 0, 0, &event.rootX, &event.rootY, &child);
        if (surfaces_[configure.window].role != SurfaceRole::Child) {
          event.x = event.rootX;
          event.y = event.rootY;
        }
        return true;
      }
      case ButtonPress:
      case ButtonRelease: {
        const XButtonEvent &button = xevent.xbutton;
        event.kind = xevent.type == ButtonPress ? EventKind::ButtonDown : EventKind::ButtonUp;
        event.button = button.button;
        fillPointer(event, button.window, button.x, button.y, button.x_root, button.y_root, button.state, button.time);
        return true;
      }
      case MotionNotify: {
        const XMotionEvent &motion = xevent.xmotion;
        event.kind = EventKind::Motion;
        fillPointer(event, motion.window, motion.x, motion.y, motion.x_root, motion.y_root, motion.state, motion.time);
        if (penActive_ && (motion.state & Button1Mask)) {
          event.hasPressure = true;
          event.pressure = penPressure_;
          event.pressureMin = penAxis_.min;
          event.pressureMax = penAxis_.max;
          event.device = uint32_t(penDevice_);
        }
        return true;
      }
      case EnterNotify:
      case LeaveNotify: {
        const XCrossingEvent &crossing = xevent.xcrossing;
        if (crossing.detail == NotifyInferior || crossing.mode != NotifyNormal) return false;
        event.kind = xevent.type == EnterNotify ? EventKind::Enter : EventKind::Leave;
        fillPointer(event, crossing.window, crossing.x, crossing.y, crossing.x_root, crossing.y_root, crossing.state,
                    crossing.time);
        return true;
      }
      case KeyPress:
      case KeyRelease: {
        XKeyEvent &key = xevent.xkey;
        char text[8];
        KeySym typed = 0;
        int length = XLookupString(&key, text, sizeof text, &typed, nullptr);
        event.kind = xevent.type == KeyPress ? EventKind::KeyDown : EventKind::KeyUp;
        fillPointer(event, key.window, key.x, key.y, key.x_root, key.y_root, key.state, key.time);
        event.keysym = KeyOf(&key, typed);
        if (xevent.type == KeyPress) event.character = CharacterOf(typed, text, length);
        return true;
      }
      case FocusIn:
      case FocusOut:
        if (xevent.xfocus.mode != NotifyNormal && xevent.xfocus.mode != NotifyWhileGrabbed) return false;
        event.kind = xevent.type == FocusIn ? EventKind::FocusGained : EventKind::FocusLost;
        event.surface = xevent.xfocus.window;
        return true;
      case ClientMessage:
        return clientMessage(xevent.xclient, event);
      case SelectionNotify:
        return dropArrived(xevent.xselection, event);
      case GenericEvent:
        rawEvent(xevent.xcookie);
        return false;
      default:
        return false;
    }
  }

  // Raw events tell which device moves the pointer and, for a pen, its
  // pressure; they arrive before the core event they belong to.
  void rawEvent(XGenericEventCookie &cookie) {
    if (cookie.extension != xiOpcode_ || !XGetEventData(display_, &cookie)) return;
    auto *raw = static_cast<XIRawEvent *>(cookie.data);
    auto device = pressureDevices_.find(raw->sourceid);
    if (device == pressureDevices_.end()) {
      penActive_ = false;  // a mouse moved: mouse input only
    } else {
      penActive_ = true;
      penDevice_ = raw->sourceid;
      penAxis_ = device->second;
      const double *value = raw->valuators.values;
      for (int i = 0; i < raw->valuators.mask_len * 8; ++i) {
        if (!XIMaskIsSet(raw->valuators.mask, i)) continue;
        if (i == penAxis_.valuator) penPressure_ = *value;
        ++value;
      }
    }
    XFreeEventData(display_, &cookie);
  }

  void sendTo(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display_;
    reply.xclient.window = target;
    reply.xclient.message_type = type;
    reply.xclient.format = 32;
    long data[5] = {l0, l1, l2, l3, l4};
    std::copy(data, data + 5, reply.xclient.data.l);
    ErrorTrap trap(display_);
    XSendEvent(display_, target, False, NoEventMask, &reply);
    trap.end();
  }

  bool offersUriList(const XClientMessageEvent &enter) {
    Window source = Window(enter.data.l[0]);
    if (!(enter.data.l[1] & 1)) {
      for (int i = 2; i < 5; ++i) {
        if (Atom(enter.data.l[i]) == atoms_[aUriList]) return true;
      }
      return false;
    }
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char *data = nullptr;
    ErrorTrap trap(display_);
    XGetWindowProperty(display_, source, atoms_[aXdndTypeList], 0, 64, False, XA_ATOM, &type, &format, &count,
                       &after, &data);
    trap.end();
    bool offered = false;
    if (data && format == 32) {
      auto *types = reinterpret_cast<Atom *>(data);
      offered = std::find(types, types + count, atoms_[aUriList]) != types + count;
    }
    if (data) XFree(data);
    return offered;
  }

  bool clientMessage(const XClientMessageEvent &message, Event &event) {
    if (message.message_type == atoms_[aProtocols] && Atom(message.data.l[0]) == atoms_[aDeleteWindow]) {
      event.kind = EventKind::CloseRequest;
      event.surface = message.window;
      return true;
    }
    Window target = message.window;
    if (message.message_type == atoms_[aXdndEnter]) {
      drop_ = DropState{Window(message.data.l[0]), offersUriList(message), 0, 0, target};
    } else if (message.message_type == atoms_[aXdndPosition]) {
      drop_.rootX = int(message.data.l[2] >> 16) & 0xFFFF;
      drop_.rootY = int(message.data.l[2]) & 0xFFFF;
      sendTo(Window(message.data.l[0]), atoms_[aXdndStatus], long(target), drop_.accept ? 1 : 0, 0, 0,
             drop_.accept ? long(atoms_[aXdndActionCopy]) : 0);
    } else if (message.message_type == atoms_[aXdndLeave]) {
      drop_ = DropState{};
    } else if (message.message_type == atoms_[aXdndDrop]) {
      Window source = Window(message.data.l[0]);
      if (!drop_.accept || source != drop_.source) {
        sendTo(source, atoms_[aXdndFinished], long(target), 0, 0, 0, 0);
        drop_ = DropState{};
        return false;
      }
      XConvertSelection(display_, atoms_[aXdndSelection], atoms_[aUriList], atoms_[aDropProperty], target,
                        Time(message.data.l[2]));
      XFlush(display_);
    }
    return false;
  }

  // The dropped data: a text/uri-list of at most 1 MiB (outside input; the
  // host layer parses and checks it).
  bool dropArrived(const XSelectionEvent &selection, Event &event) {
    if (selection.selection != atoms_[aXdndSelection] || drop_.source == None) return false;
    Window source = drop_.source;
    bool delivered = false;
    if (selection.property != None) {
      Atom type;
      int format;
      unsigned long count = 0, after = 0;
      unsigned char *data = nullptr;
      XGetWindowProperty(display_, selection.requestor, selection.property, 0, (1 << 20) / 4, True,
                         AnyPropertyType, &type, &format, &count, &after, &data);
      if (data && format == 8 && after == 0) {
        event.kind = EventKind::Drop;
        event.surface = drop_.target;
        event.text.assign(reinterpret_cast<char *>(data), count);
        event.rootX = drop_.rootX;
        event.rootY = drop_.rootY;
        Window child;
        XTranslateCoordinates(display_, root_, drop_.target, drop_.rootX, drop_.rootY, &event.x, &event.y, &child);
        delivered = true;
      }
      if (data) XFree(data);
    }
    sendTo(source, atoms_[aXdndFinished], long(drop_.target), delivered ? 1 : 0,
           delivered ? long(atoms_[aXdndActionCopy]) : 0, 0, 0);
    drop_ = DropState{};
    return delivered;
  }

  struct DropState {
    Window source = None;
    bool accept = false;
    int rootX = 0, rootY = 0;
    Window target = None;
  };

  Display *display_;
  std::string displayName_;
  int screen_ = 0;
  Window root_ = None;
  Visual *visual_ = nullptr;
  int depth_ = 24;
  int wakeFd_ = -1;
  bool lost_ = false;           // set by Xlib's exit handler, on this connection's thread
  bool lossReported_ = false;
  Atom atoms_[kAtomCount] = {};
  bool useShm_ = false;
  bool shmPending_ = false;
  std::map<Window, X11Surface> surfaces_;
  Cursor cursors_[kPointerShapes] = {};
  DropState drop_;
  int xiOpcode_ = -1;
  std::map<int, PressureAxis> pressureDevices_;
  bool penActive_ = false;
  int penDevice_ = 0;
  PressureAxis penAxis_;
  double penPressure_ = 0;
};

class X11Backend final : public Backend {
 public:
  // `first` is the connection the backend was started with: the first
  // window's thread takes it over instead of opening one more (a new
  // connection costs the server a round of replies before any window).
  X11Backend(const std::string &displayName, const DesktopInfo &desktop, Display *first)
      : displayName_(displayName), desktop_(desktop), first_(first) {}
  ~X11Backend() override {
    if (Display *unused = first_.exchange(nullptr)) XCloseDisplay(unused);
  }
  const char *name() const override { return "x11"; }
  std::unique_ptr<Connection> connect() override {
    Display *display = first_.exchange(nullptr);
    if (!display) display = XOpenDisplay(displayName_.c_str());
    if (!display) return nullptr;
    return std::make_unique<X11Connection>(display, displayName_, desktop_.pressureDevice);
  }
  DesktopInfo desktop() override { return desktop_; }
  Clipboard *clipboard() override {
    std::call_once(clipboardOpened_, [this] { clipboard_ = MakeX11Clipboard(displayName_); });
    return clipboard_.get();
  }
  bool grab(GrabArea area, GrabbedImage *out) override { return GrabX11(displayName_, area, out); }

 private:
  std::string displayName_;
  DesktopInfo desktop_;
  std::atomic<Display *> first_;
  std::once_flag clipboardOpened_;
  std::unique_ptr<Clipboard> clipboard_;
};

// The desktop's work area (_NET_WORKAREA), else the whole screen.
void ReadWorkArea(Display *display, DesktopInfo &info) {
  int screen = DefaultScreen(display);
  info.x = info.y = 0;
  info.width = DisplayWidth(display, screen);
  info.height = DisplayHeight(display, screen);
  Atom workArea = XInternAtom(display, "_NET_WORKAREA", True);
  if (workArea == None) return;
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char *data = nullptr;
  if (XGetWindowProperty(display, RootWindow(display, screen), workArea, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32 && count >= 4) {
    auto *box = reinterpret_cast<long *>(data);
    if (box[2] > 0 && box[3] > 0) {
      info.x = int(box[0]);
      info.y = int(box[1]);
      info.width = int(box[2]);
      info.height = int(box[3]);
    }
  }
  if (data) XFree(data);
}

}  // namespace

std::unique_ptr<Backend> MakeX11Backend(std::string *error) {
  static std::once_flag threadsReady;
  std::call_once(threadsReady, [] {
    XInitThreads();
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
  });
  const char *name = std::getenv("DISPLAY");
  std::string displayName = name ? name : "";
  Display *display = XOpenDisplay(displayName.c_str());
  if (!display) {
    *error = displayName.empty() ? "cannot open the X display: DISPLAY is not set"
                                 : "cannot open the X display \"" + displayName + "\"";
    return nullptr;
  }
  int screen = DefaultScreen(display);
  Visual *visual = DefaultVisual(display, screen);
  int depth = DefaultDepth(display, screen);
  if (visual->c_class != TrueColor || (depth != 24 && depth != 32) || visual->red_mask != 0xFF0000 ||
      visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    *error = "the X display \"" + displayName + "\" is not a 24-bit TrueColor display";
    XCloseDisplay(display);
    return nullptr;
  }
  DesktopInfo desktop;
  ReadWorkArea(display, desktop);
  desktop.depth = depth;
  int opcode;
  desktop.pressureDevice = HasXInput2(display, &opcode) && !FindPressureDevices(display).empty();
  return std::make_unique<X11Backend>(displayName, desktop, display);
}

}  // namespace qv::platform
