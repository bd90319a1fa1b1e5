// A display shared by several GUI threads' connections (X11 backend only;
// not for use outside platform/x11*.cpp).
//
// One Xlib display serves the connections of many windows: each connection
// sends its own requests on it (Xlib is made thread-safe at start-up), and
// one reader thread per display takes every event that comes and pushes it
// into the queue of the connection whose surface it is for. A connection
// never reads events itself; after a call that may have read the socket
// (a round trip, or a flush that waited to write) it tells the reader to
// look at what Xlib has queued, so that no event waits for the next one.
//
// The reader also keeps the display-wide state: the drop in progress and
// the pen last seen (XInput2 raw events, which come before the core event
// they belong to).
//
// Lock order (all below the link pool's lock): cursorLock_, then Xlib's
// display lock, then the error traps' registry lock (taken by the error
// handler inside Xlib). Separately, routeLock_, then a connection's queue
// lock; no Xlib call is made under routeLock_.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/eventqueue.h"

namespace qv::platform::x11 {

enum AtomName {
  aProtocols, aDeleteWindow, aNetWmName, aUtf8, aNetWmState, aMaxVert, aMaxHorz, aMotifHints,
  aXdndAware, aXdndEnter, aXdndPosition, aXdndStatus, aXdndLeave, aXdndDrop, aXdndFinished,
  aXdndSelection, aXdndActionCopy, aXdndTypeList, aUriList, aDropProperty, aWindowType, aWindowTypeDialog,
  aModal,
  kAtomCount
};

// A pen's pressure axis on one XInput2 device.
struct PressureAxis {
  int valuator = -1;
  double min = 0, max = 0;
};

// The pens with pressure that the start found, by XInput2 device, with
// the extension's opcode (both are the server's, the same on every
// connection to it).
struct PenDevices {
  int xiOpcode = -1;
  std::map<int, PressureAxis> axes;
};

// Once per process: Xlib made thread-safe, and the error handlers set.
void InitXlib();
// Asks the server once which pens it has (none without XInput2).
PenDevices ProbePens(Display *display);

class SharedDisplay {
 public:
  // Opens the display (or takes over `opened`, a connection to it made
  // already) and starts its reader; nullptr when it cannot be opened.
  // `pens` are those the start found: a link asks the server no more.
  static std::unique_ptr<SharedDisplay> Open(const std::string &name, const PenDevices &pens,
                                             Display *opened = nullptr);
  // Stops the reader and closes the display; every connection has left.
  ~SharedDisplay();
  SharedDisplay(const SharedDisplay &) = delete;
  SharedDisplay &operator=(const SharedDisplay &) = delete;

  // false once the server has gone.
  bool usable() const { return !lost_.load(); }

  Display *display() const { return display_; }
  Window root() const { return root_; }
  Visual *visual() const { return visual_; }
  int depth() const { return depth_; }
  Atom atom(AtomName name) const { return atoms_[name]; }
  bool sharedMemory() const { return useShm_.load(); }
  // A server on another machine: put directly from now on.
  void noSharedMemory() { useShm_.store(false); }
  // The display's cursor of the shape, made on first use.
  Cursor cursor(uint32_t shape);

  // A connection's queue joins the display (it hears of a lost server from
  // now on) and leaves it (with every route to it).
  void join(EventQueue *queue);
  void leave(EventQueue *queue);
  // The events of a window go to the queue from now on; until it is routed
  // (and after it is unrouted) they are dropped.
  void route(Window window, EventQueue *queue, SurfaceRole role);
  void unroute(Window window);

  // Runs requests and returns the X error the first of them caused (0:
  // none). Other threads' requests in the meantime are not counted.
  int trapped(const std::function<void()> &requests);
  // Called after a call that may have read the socket.
  void afterRequests();

 private:
  SharedDisplay(Display *display, const PenDevices &pens);
  static void OnLost(Display *, void *self);
  void poke();
  void readerMain();
  void watchMain();
  void readEvents();
  void announceLoss();
  bool deliver(Event &event);
  bool routedRole(Window window, SurfaceRole *role);

  bool translate(XEvent &xevent, Event &event);
  void rawEvent(XGenericEventCookie &cookie);
  void sendTo(Window target, Atom type, long l0, long l1, long l2, long l3, long l4);
  bool offersUriList(const XClientMessageEvent &enter);
  bool clientMessage(const XClientMessageEvent &message, Event &event);
  bool dropArrived(const XSelectionEvent &selection, Event &event);

  Display *display_;
  Window root_ = None;
  Visual *visual_ = nullptr;
  int depth_ = 24;
  Atom atoms_[kAtomCount] = {};
  std::atomic<bool> useShm_{false};
  std::atomic<bool> lost_{false};  // set by Xlib's exit handler or the reader
  std::atomic<bool> stopping_{false};
  int pokeFd_ = -1;
  int watchStopFd_ = -1;
  std::thread reader_;
  std::thread watcher_;

  std::mutex cursorLock_;
  Cursor cursors_[kPointerShapes] = {};  // under cursorLock_

  struct Route {
    EventQueue *queue = nullptr;
    SurfaceRole role = SurfaceRole::Child;
  };
  std::mutex routeLock_;
  std::map<Window, Route> routes_;  // under routeLock_
  std::set<EventQueue *> members_;  // under routeLock_
  bool lossAnnounced_ = false;      // under routeLock_

  // The reader's own.
  struct DropState {
    Window source = None;
    bool accept = false;
    int rootX = 0, rootY = 0;
    Window target = None;
  };
  DropState drop_;
  int xiOpcode_ = -1;
  std::map<int, PressureAxis> pressureDevices_;
  bool penActive_ = false;
  int penDevice_ = 0;
  PressureAxis penAxis_;
  double penPressure_ = 0;
};

}  // namespace qv::platform::x11
