// The windowing backend: what the host windows need of a window system.
//
// The host layer (host/windows*.cpp) keeps every policy (frames, captions,
// activation, input translation); a backend only makes surfaces, puts
// pixels on them and reports raw events. Two backends exist: X11 through
// Xlib, and headless (memory surfaces with input injected by tests).
//
// Every GUI thread opens its own Connection and is the only thread that
// calls it, except Connection::wake, which any thread may call. The
// connections share a small bounded pool of links to the window server
// (linkpool.h), so that the number of windows never counts against the
// server's clients. Surfaces
// of one connection may be children of another connection's surface (the
// screen's frame is made by the screen's thread, its child windows by the
// windows' threads).
//
// Pixels are raw 32-bit words 0x00RRGGBB (the X11 TrueColor order), rows
// top first, `bytesPerRow` apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::platform {

// A rectangle with exclusive right and bottom edges.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct PixelBuffer {
  const uint32_t *pixels = nullptr;
  size_t bytesPerRow = 0;
  int width = 0, height = 0;
};

enum class SurfaceRole {
  Frame,     // the screen: a top-level window of the desktop
  Child,     // a window inside the frame (position in frame client coordinates)
  TopLevel,  // a top-level window of its own, undecorated (our layer draws its frame)
  PopUp,     // an override-redirect window (menus, lists, tooltips)
};

typedef uint64_t SurfaceId;  // 0 is no surface

struct SurfaceSpec {
  SurfaceRole role = SurfaceRole::Child;
  SurfaceId parent = 0;  // the frame, for Child (and as transient owner of TopLevel)
  int x = 0, y = 0, width = 1, height = 1;  // Child: frame client; others: desktop
  std::string title;
  uint32_t background = 0;  // shown before the first put
  bool acceptDrops = false;  // the frame takes dropped files
  bool maximised = false;    // the frame opens maximised
  bool modal = false;        // TopLevel: waits for the user's answer
};

// Pointer shapes.
enum PointerShape : uint32_t {
  kPointerArrow = 0,
  kPointerMove,
  kPointerBusy,
  kPointerCrosshair,
  kPointerText,
  kPointerSizeWE,
  kPointerSizeNS,
  kPointerSizeNWSE,
  kPointerSizeNESW,
  kPointerShapes
};

// Modifier and button bits of Event::state (the X11 values).
enum : uint32_t {
  kStateShift = 1u << 0,
  kStateLock = 1u << 1,
  kStateControl = 1u << 2,
  kStateAlt = 1u << 3,
  kStateButton1 = 1u << 8,
  kStateButton2 = 1u << 9,
  kStateButton3 = 1u << 10,
};

enum class EventKind : uint8_t {
  Exposed,        // x, y, width, height: the area to repaint
  Configure,      // x, y: position (parent coordinates), width, height; rootX, rootY: origin on the desktop
  ButtonDown,     // button 1 left, 2 middle, 3 right, 4/5 wheel up/down, 6/7 sideways
  ButtonUp,
  Motion,         // with pressure when hasPressure
  Enter,
  Leave,          // the pointer left the surface for no surface of ours below it
  KeyDown,        // keysym: unshifted level; character: typed code point or 0
  KeyUp,
  CloseRequest,   // the desktop asks the frame to close
  FocusGained,
  FocusLost,
  Drop,           // text: a text/uri-list; x, y: the drop point on the surface
  Call,           // runs `call` on the GUI thread (headless test injection)
  ConnectionLost, // the window system went away; the connection only waits for wake() from now on
};

struct Event {
  EventKind kind = EventKind::Exposed;
  SurfaceId surface = 0;
  int x = 0, y = 0;           // relative to the surface
  int rootX = 0, rootY = 0;   // desktop position
  int width = 0, height = 0;
  uint32_t state = 0;         // kState bits held before the event
  uint32_t button = 0;
  uint32_t keysym = 0;
  uint32_t character = 0;
  uint32_t time = 0;          // milliseconds, wrapping
  // The event's place among all the program's events, numbered as they are
  // queued (eventqueue.h): the events of one link keep the window system's
  // order.
  uint64_t order = 0;
  // Pen samples: the raw valuator and its axis.
  bool hasPressure = false;
  double pressure = 0, pressureMin = 0, pressureMax = 0;
  uint32_t device = 0;
  std::string text;
  std::function<void()> call;
};

class Connection {
 public:
  virtual ~Connection() = default;

  // Makes and shows a surface; 0 on failure.
  virtual SurfaceId createSurface(const SurfaceSpec &spec) = 0;
  virtual void destroySurface(SurfaceId surface) = 0;
  // Child: frame client coordinates; others: desktop coordinates.
  virtual void moveResize(SurfaceId surface, int x, int y, int width, int height) = 0;
  virtual void setTitle(SurfaceId surface, const std::string &title) = 0;
  virtual void raise(SurfaceId surface) = 0;
  virtual void focus(SurfaceId surface) = 0;
  // The pointer shape over the surface (PointerShape).
  virtual void setPointer(SurfaceId surface, uint32_t shape) = 0;
  // Copies `area` (buffer coordinates = surface coordinates) to the surface.
  virtual void put(SurfaceId surface, const PixelBuffer &buffer, const PixelRect &area) = 0;
  virtual void flush() = 0;

  // Sends every pointer and key event of the display to the surface (a
  // menu's modal tracking); false when another client holds the pointer.
  virtual bool grabInput(SurfaceId) { return true; }
  virtual void releaseInput() {}

  // Takes the next event, waiting at most timeoutMs (0: do not wait; less
  // than 0: wait until an event comes or wake() is called). Returns false on
  // time-out or when woken with nothing to report. An idle wait uses no CPU.
  virtual bool nextEvent(Event &event, int timeoutMs) = 0;
  // Ends a wait in nextEvent from any thread.
  virtual void wake() = 0;
  // The event nextEvent gave last is handled (eventqueue.h: a button or
  // key event counts as on its way until then).
  virtual void eventHandled() = 0;
};

struct DesktopInfo {
  int x = 0, y = 0, width = 0, height = 0;  // the work area
  int depth = 24;                           // bits per pixel of the display
  bool pressureDevice = false;              // a pen with a pressure axis is present
};

// The desktop's text clipboard. Callable from any thread. Texts are cut
// at kMaxClipboardBytes; what comes from the clipboard is outside input.
inline constexpr size_t kMaxClipboardBytes = 1 << 20;
// Data other than text (images) is cut off at this size: larger is refused.
inline constexpr size_t kMaxClipboardDataBytes = size_t(1) << 30;
struct ClipboardForm {
  std::string type;  // a MIME type such as "image/png"
  std::string data;
};
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Puts a copy of the text on the clipboard (the program owns it
  // afterwards); false when it cannot.
  virtual bool setText(const std::string &text) = 0;
  // The clipboard's text; false when it holds none or its owner did not
  // answer in time.
  virtual bool getText(std::string *text) = 0;
  // Puts data in one or more forms (MIME type and bytes, best form first)
  // on the clipboard in place of what it held; false when it cannot.
  virtual bool setData(const std::vector<ClipboardForm> &forms) = 0;
  // The data of the first of the types (in the caller's order) that the
  // clipboard offers: its type's index and its bytes (at most
  // kMaxClipboardDataBytes). false when it offers none of them or its owner
  // did not answer in time. Reading leaves the clipboard as it was.
  virtual bool getData(const std::vector<std::string> &types, size_t *which, std::string *data) = 0;
};

// What a screen grab reads.
enum class GrabArea {
  Desktop,       // the whole desktop (the root window)
  ActiveWindow,  // the active window with its frame
  ActiveClient,  // the active window's client area
};
// Pixels read from the desktop: 0x00RRGGBB, rows top first, width apart.
struct GrabbedImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char *name() const = 0;
  // Opens a connection for the calling GUI thread; nullptr on failure.
  virtual std::unique_ptr<Connection> connect() = 0;
  // The links to the window server that the connections share now (at most
  // kMaxLinks, besides the clipboard's own and the one that takes every
  // surface's input).
  virtual size_t serverLinks() = 0;
  virtual DesktopInfo desktop() = 0;
  // The desktop's clipboard, made on first use and kept until the backend
  // closes; nullptr when it cannot be reached.
  virtual Clipboard *clipboard() = 0;
  // Reads what the desktop shows of the area; false when there is no
  // active window (for the two window areas) or the pixels cannot be read.
  // Callable from any thread.
  virtual bool grab(GrabArea area, GrabbedImage *out) = 0;
};

// Chooses and starts the backend: "x11" or "headless"; nullptr or "" takes
// $VELLICHROME_BACKEND, else X11. On failure returns false and puts a
// message for the user into *error.
bool Open(const char *which, std::string *error);
// The backend started by Open, nullptr before.
Backend *Current();
// Ends the backend; every connection must be closed first.
void Close();

std::unique_ptr<Backend> MakeX11Backend(std::string *error);
std::unique_ptr<Backend> MakeHeadlessBackend(std::string *error);

// The X11 CLIPBOARD selection (UTF8_STRING, STRING as a fallback), served
// by a thread of its own with its own connection; nullptr when the display
// cannot be opened.
std::unique_ptr<Clipboard> MakeX11Clipboard(const std::string &displayName);
// Reads the screen of the X display (its own short connection): the root
// window, or the window _NET_ACTIVE_WINDOW names (the input focus's
// top-level window when no window manager sets it), with the frame that
// _NET_FRAME_EXTENTS gives or without it.
bool GrabX11(const std::string &displayName, GrabArea area, GrabbedImage *out);
// A clipboard inside the process: the headless backend's, and the one the
// toolkit falls back to.
std::unique_ptr<Clipboard> MakeLocalClipboard();

}  // namespace qv::platform
