// Input in the user's order (see windows.h): which button and key input is
// still on its way to a window, and the wait of a button message for input
// placed before it.
//
// Each thread that reads a window's messages keeps a record of what it is
// handling; the records are listed under Forbid. A record names its window
// only to compare it (the window may have closed meanwhile).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "host/windows/windows_private.h"
#include "platform/eventqueue.h"

namespace qv::win {
namespace {

struct Handling {
  const Window *window = nullptr;  // whose messages the thread takes
  uint64_t order = 0;              // of the button or key message in hand, 0 none
  bool press = false;              // that message is a button press
  int parked = 0;                  // Qv_ParkInput depth

  Handling();
  ~Handling();
};

// Never freed: threads that end during the process's exit still take
// their records out.
std::vector<Handling *> &Records() {  // under Forbid
  static auto *records = new std::vector<Handling *>;
  return *records;
}

Handling::Handling() {
  Forbid();
  Records().push_back(this);
  Permit();
}

Handling::~Handling() {
  Forbid();
  std::erase(Records(), this);
  Permit();
}

Handling &ThisThread() {
  thread_local Handling record;
  return record;
}

// A message is handled: waiters look again (they also look every few
// milliseconds, for input that moves on without a message being handled).
std::mutex gProgressLock;
std::condition_variable gProgress;
constexpr auto kLookAgain = std::chrono::milliseconds(2);

bool IsButtonOrKey(const QvIDCMPMessage *message) {
  switch (message->Class) {
    case QvIDCMP_MouseButtons:
    case QvIDCMP_KeyDown:
    case QvIDCMP_KeyUp:
    case QvIDCMP_Char:
    case QvIDCMP_RawKey:
    case QvIDCMP_VanillaKey: return true;
    default: return false;
  }
}

bool Parked(const Window *window) {  // under Forbid
  return std::any_of(Records().begin(), Records().end(),
                     [window](const Handling *r) { return r->window == window && r->parked > 0; });
}

bool HandlingBefore(const Window *window, uint64_t order) {  // under Forbid
  return std::any_of(Records().begin(), Records().end(), [&](const Handling *r) {
    return r->window == window && r->order != 0 && r->order < order;
  });
}

bool QueuedBefore(const Window *window, uint64_t order) {  // under Forbid
  if (!window->UserPort) return false;
  for (Node *node = window->UserPort->mp_MsgList.lh_Head; node->ln_Succ; node = node->ln_Succ) {
    const auto *message = reinterpret_cast<const QvIDCMPMessage *>(node);
    if (IsButtonOrKey(message) && message->InputOrder != 0 && message->InputOrder < order) return true;
  }
  return false;
}

// Whether a window other than `self` holds button or key input placed
// before `order`, on its UserPort, in its reader's hands, or still with the
// window system's events for its GUI thread.
bool EarlierInputPending(const Window *self, uint64_t order) {
  std::vector<platform::SurfaceId> leftOut;
  bool pending = false;
  Forbid();
  for (Node *node = OpenWindows().lh_Head; node->ln_Succ && !pending; node = node->ln_Succ) {
    const auto *window = reinterpret_cast<const Window *>(node);
    if (window == self || Parked(window)) {
      if (window->Host) leftOut.push_back(window->Host->Surface());
      continue;
    }
    pending = HandlingBefore(window, order) || QueuedBefore(window, order);
  }
  Permit();
  return pending || platform::InputWaitingBefore(order, leftOut);
}

}  // namespace

// The GUI threads never wait for anything but each other's earlier input
// here, so the wait ends as the input before goes; the bound is for a
// thread stuck in the window system.
void AwaitEarlierEvents(uint64_t order, platform::SurfaceId own) {
  constexpr auto kBound = std::chrono::milliseconds(1000);
  const auto giveUp = std::chrono::steady_clock::now() + kBound;
  while (platform::InputWaitingBefore(order, {own}) && std::chrono::steady_clock::now() < giveUp) {
    std::unique_lock lock(gProgressLock);
    gProgress.wait_for(lock, kLookAgain);
  }
}

bool HandlingPressOf(const Window *window) {
  const Handling &record = ThisThread();
  return record.window == window && record.press;
}

}  // namespace qv::win

QvIDCMPMessage *Qv_TakeInputMessage(Window *window) {
  if (!window || !window->UserPort) return nullptr;
  qv::win::Handling &record = qv::win::ThisThread();
  Forbid();
  auto *message = reinterpret_cast<QvIDCMPMessage *>(GetMsg(window->UserPort));
  // Taken and marked in one step, so that a waiter never misses it.
  record.window = window;
  record.order = message && qv::win::IsButtonOrKey(message) ? message->InputOrder : 0;
  // The codes of releases have the 0x80 bit.
  record.press = message && message->Class == QvIDCMP_MouseButtons && !(message->Code & 0x80);
  Permit();
  return message;
}

void Qv_DoneInputMessage(QvIDCMPMessage *message) {
  qv::win::Handling &record = qv::win::ThisThread();
  Forbid();
  const bool told = record.order != 0;
  record.order = 0;
  record.press = false;
  Permit();
  FreeVec(message);
  if (told) {
    std::lock_guard lock(qv::win::gProgressLock);
    qv::win::gProgress.notify_all();
  }
}

BOOL Qv_WaitForEarlierInput(const Window *window, const QvIDCMPMessage *message, ULONG timeoutMs) {
  // Keys never wait: typing stays quick while another window is busy.
  if (!message || message->Class != QvIDCMP_MouseButtons || message->InputOrder == 0) return TRUE;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (!qv::win::EarlierInputPending(window, message->InputOrder)) return TRUE;
    const auto now = std::chrono::steady_clock::now();
    if (now >= giveUp) return FALSE;
    std::unique_lock lock(qv::win::gProgressLock);
    qv::win::gProgress.wait_for(lock, std::min<std::chrono::steady_clock::duration>(qv::win::kLookAgain, giveUp - now));
  }
}

void Qv_ParkInput(BOOL parked) {
  qv::win::Handling &record = qv::win::ThisThread();
  Forbid();
  if (record.window) record.parked += parked ? 1 : -1;
  Permit();
}
