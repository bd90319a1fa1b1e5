// A display shared by several GUI threads' connections: opening it, the
// reader thread that routes its events, the error traps, and the
// translation of X events (input, drops through XDND on the frame, pen
// pressure from XInput2 raw events).
#include "platform/x11_display.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace qv::platform::x11 {
namespace {

// An error trap: the serials of the requests it watches and the first
// error among them. Traps of every display are in one registry, read by
// the error handler; errors outside every trap (requests on windows that
// another connection destroyed, a drop source that quit) are expected and
// ignored.
struct Trap {
  Display *display = nullptr;
  unsigned long first = ULONG_MAX, last = ULONG_MAX;
  int error = 0;
};
std::mutex gTrapLock;  // a leaf, taken inside Xlib's display lock
std::vector<Trap *> gTraps;

int OnXError(Display *display, XErrorEvent *error) {
  std::lock_guard lock(gTrapLock);
  for (Trap *trap : gTraps) {
    if (trap->display == display && error->serial >= trap->first && error->serial <= trap->last && !trap->error) {
      trap->error = error->error_code;
    }
  }
  return 0;
}

// A lost server (killed, or its socket closed) is reported to every
// connection of the display as a ConnectionLost event; Xlib neither
// prints nor ends the process. Its calls on the dead display return at once.
int OnXIOError(Display *) { return 0; }

void OnBrokenPipe(int) {}

// A write to a server that has gone must fail with EPIPE, so that the lost
// display is noticed and the program ends in order; by default SIGPIPE ends
// the process on the spot. A handler that does nothing rather than SIG_IGN:
// a caught signal is reset to its default at exec, so programs started from
// here get the usual SIGPIPE. A disposition the process chose is kept.
void FailWritesToAClosedServer() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction quiet {};
  quiet.sa_handler = OnBrokenPipe;
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &quiet, nullptr);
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

void FillPointer(Event &event, Window window, int x, int y, int rootX, int rootY, unsigned state, Time time) {
  event.surface = window;
  event.x = x;
  event.y = y;
  event.rootX = rootX;
  event.rootY = rootY;
  event.state = state;
  event.time = uint32_t(time);
}

void SelectRawMotion(Display *display, Window root) {
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawMotion);
  XISetMask(bits, XI_RawButtonPress);
  XIEventMask mask{XIAllDevices, int(sizeof bits), bits};
  XISelectEvents(display, root, &mask, 1);
}

}  // namespace

void InitXlib() {
  static std::once_flag ready;
  std::call_once(ready, [] {
    XInitThreads();
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    FailWritesToAClosedServer();
  });
}

namespace {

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

}  // namespace

PenDevices ProbePens(Display *display) {
  PenDevices pens;
  if (HasXInput2(display, &pens.xiOpcode)) pens.axes = FindPressureDevices(display);
  return pens;
}

std::unique_ptr<SharedDisplay> SharedDisplay::Open(const std::string &name, const PenDevices &pens, Display *opened) {
  InitXlib();
  Display *display = opened ? opened : XOpenDisplay(name.c_str());
  if (!display) return nullptr;
  std::unique_ptr<SharedDisplay> shared(new SharedDisplay(display, pens));
  if (shared->pokeFd_ < 0 || shared->watchStopFd_ < 0) return nullptr;
  shared->reader_ = std::thread([raw = shared.get()] { raw->readerMain(); });
  shared->watcher_ = std::thread([raw = shared.get()] { raw->watchMain(); });
  return shared;
}

SharedDisplay::SharedDisplay(Display *display, const PenDevices &pens)
    : display_(display), xiOpcode_(pens.xiOpcode), pressureDevices_(pens.axes) {
  int screen = DefaultScreen(display_);
  root_ = RootWindow(display_, screen);
  visual_ = DefaultVisual(display_, screen);
  depth_ = DefaultDepth(display_, screen);
  pokeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  watchStopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  XSetIOErrorExitHandler(display_, OnLost, this);
  const char *names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING",
                         "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ",
                         "_MOTIF_WM_HINTS", "XdndAware", "XdndEnter", "XdndPosition", "XdndStatus",
                         "XdndLeave", "XdndDrop", "XdndFinished", "XdndSelection", "XdndActionCopy",
                         "XdndTypeList", "text/uri-list", "_QV_DROP", "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_MODAL"};
  static_assert(sizeof(names) / sizeof(names[0]) == kAtomCount);
  XInternAtoms(display_, const_cast<char **>(names), kAtomCount, False, atoms_);
  useShm_ = XShmQueryExtension(display_);
  // A held key repeats as presses only, without a release between them.
  XkbSetDetectableAutoRepeat(display_, True, nullptr);
  if (!pressureDevices_.empty()) SelectRawMotion(display_, root_);
}

SharedDisplay::~SharedDisplay() {
  if (reader_.joinable()) {
    stopping_ = true;
    poke();
    reader_.join();
  }
  if (watcher_.joinable()) {
    uint64_t one = 1;
    ssize_t written = write(watchStopFd_, &one, sizeof one);
    (void)written;
    watcher_.join();
  }
  // Xlib blocks any call on a display whose server is gone: a lost display
  // is left to the process's end.
  if (!lost_) {
    for (Cursor cursor : cursors_) {
      if (cursor != None) XFreeCursor(display_, cursor);
    }
    XCloseDisplay(display_);
  }
  if (pokeFd_ >= 0) close(pokeFd_);
  if (watchStopFd_ >= 0) close(watchStopFd_);
}

// Xlib calls this inside its I/O error path, having taken the display's
// user lock for a process that it expects to end here. The lock is given
// back: every other thread that meets the dead connection (or enters Xlib
// after it) would otherwise wait for it for ever, and the program could
// not close its windows in order.
void SharedDisplay::OnLost(Display *display, void *self) {
  auto *shared = static_cast<SharedDisplay *>(self);
  shared->lost_ = true;
  shared->poke();
  XUnlockDisplay(display);
}

void SharedDisplay::poke() {
  uint64_t one = 1;
  ssize_t written = write(pokeFd_, &one, sizeof one);
  (void)written;
}

Cursor SharedDisplay::cursor(uint32_t shape) {
  if (shape >= kPointerShapes) shape = kPointerArrow;
  static const unsigned kFontShapes[kPointerShapes] = {
      XC_left_ptr,           XC_fleur,
      XC_watch,              XC_crosshair,
      XC_xterm,              XC_sb_h_double_arrow,
      XC_sb_v_double_arrow,  XC_bottom_right_corner,
      XC_bottom_left_corner};
  std::lock_guard lock(cursorLock_);
  if (cursors_[shape] == None) cursors_[shape] = XCreateFontCursor(display_, kFontShapes[shape]);
  return cursors_[shape];
}

void SharedDisplay::join(EventQueue *queue) {
  std::lock_guard lock(routeLock_);
  members_.insert(queue);
  if (lossAnnounced_) {
    Event lost;
    lost.kind = EventKind::ConnectionLost;
    queue->push(std::move(lost));
  }
}

void SharedDisplay::leave(EventQueue *queue) {
  std::lock_guard lock(routeLock_);
  members_.erase(queue);
  std::erase_if(routes_, [queue](const auto &entry) { return entry.second.queue == queue; });
}

void SharedDisplay::route(Window window, EventQueue *queue, SurfaceRole role) {
  std::lock_guard lock(routeLock_);
  routes_[window] = Route{queue, role};
}

void SharedDisplay::unroute(Window window) {
  std::lock_guard lock(routeLock_);
  routes_.erase(window);
}

int SharedDisplay::trapped(const std::function<void()> &requests) {
  Trap trap;
  trap.display = display_;
  XLockDisplay(display_);
  {
    std::lock_guard lock(gTrapLock);
    trap.first = NextRequest(display_);
    gTraps.push_back(&trap);
  }
  requests();
  {
    std::lock_guard lock(gTrapLock);
    trap.last = NextRequest(display_) - 1;
  }
  XUnlockDisplay(display_);
  XSync(display_, False);
  afterRequests();
  std::lock_guard lock(gTrapLock);
  std::erase(gTraps, &trap);
  return trap.error;
}

// Reading ahead moves what the socket holds into Xlib's queue without
// waiting; whatever is queued then is the reader's to route.
void SharedDisplay::afterRequests() {
  if (!lost_ && XEventsQueued(display_, QueuedAfterReading) > 0) poke();
}

// Sleeps until the server sends or a connection pokes; an idle display
// costs nothing.
void SharedDisplay::readerMain() {
  pthread_setname_np(pthread_self(), "x11-reader");
  for (;;) {
    if (!lost_) readEvents();
    if (lost_) announceLoss();
    pollfd fds[2] = {{pokeFd_, POLLIN, 0}, {lost_ ? -1 : ConnectionNumber(display_), POLLIN, 0}};
    int ready = poll(fds, 2, -1);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      uint64_t count;
      while (read(pokeFd_, &count, sizeof count) > 0) {
      }
    }
    if (stopping_) return;
    // A hang-up is the server going away. No Xlib call is made to learn it:
    // a thread that met the broken connection inside Xlib may have left
    // Xlib's reading state taken, and a call would wait on it for ever.
    if (fds[1].revents & (POLLHUP | POLLERR)) lost_ = true;
  }
}

// Watches the socket for the server's hang-up and tells every connection,
// without a call into Xlib. The reader cannot always do this: when the
// server goes while one thread holds the display's user lock and another
// waits for a reply, Xlib's own threads wait on each other for ever, and a
// reader that entered Xlib at that moment never comes back.
void SharedDisplay::watchMain() {
  pthread_setname_np(pthread_self(), "x11-watch");
  for (;;) {
    pollfd fds[2] = {{watchStopFd_, POLLIN, 0}, {ConnectionNumber(display_), POLLRDHUP, 0}};
    int ready = poll(fds, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || fds[0].revents) return;
    if (fds[1].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
      lost_ = true;
      announceLoss();
      poke();
      return;
    }
  }
}

void SharedDisplay::readEvents() {
  while (!lost_ && !stopping_ && XPending(display_) > 0) {
    XEvent xevent;
    XNextEvent(display_, &xevent);
    Event event;
    if (translate(xevent, event)) deliver(event);
  }
}

// Once: every connection hears that the server has gone.
void SharedDisplay::announceLoss() {
  std::lock_guard lock(routeLock_);
  if (lossAnnounced_) return;
  lossAnnounced_ = true;
  for (EventQueue *queue : members_) {
    Event lost;
    lost.kind = EventKind::ConnectionLost;
    queue->push(std::move(lost));
  }
}

bool SharedDisplay::deliver(Event &event) {
  std::lock_guard lock(routeLock_);
  auto it = routes_.find(Window(event.surface));
  if (it == routes_.end()) return false;
  it->second.queue->push(std::move(event));
  return true;
}

bool SharedDisplay::routedRole(Window window, SurfaceRole *role) {
  std::lock_guard lock(routeLock_);
  auto it = routes_.find(window);
  if (it == routes_.end()) return false;
  *role = it->second.role;
  return true;
}

bool SharedDisplay::translate(XEvent &xevent, Event &event) {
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
      SurfaceRole role;
      if (!routedRole(configure.window, &role)) return false;
      event.kind = EventKind::Configure;
      event.surface = configure.window;
      event.x = configure.x;
      event.y = configure.y;
      event.width = configure.width;
      event.height = configure.height;
      Window child;
      XTranslateCoordinates(display_, configure.window, root_, 0, 0, &event.rootX, &event.rootY, &child);
      if (role != SurfaceRole::Child) {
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
      FillPointer(event, button.window, button.x, button.y, button.x_root, button.y_root, button.state, button.time);
      return true;
    }
    case MotionNotify: {
      const XMotionEvent &motion = xevent.xmotion;
      event.kind = EventKind::Motion;
      FillPointer(event, motion.window, motion.x, motion.y, motion.x_root, motion.y_root, motion.state, motion.time);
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
      FillPointer(event, crossing.window, crossing.x, crossing.y, crossing.x_root, crossing.y_root, crossing.state,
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
      FillPointer(event, key.window, key.x, key.y, key.x_root, key.y_root, key.state, key.time);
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
void SharedDisplay::rawEvent(XGenericEventCookie &cookie) {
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

void SharedDisplay::sendTo(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent reply{};
  reply.xclient.type = ClientMessage;
  reply.xclient.display = display_;
  reply.xclient.window = target;
  reply.xclient.message_type = type;
  reply.xclient.format = 32;
  long data[5] = {l0, l1, l2, l3, l4};
  std::copy(data, data + 5, reply.xclient.data.l);
  XSendEvent(display_, target, False, NoEventMask, &reply);
  XFlush(display_);
}

bool SharedDisplay::offersUriList(const XClientMessageEvent &enter) {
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
  XGetWindowProperty(display_, source, atoms_[aXdndTypeList], 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                     &data);
  bool offered = false;
  if (data && format == 32) {
    auto *types = reinterpret_cast<Atom *>(data);
    offered = std::find(types, types + count, atoms_[aUriList]) != types + count;
  }
  if (data) XFree(data);
  return offered;
}

bool SharedDisplay::clientMessage(const XClientMessageEvent &message, Event &event) {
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
bool SharedDisplay::dropArrived(const XSelectionEvent &selection, Event &event) {
  if (selection.selection != atoms_[aXdndSelection] || drop_.source == None) return false;
  Window source = drop_.source;
  bool delivered = false;
  if (selection.property != None) {
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    XGetWindowProperty(display_, selection.requestor, selection.property, 0, (1 << 20) / 4, True, AnyPropertyType,
                       &type, &format, &count, &after, &data);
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

}  // namespace qv::platform::x11
