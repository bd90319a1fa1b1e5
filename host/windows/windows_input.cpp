// The window procedure of host windows: window-system events become input
// messages on the UserPort (mouse, keys, wheel, refresh, size, close,
// ticks), with activation, hover and the qualifier word kept here.
#include <algorithm>

#include "host/windows/tablet.h"
#include "host/windows/vkeys.h"
#include "host/windows/windows_private.h"

namespace qv::win {
namespace {

using platform::Event;
using platform::EventKind;

constexpr UWORD kButtonBits = QvQUAL_LeftButton | QvQUAL_RightButton | QvQUAL_MiddleButton;

// The keysyms of the modifier keys themselves: the event's state is the
// one before the key, so the key's own bit is added or taken here.
UWORD ModifierOfKey(uint32_t keysym) {
  switch (keysym) {
    case 0xFFE1: case 0xFFE2: return QvQUAL_Shift;     // Shift_L, Shift_R
    case 0xFFE3: case 0xFFE4: return QvQUAL_Control;   // Control_L, Control_R
    case 0xFFE9: case 0xFFEA: return QvQUAL_Alt;       // Alt_L, Alt_R (AltGr types characters)
    default: return 0;
  }
}

// Qualifier word from an event's state, buttons kept (caller holds Forbid).
UWORD &UpdateModifiers(uint32_t state) {
  UWORD &qualifier = QualifierWord();
  qualifier = UWORD((qualifier & kButtonBits) | ModifierQualifier(state));
  return qualifier;
}

UWORD RawKeyOf(UWORD virtualKey) {
  switch (virtualKey) {
    case QvVK_Up: return QvRAWKEY_CursorUp;
    case QvVK_Down: return QvRAWKEY_CursorDown;
    case QvVK_Right: return QvRAWKEY_CursorRight;
    case QvVK_Left: return QvRAWKEY_CursorLeft;
    default: return 0;
  }
}

void PostInput(Window *w, ULONG idcmpClass, UWORD code, UWORD qualifier) {
  post_idcmp_message(w, idcmpClass, code, qualifier, TRUE, 0, 0, 0, 0);
}

}  // namespace

UWORD ModifierQualifier(uint32_t state) {
  UWORD qualifier = 0;
  if (state & platform::kStateShift) qualifier |= QvQUAL_Shift;
  if (state & platform::kStateControl) qualifier |= QvQUAL_Control;
  if (state & platform::kStateAlt) qualifier |= QvQUAL_Alt;
  return qualifier;
}

UWORD VanillaCode(uint32_t character, UWORD qualifier) {
  if ((qualifier & QvQUAL_Control) && character >= 1 && character <= 26) {
    return UWORD(character + ((qualifier & QvQUAL_Shift) ? 0x40 : 0x60));
  }
  return UWORD(character);
}

namespace {
// Open requests handed out, and the newest request that an activation
// stands for (a click stands for every request made before it). Both under
// Forbid, as the active window is.
ULONG gOpenRequests = 0;
ULONG gActivatedRequest = 0;
}  // namespace

bool ActivatedSince(ULONG request) { return request && request <= gActivatedRequest; }

void ActivateByUser(Window *w) {
  gActivatedRequest = gOpenRequests;
  ActivateLocked(w);
}

void ActivateLocked(Window *w, bool raise) {
  gActivatedRequest = std::max(gActivatedRequest, w->OpenRequest);
  Window *previous = IntuitionBase->ActiveWindow;
  if (previous == w) return;
  IntuitionBase->ActiveWindow = w;
  if (previous) {
    // The previous window hears it from its own GUI thread, after the
    // input already on its way to it: a drag let go there just before the
    // click that activates this window ends with its own release.
    HostWindow *host = previous->Host;
    host->PostAfterEarlierEvents(HandledEventOrder(), [host] {
      Forbid();
      PostInput(host->window_, QvIDCMP_InactiveWindow, 0, QualifierWord());
      Permit();
      host->DrawFrame();
    });
  }
  PostInput(w, QvIDCMP_ActiveWindow, 0, QualifierWord());
  HostWindow *host = w->Host;
  host->Post([host, raise](bool run) {
    if (!run) return;
    if (raise) host->Raise();
    host->DrawFrame();
  });
}

// Keys go to the active window whichever window the window system gave
// them to; without one, the window in front becomes active and takes
// them (right after a dialog or at the start, no click is needed first).
// The qualifier of a key message is the qualifier word (never the key's
// repeat count).
void KeyEvent(const Event &event) {
  const bool press = event.kind == EventKind::KeyDown;
  Forbid();
  UWORD &qualifier = UpdateModifiers(event.state);
  if (UWORD own = ModifierOfKey(event.keysym)) qualifier = UWORD(press ? qualifier | own : qualifier & ~own);
  Window *active = IntuitionBase->ActiveWindow;
  if (!active && press && (active = NextActiveWindow(nullptr))) ActivateLocked(active, false);
  if (!active) {
    Permit();
    return;
  }
  const UWORD virtualKey = VirtualKeyOf(event.keysym);
  if (!press) {
    if (virtualKey) PostInput(active, QvIDCMP_KeyUp, virtualKey, qualifier);
    Permit();
    return;
  }
  if (virtualKey) {
    if (UWORD raw = RawKeyOf(virtualKey)) PostInput(active, QvIDCMP_RawKey, raw, qualifier);
    if (virtualKey == QvVK_Delete) PostInput(active, QvIDCMP_VanillaKey, 127, qualifier);
    PostInput(active, QvIDCMP_KeyDown, virtualKey, qualifier);
  }
  // Typed characters, as the desktop's character messages would bring them:
  // none for Delete (its 127 came above), none with Alt held (those are
  // shortcuts), none beyond the 16-bit code.
  const uint32_t character = event.character;
  if (character && character <= 0xFFFF && virtualKey != QvVK_Delete && !(qualifier & QvQUAL_Alt)) {
    PostInput(active, QvIDCMP_Char, UWORD(character), qualifier);
    PostInput(active, QvIDCMP_VanillaKey, VanillaCode(character, qualifier), qualifier);
  }
  Permit();
}

void WheelEvent(const Event &event) {
  Forbid();
  UWORD qualifier = UpdateModifiers(event.state);
  // One notch is 120, up positive, as the toolkit counts wheel turns.
  const WORD delta = event.button == 4 ? 120 : -120;
  if (Window *active = IntuitionBase->ActiveWindow) PostInput(active, QvIDCMP_MouseWheel, UWORD(delta), qualifier);
  Permit();
}

void HostWindow::HandleEvent(Event &event) {
  switch (event.kind) {
    case EventKind::Exposed:
      Exposed(event);
      break;
    case EventKind::Configure:
      Configured(event);
      break;
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
      if (RefusedForBox(event)) break;
      if (event.button == 4 || event.button == 5) {
        if (event.kind == EventKind::ButtonDown) WheelEvent(event);
      } else if (event.button >= 1 && event.button <= 3 && !(framed_ && FrameButton(event))) {
        Button(event);
      }
      break;
    case EventKind::Motion:
      if (drag_ != Drag::None) {
        DragTo(event);
      } else {
        ShowPointer(PointerAt(event.x, event.y));
        Motion(event);
      }
      break;
    case EventKind::Leave:
      // Leaving with a button held is a drag that the window keeps.
      if (!(event.state & (platform::kStateButton1 | platform::kStateButton2 | platform::kStateButton3))) {
        Forbid();
        if (HoveredWindow() == window_) {
          PostInput(window_, QvIDCMP_MouseLeave, 0, QualifierWord());
          HoveredWindow() = nullptr;
        }
        Permit();
      }
      break;
    case EventKind::KeyDown:
    case EventKind::KeyUp:
      KeyEvent(event);
      break;
    case EventKind::CloseRequest:
      Forbid();
      PostInput(window_, QvIDCMP_CloseWindow, 0, QualifierWord());
      Permit();
      break;
    case EventKind::Drop:
      HandleDrop(event.text);
      break;
    case EventKind::Call:
      if (event.call) event.call();
      break;
    default:
      break;
  }
}

// What was shown is put again at once; the toolkit is asked to redraw the
// area too, in window coordinates, one beyond the area's right and bottom.
void HostWindow::Exposed(const Event &event) {
  AddDamage({event.x, event.y, event.x + event.width, event.y + event.height});
  post_idcmp_message(window_, QvIDCMP_RefreshWindow, 0, Qv_GetHostQualifier(), TRUE, WORD(event.x), WORD(event.y),
                     WORD(event.x + event.width + 1), WORD(event.y + event.height + 1));
}

// A message box takes the presses meant for the windows that were open
// before it, frames included, as a box owned by the main window does: the
// box comes to the front and takes the keys instead, and the release of a
// press it took goes too. Pop-ups and windows opened after the box are
// answered as ever; a release whose press came before the box ends what
// it began.
bool HostWindow::RefusedForBox(const Event &event) {
  if (event.button < 1 || event.button > 3) return false;  // the wheel turns what is active
  const unsigned bit = 1u << event.button;
  if (event.kind == EventKind::ButtonUp) {
    const bool refused = refusedButtons_ & bit;
    refusedButtons_ &= ~bit;
    return refused;
  }
  if (placement_ == Placement::PopUp || placement_ == Placement::DesktopPopUp) return false;
  Forbid();
  Window *box = MessageBoxOpenedAfter(opened_);
  if (box) ActivateByUser(box);
  Permit();
  if (box) refusedButtons_ |= bit;
  return box != nullptr;
}

void HostWindow::Button(const Event &event) {
  Window *w = window_;
  Forbid();
  w->MouseX = WORD(event.x);
  w->MouseY = WORD(event.y);
  UWORD &qualifier = UpdateModifiers(event.state);
  const bool press = event.kind == EventKind::ButtonDown;
  UWORD code = 0, bit = 0;
  switch (event.button) {
    case 1: code = press ? QvCODE_LeftButtonDown : QvCODE_LeftButtonUp, bit = QvQUAL_LeftButton; break;
    case 2: code = press ? QvCODE_MiddleButtonDown : QvCODE_MiddleButtonUp, bit = QvQUAL_MiddleButton; break;
    default: code = press ? QvCODE_RightButtonDown : QvCODE_RightButtonUp, bit = QvQUAL_RightButton; break;
  }
  qualifier = UWORD(press ? qualifier | bit : qualifier & ~bit);
  // A left or right press activates an open window (and, on the active
  // window too, outranks the opens asked for before it).
  if (press && event.button != 2 && w->State == QvWSTATE_Open) ActivateByUser(w);
  // A left release goes to the window that gets it; everything else only
  // to the active window.
  if (IntuitionBase->ActiveWindow == w || (!press && event.button == 1)) {
    PostInput(w, QvIDCMP_MouseButtons, code, qualifier);
  }
  Permit();
}

void HostWindow::Motion(const Event &event) {
  Window *w = window_;
  Forbid();
  w->MouseX = WORD(event.x);
  w->MouseY = WORD(event.y);
  UWORD qualifier = UpdateModifiers(event.state);
  Window *&hovered = HoveredWindow();
  if (hovered != w) {
    if (hovered) PostInput(hovered, QvIDCMP_MouseLeave, 0, qualifier);
    hovered = w->State == QvWSTATE_Open ? w : nullptr;
  }
  // The active window follows the pointer outside itself (drags).
  Window *active = IntuitionBase->ActiveWindow;
  if (active && active != w) {
    int x, y, activeX, activeY;
    DesktopCorner(w, x, y);
    DesktopCorner(active, activeX, activeY);
    active->MouseX = WORD(x - activeX + event.x);
    active->MouseY = WORD(y - activeY + event.y);
  }
  if (event.hasPressure && (qualifier & QvQUAL_LeftButton)) {
    tablet_post_sample(w, qualifier, WORD(event.x), WORD(event.y),
                       tablet_scale_pressure(event.pressure, event.pressureMin, event.pressureMax), event.device);
  } else {
    PostInput(w, QvIDCMP_MouseMove, 0, qualifier);
  }
  Permit();
}

bool HostWindow::WantsTicks() const {
  if (!ticksWanted_.load(std::memory_order_relaxed)) return false;
  Forbid();
  const bool hovered = HoveredWindow() == window_;
  Permit();
  return hovered;
}

void HostWindow::Tick() {
  Forbid();
  if (HoveredWindow() == window_) PostInput(window_, QvIDCMP_IntuiTicks, 0, QualifierWord());
  Permit();
}

}  // namespace qv::win

void Qv_SetWindowTicks(Window *window, BOOL wanted) {
  if (!window || !window->Host) return;
  qv::win::HostWindow *host = window->Host;
  if (host->ticksWanted_.exchange(wanted != FALSE) != (wanted != FALSE)) host->Nudge();
}

ULONG Qv_WindowOpenRequest() { return Qv_WindowOpenRequests(1); }

ULONG Qv_WindowOpenRequests(ULONG count) {
  Forbid();
  const ULONG first = qv::win::gOpenRequests + 1;
  qv::win::gOpenRequests += std::max<ULONG>(count, 1);
  Permit();
  return first;
}
