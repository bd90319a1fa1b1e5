// The X11 backend: each GUI thread's connection sends its requests on a
// display it shares with other connections (x11_display.h; at most
// kMaxLinks displays, whatever the number of windows), and takes the
// events that display's reader routes to its surfaces. Frame buffers are
// put with XPutImage, through MIT-SHM when the server shares memory with us.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/backend.h"
#include "platform/eventqueue.h"
#include "platform/linkpool.h"
#include "platform/x11_display.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qv::platform {
namespace {

// A GC of a lost display cannot be freed (Xlib would wait on the dead
// connection); the program is ending, so its few bytes are left, and the
// leak checker is told they are left on purpose.
void ForgetLostGC([[maybe_unused]] GC gc) {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_ignore_object(gc);
#endif
}

using x11::SharedDisplay;

struct X11Surface {
  Window window = None;
  SurfaceRole role = SurfaceRole::Child;
  GC gc = nullptr;
  // MIT-SHM image, grown as the surface grows.
  XImage *shmImage = nullptr;
  XShmSegmentInfo shm{};
};

// What the input link selects on every surface; the surface's own link
// selects only its drawing and structure events.
constexpr long kInputMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                            KeyReleaseMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask;

class X11Connection final : public Connection {
 public:
  X11Connection(LinkPool<SharedDisplay> &pool, SharedDisplay *shared, SharedDisplay &input)
      : pool_(pool), shared_(*shared), display_(shared->display()), input_(input) {
    shared_.join(&queue_);
    input_.join(&queue_);
  }

  // Surfaces left over go with the connection: the display stays open for
  // the other connections on it.
  ~X11Connection() override {
    shared_.leave(&queue_);
    input_.leave(&queue_);
    for (auto &entry : surfaces_) {
      input_.unroute(entry.second.window);
      releaseSurface(entry.second);
      if (shared_.usable()) XDestroyWindow(display_, entry.second.window);
    }
    flushRequests();
    pool_.release(&shared_);
  }

  SurfaceId createSurface(const SurfaceSpec &spec) override {
    if (!shared_.usable()) return 0;
    if (spec.width <= 0 || spec.height <= 0) return 0;
    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixel | CWEventMask | CWBitGravity;
    attributes.background_pixel = spec.background;
    attributes.bit_gravity = NorthWestGravity;
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    Window parent = shared_.root();
    if (spec.role == SurfaceRole::Child) parent = Window(spec.parent);
    if (spec.role == SurfaceRole::PopUp) {
      attributes.override_redirect = True;
      attributes.save_under = True;
      mask |= CWOverrideRedirect | CWSaveUnder;
    }
    Window window = None;
    int failed = shared_.trapped([&] {
      window = XCreateWindow(display_, parent, spec.x, spec.y, unsigned(spec.width), unsigned(spec.height), 0,
                             shared_.depth(), InputOutput, shared_.visual(), mask, &attributes);
    });
    if (failed != 0 || window == None) return 0;

    X11Surface surface;
    surface.window = window;
    surface.role = spec.role;
    surface.gc = XCreateGC(display_, window, 0, nullptr);
    if (spec.role == SurfaceRole::Frame || spec.role == SurfaceRole::TopLevel) describeTopLevel(window, spec);
    storeTitle(window, spec.title);
    surfaces_[window] = surface;
    // Routed before it is shown: its first exposure comes right after.
    shared_.route(window, &queue_, spec.role);
    selectInput(window, spec.role);
    XMapRaised(display_, window);
    flushRequests();
    return window;
  }

  void destroySurface(SurfaceId id) override {
    auto it = surfaces_.find(Window(id));
    if (it == surfaces_.end()) return;
    shared_.unroute(it->second.window);
    input_.unroute(it->second.window);
    releaseSurface(it->second);
    // A lost server has taken the window along; a request now would wait
    // on a connection that is gone.
    if (shared_.usable()) {
      XDestroyWindow(display_, it->second.window);
      flushRequests();
    }
    surfaces_.erase(it);
  }

  void moveResize(SurfaceId id, int x, int y, int width, int height) override {
    if (!shared_.usable()) return;
    if (width <= 0 || height <= 0) return;
    XMoveResizeWindow(display_, Window(id), x, y, unsigned(width), unsigned(height));
    flushRequests();
  }

  void setTitle(SurfaceId id, const std::string &title) override {
    if (!shared_.usable()) return;
    storeTitle(Window(id), title);
    flushRequests();
  }

  void raise(SurfaceId id) override {
    if (!shared_.usable()) return;
    XRaiseWindow(display_, Window(id));
    flushRequests();
  }

  // A window that went meanwhile makes an error that the handler ignores.
  void focus(SurfaceId id) override {
    if (!shared_.usable()) return;
    XSetInputFocus(display_, Window(id), RevertToParent, CurrentTime);
    flushRequests();
  }

  // Grabs are the input link's, which takes the grabbed input.
  bool grabInput(SurfaceId id) override {
    if (!input_.usable()) return false;
    Display *input = input_.display();
    const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    bool grabbed = XGrabPointer(input, Window(id), False, mask, GrabModeAsync, GrabModeAsync, None, None,
                                CurrentTime) == GrabSuccess;
    if (grabbed) XGrabKeyboard(input, Window(id), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    flushInput();
    return grabbed;
  }

  void releaseInput() override {
    if (!input_.usable()) return;
    XUngrabPointer(input_.display(), CurrentTime);
    XUngrabKeyboard(input_.display(), CurrentTime);
    flushInput();
  }

  void setPointer(SurfaceId id, uint32_t shape) override {
    if (!shared_.usable()) return;
    XDefineCursor(display_, Window(id), shared_.cursor(shape));
    flushRequests();
  }

  // Every request on a display whose server is gone is skipped: Xlib may
  // wait for ever inside it, and the thread would never end.
  void put(SurfaceId id, const PixelBuffer &buffer, const PixelRect &area) override {
    if (!shared_.usable()) return;
    auto it = surfaces_.find(Window(id));
    if (it == surfaces_.end()) return;
    PixelRect clip{std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, buffer.width),
                   std::min(area.y1, buffer.height)};
    if (clip.empty()) return;
    X11Surface &surface = it->second;
    if (shared_.sharedMemory() && putShared(surface, buffer, clip)) return;
    putDirect(surface, buffer, clip);
  }

  void flush() override {
    // A shared image may be rewritten only after the server has read it.
    if (shmPending_ && shared_.usable()) {
      XSync(display_, False);
      shmPending_ = false;
      shared_.afterRequests();
    } else {
      flushRequests();
    }
  }

  // The display's reader pushes this connection's events; an idle
  // connection sleeps on its queue.
  bool nextEvent(Event &event, int timeoutMs) override { return queue_.take(event, timeoutMs); }

  void wake() override { queue_.wake(); }
  void eventHandled() override { queue_.handled(); }

 private:
  // A flush that waits to write may read what the server sent meanwhile.
  // Xlib blocks any call on a display whose server is gone.
  void flushRequests() {
    if (!shared_.usable()) return;
    XFlush(display_);
    shared_.afterRequests();
  }

  void flushInput() {
    XFlush(input_.display());
    input_.afterRequests();
  }

  // The window's input comes through the input link, routed before it is
  // asked for; the window exists for the server by now (its creation was
  // synchronised), so the selection on another link finds it.
  void selectInput(Window window, SurfaceRole role) {
    if (!input_.usable()) return;
    input_.route(window, &queue_, role);
    XSelectInput(input_.display(), window, kInputMask);
    flushInput();
  }

  void describeTopLevel(Window window, const SurfaceSpec &spec) {
    using namespace x11;
    Atom deleteWindow = shared_.atom(aDeleteWindow);
    XSetWMProtocols(display_, window, &deleteWindow, 1);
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
      Atom state[2] = {shared_.atom(aMaxVert), shared_.atom(aMaxHorz)};
      XChangeProperty(display_, window, shared_.atom(aNetWmState), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(state), 2);
    }
    if (spec.role == SurfaceRole::TopLevel) {
      // Our layer draws the caption and border; the desktop's would double them.
      long motif[5] = {2 /* decorations field valid */, 0, 0 /* no decorations */, 0, 0};
      XChangeProperty(display_, window, shared_.atom(aMotifHints), shared_.atom(aMotifHints), 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(motif), 5);
      if (spec.parent) XSetTransientForHint(display_, window, Window(spec.parent));
      Atom type = shared_.atom(aWindowTypeDialog);
      XChangeProperty(display_, window, shared_.atom(aWindowType), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(&type), 1);
      if (spec.modal) {
        // A desktop keeps a modal dialog above the frame it is transient for.
        Atom modal = shared_.atom(aModal);
        XChangeProperty(display_, window, shared_.atom(aNetWmState), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&modal), 1);
      }
    }
    if (spec.acceptDrops) {
      Atom version = 5;
      XChangeProperty(display_, window, shared_.atom(aXdndAware), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(&version), 1);
    }
  }

  void storeTitle(Window window, const std::string &title) {
    XChangeProperty(display_, window, shared_.atom(x11::aNetWmName), shared_.atom(x11::aUtf8), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(title.data()), int(title.size()));
    XStoreName(display_, window, title.c_str());
  }

  // Only the client's side is freed once the server is lost.
  void releaseSurface(X11Surface &surface) {
    const bool usable = shared_.usable();
    if (surface.shmImage) {
      if (usable) XShmDetach(display_, &surface.shm);
      XDestroyImage(surface.shmImage);
      shmdt(surface.shm.shmaddr);
      surface.shmImage = nullptr;
    }
    if (surface.gc && usable) XFreeGC(display_, surface.gc);
    else if (surface.gc) ForgetLostGC(surface.gc);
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
    XImage *image = XShmCreateImage(display_, shared_.visual(), unsigned(shared_.depth()), ZPixmap, nullptr,
                                    &surface.shm, unsigned(width), unsigned(height));
    if (!image) return false;
    surface.shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (surface.shm.shmid < 0) {
      XDestroyImage(image);
      return false;
    }
    surface.shm.shmaddr = image->data = static_cast<char *>(shmat(surface.shm.shmid, nullptr, 0));
    surface.shm.readOnly = True;
    bool attached = shared_.trapped([&] { XShmAttach(display_, &surface.shm); }) == 0;
    // Marked for removal now: it goes away with the last detach, even if we crash.
    shmctl(surface.shm.shmid, IPC_RMID, nullptr);
    if (!attached) {
      image->data = nullptr;
      XDestroyImage(image);
      shmdt(surface.shm.shmaddr);
      shared_.noSharedMemory();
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
      shared_.afterRequests();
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
    XImage *image = XCreateImage(display_, shared_.visual(), unsigned(shared_.depth()), ZPixmap, 0,
                                 const_cast<char *>(reinterpret_cast<const char *>(buffer.pixels)),
                                 unsigned(buffer.width), unsigned(buffer.height), 32, int(buffer.bytesPerRow));
    if (!image) return;
    image->byte_order = LSBFirst;
    XPutImage(display_, surface.window, surface.gc, image, clip.x0, clip.y0, clip.x0, clip.y0,
              unsigned(clip.x1 - clip.x0), unsigned(clip.y1 - clip.y0));
    image->data = nullptr;
    XDestroyImage(image);
  }

  LinkPool<SharedDisplay> &pool_;
  SharedDisplay &shared_;
  Display *display_;
  SharedDisplay &input_;
  EventQueue queue_;
  bool shmPending_ = false;
  std::map<Window, X11Surface> surfaces_;  // this connection's own, touched by its thread only
};

class X11Backend final : public Backend {
 public:
  // `first` is the connection the backend was started with: the first
  // link takes it over instead of opening one more (a new connection costs
  // the server a round of replies before any window).
  X11Backend(const std::string &displayName, const DesktopInfo &desktop, const x11::PenDevices &pens,
             Display *first)
      : displayName_(displayName), desktop_(desktop), pens_(pens), first_(first),
        pool_([this] { return OpenLink(); }) {}
  ~X11Backend() override {
    if (Display *unused = first_.exchange(nullptr)) XCloseDisplay(unused);
  }
  const char *name() const override { return "x11"; }
  std::unique_ptr<Connection> connect() override {
    SharedDisplay *input = inputLink();
    if (!input) return nullptr;
    SharedDisplay *shared = pool_.acquire();
    if (!shared) return nullptr;
    return std::make_unique<X11Connection>(pool_, shared, *input);
  }
  size_t serverLinks() override { return pool_.openLinks(); }
  DesktopInfo desktop() override { return desktop_; }
  Clipboard *clipboard() override {
    std::call_once(clipboardOpened_, [this] { clipboard_ = MakeX11Clipboard(displayName_); });
    return clipboard_.get();
  }
  bool grab(GrabArea area, GrabbedImage *out) override { return GrabX11(displayName_, area, out); }

 private:
  std::unique_ptr<SharedDisplay> OpenLink() {
    return SharedDisplay::Open(displayName_, pens_, first_.exchange(nullptr));
  }

  // The link that takes the pointer and key input of every surface, so
  // that one reader routes all of it in the order the server reports it
  // (input given to two windows on different links could else be routed
  // the other way round). Opened with the first connection and kept while
  // the backend is.
  SharedDisplay *inputLink() {
    std::call_once(inputOpened_,
                   [this] { input_ = SharedDisplay::Open(displayName_, pens_, first_.exchange(nullptr)); });
    return input_.get();
  }

  std::string displayName_;
  DesktopInfo desktop_;
  x11::PenDevices pens_;
  std::atomic<Display *> first_;
  std::once_flag inputOpened_;
  std::unique_ptr<SharedDisplay> input_;  // destroyed after the pool's links
  LinkPool<SharedDisplay> pool_;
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
  x11::InitXlib();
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
  const x11::PenDevices pens = x11::ProbePens(display);
  desktop.pressureDevice = !pens.axes.empty();
  return std::make_unique<X11Backend>(displayName, desktop, pens, display);
}

}  // namespace qv::platform
