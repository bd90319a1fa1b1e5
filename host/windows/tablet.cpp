// Pen pressure: the backend reports the pen's raw pressure axis with each
// pointer motion; here it is scaled and posted as tablet samples.
#include "host/windows/tablet.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "host/windows/windows_private.h"

namespace {

std::atomic<ULONG> gTabletPresent{0};

}  // namespace

ULONG Qv_TabletPresent() { return gTabletPresent.load(); }
void Qv_SetTabletPresent(BOOL present) { gTabletPresent.store(present ? 1 : 0); }

LONG tablet_scale_pressure(double value, double minimum, double maximum) {
  const double range = maximum - minimum;
  // An axis without a range (or a broken one) says nothing about pressure.
  if (!(range > 0) || !std::isfinite(value)) return 0;
  const double scaled = (value - minimum) * 255.0 / range;
  return LONG(std::clamp(std::lround(scaled), 0L, 255L));
}

BOOL tablet_post_sample(Window *window, UWORD qualifier, WORD x, WORD y, LONG pressure, ULONG cursor) {
  if (!window || !window->UserPort || !window->Host) return FALSE;
  pressure = std::clamp<LONG>(pressure, 0, 255);
  qv::win::HostWindow &host = *window->Host;
  Forbid();
  if (host.tabletValid_ && host.tabletX_ == x && host.tabletY_ == y && host.tabletPressure_ == pressure) {
    Permit();
    return FALSE;
  }
  host.tabletValid_ = true;
  host.tabletX_ = x;
  host.tabletY_ = y;
  host.tabletPressure_ = pressure;
  Permit();

  // One block: the message, then its tablet part.
  const ULONG size = sizeof(QvIDCMPMessage) + sizeof(QvTabletData);
  auto *message = static_cast<QvIDCMPMessage *>(AllocVec(size, QvMEMF_Clear));
  if (!message) return FALSE;
  auto *tablet = reinterpret_cast<QvTabletData *>(message + 1);
  message->ExecMessage.mn_Length = UWORD(size);
  message->Class = QvIDCMP_MouseMove;
  message->Qualifier = qualifier;
  message->MouseX = x;
  message->MouseY = y;
  message->TabletData = tablet;
  tablet->td_Cursor = cursor;
  tablet->td_Tags[0] = {QvTABLETA_Pressure, IPTR(ULONG(pressure) << 24)};
  tablet->td_Tags[1] = {QvTAG_Done, 0};
  tablet->td_TagList = tablet->td_Tags;

  // The sample replaces a move still waiting on the port.
  Forbid();
  MsgPort *port = window->UserPort;
  for (Node *node = port->mp_MsgList.lh_Head; node->ln_Succ; node = node->ln_Succ) {
    auto *queued = reinterpret_cast<QvIDCMPMessage *>(node);
    if (queued->Class == QvIDCMP_MouseMove) {
      Remove(node);
      FreeVec(queued);
      break;
    }
  }
  PutMsg(port, &message->ExecMessage);
  Permit();
  return TRUE;
}
