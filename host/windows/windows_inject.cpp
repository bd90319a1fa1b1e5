// Headless input for host windows (tests).
#include "host/windows/windows_inject.h"

#include "host/windows/windows_private.h"
#include "platform/headless.h"

namespace {

using qv::platform::Event;
using qv::platform::EventKind;

// The window's surface while the window is open, else 0. A test may still
// hold a window that its thread has just closed (an answered requester goes
// at once): input for it then goes nowhere instead of through freed memory.
qv::platform::SurfaceId SurfaceOf(Window *window) {
  if (!window) return 0;
  qv::platform::SurfaceId surface = 0;
  Forbid();  // closing takes the window out of the list under it before freeing it
  // The list ends in a tail node whose ln_Succ is null, so an empty list runs the loop no times
  // and the tail is not taken for a window.
  for (Node *node = qv::win::OpenWindows().lh_Head; node->ln_Succ; node = node->ln_Succ) {
    // Just the address is compared until a node matches, so a stale pointer is not read through.
    // The cast relies on WindowNode lying at the start of Window.
    if (reinterpret_cast<Window *>(node) != window) continue;
    if (window->Host) surface = window->Host->Surface();
    break;
  }
  Permit();
  return surface;
}

// A zero surface is turned away here, which lets callers pass in the result of a lookup unchecked.
BOOL Send(qv::platform::SurfaceId surface, Event event) {
  if (!surface) return FALSE;
  return qv::headless::Inject(surface, std::move(event)) ? TRUE : FALSE;
}

Event Pointer(EventKind kind, WORD x, WORD y, ULONG state) {
  Event event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  event.state = state;
  return event;
}

}  // namespace

// Buttons 1, 2 and 3 are left, middle and right. 4 and 5 are wheel notches: the press of 4 posts
// 120 and that of 5 posts -120, to the active window, and their releases post nothing.
BOOL Qv_InjectButton(Window *window, WORD x, WORD y, ULONG button, BOOL press, ULONG state) {
  Event event = Pointer(press ? EventKind::ButtonDown : EventKind::ButtonUp, x, y, state);
  event.button = button;
  return Send(SurfaceOf(window), std::move(event));
}

BOOL Qv_InjectMotion(Window *window, WORD x, WORD y, ULONG state) {
  return Send(SurfaceOf(window), Pointer(EventKind::Motion, x, y, state));
}

// The motion becomes a tablet sample only while the qualifier word holds the left button, and that
// bit comes from an earlier Qv_InjectButton press, not from `state`. Without it a plain mouse move
// is posted.
BOOL Qv_InjectPenMotion(Window *window, WORD x, WORD y, ULONG state, double pressure, double minimum,
                        double maximum, ULONG device) {
  Event event = Pointer(EventKind::Motion, x, y, state);
  event.hasPressure = true;
  event.pressure = pressure;
  event.pressureMin = minimum;
  event.pressureMax = maximum;
  event.device = device;
  return Send(SurfaceOf(window), std::move(event));
}

// The window only chooses the GUI thread that handles the key; the messages go to the active
// window. Modifiers are taken afresh from `state` for each event: after a press of Shift_L with
// state 0, the next key needs kStateShift in its own state or it counts as unshifted.
BOOL Qv_InjectKey(Window *window, ULONG keysym, ULONG character, BOOL press, ULONG state) {
  Event event = Pointer(press ? EventKind::KeyDown : EventKind::KeyUp, 0, 0, state);
  event.keysym = keysym;
  event.character = press ? character : 0;
  return Send(SurfaceOf(window), std::move(event));
}

// A MouseLeave message follows only if the window is the hovered one, so a motion over it must
// come first, and only if `state` holds no button.
BOOL Qv_InjectLeave(Window *window, ULONG state) {
  return Send(SurfaceOf(window), Pointer(EventKind::Leave, -1, -1, state));
}

// Takes a size, not a far corner. For a window, x 10 with width 20 ends as a refresh rectangle
// whose MaxX is 31, one beyond the area's right edge.
static Event Exposure(WORD x, WORD y, WORD width, WORD height) {
  Event event = Pointer(EventKind::Exposed, x, y, 0);
  event.width = width;
  event.height = height;
  return event;
}

BOOL Qv_InjectExpose(Window *window, WORD x, WORD y, WORD width, WORD height) {
  return Send(SurfaceOf(window), Exposure(x, y, width, height));
}

// Configured takes the position from x and y and, for a pop-up, subtracts the frame's origin: left
// 150 with an origin of 100 gives a LeftEdge of 50. A box equal to the present one posts no
// NewSize.
BOOL Qv_InjectConfigure(Window *window, WORD left, WORD top, WORD width, WORD height) {
  Event event = Pointer(EventKind::Configure, left, top, 0);
  event.rootX = left;
  event.rootY = top;
  event.width = width;
  event.height = height;
  return Send(SurfaceOf(window), std::move(event));
}

// This only puts a CloseWindow message on the UserPort; the window stays open until the program
// closes it.
BOOL Qv_InjectCloseRequest(Window *window) { return Send(SurfaceOf(window), Pointer(EventKind::CloseRequest, 0, 0, 0)); }

// Two rounds: what the thread did in answer to the first (its own moves
// and sizes come back as events) is handled by the second.
static BOOL SyncTwice(qv::platform::SurfaceId surface) {
  // A zero surface or a failed first round gives FALSE without trying the second.
  return surface && qv::headless::Sync(surface) && qv::headless::Sync(surface) ? TRUE : FALSE;
}

BOOL Qv_SyncWindow(Window *window) { return SyncTwice(SurfaceOf(window)); }

BOOL Qv_InjectScreenCloseRequest(Screen *screen) {
  return Send(qv::win::FrameSurface(screen), Pointer(EventKind::CloseRequest, 0, 0, 0));
}

BOOL Qv_InjectScreenDrop(Screen *screen, const char *uriList) {
  Event event = Pointer(EventKind::Drop, 0, 0, 0);
  // A null list is sent as an empty drop, not refused.
  event.text = uriList ? uriList : "";
  return Send(qv::win::FrameSurface(screen), std::move(event));
}

BOOL Qv_InjectScreenMotion(Screen *screen, WORD x, WORD y) {
  return Send(qv::win::FrameSurface(screen), Pointer(EventKind::Motion, x, y, 0));
}

BOOL Qv_InjectScreenExpose(Screen *screen, WORD x, WORD y, WORD width, WORD height) {
  return Send(qv::win::FrameSurface(screen), Exposure(x, y, width, height));
}

BOOL Qv_SyncScreen(Screen *screen) { return SyncTwice(qv::win::FrameSurface(screen)); }

qv::platform::SurfaceId Qv_ScreenSurface(Screen *screen) { return qv::win::FrameSurface(screen); }

// Unlike SurfaceOf, this reads the window directly without looking it up in the open list, so the
// window must not have been closed yet.
ULONG Qv_WindowWakeUps(Window *window) {
  return window && window->Host ? ULONG(window->Host->WakeUps()) : 0;
}

ULONG Qv_ScreenWakeUps(Screen *screen) { return screen && screen->Host ? ULONG(screen->Host->WakeUps()) : 0; }

// Black also reads as 0, so a 0 alone does not tell a black pixel from a point outside.
ULONG Qv_ShownPixel(Window *window, WORD x, WORD y) { return qv::headless::ShownPixel(SurfaceOf(window), x, y); }

qv::platform::SurfaceId Qv_WindowSurface(Window *window) { return SurfaceOf(window); }
