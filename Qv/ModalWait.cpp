// Modal waits on a signal bit (see ModalWait.h).
#include "Qv/ModalWait.h"

#include <chrono>
#include <vector>

#include "Qv/main_waitrule.h"
#include "host/exec/signals.h"
#include "host/exec/tasks.h"
#include "host/windows/windows.h"

namespace {

// The fallback's look at the stop signal; the answer itself wakes at once.
constexpr auto kStopCheck = std::chrono::milliseconds(100);

bool StopReceived() { return (SetSignal(0, 0) & QvSIGF_Stop) != 0; }

// The waits between Begin and the end of Wait, and whether the program's
// end has ended them all.
std::mutex gListLock;                // before any record's own mutex
std::vector<Qv_ModalWait *> gWaits;  // under gListLock
bool gAllEnded = false;              // under gListLock

}  // namespace

void Qv_ModalWait::Begin() {
  const BYTE bit = AllocSignal(-1);  // its received state starts cleared
  std::lock_guard<std::mutex> list(gListLock);
  {
    std::lock_guard<std::mutex> hold(lock_);
    bit_ = bit;
    task_ = bit >= 0 ? FindTask(nullptr) : nullptr;
    answer_.store(0, std::memory_order_relaxed);
    ended_ = gAllEnded;
    running_.store(!gAllEnded, std::memory_order_release);
  }
  gWaits.push_back(this);
}

void Qv_ModalWait::EndAll() {
  std::lock_guard<std::mutex> list(gListLock);
  gAllEnded = true;
  for (Qv_ModalWait *wait : gWaits) wait->EndUnanswered();
}

void Qv_ModalWait::AllowAgain() {
  std::lock_guard<std::mutex> list(gListLock);
  gAllEnded = false;
}

// Under gListLock: the record is still listed, so its waiter is before the
// end of Wait.
void Qv_ModalWait::EndUnanswered() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!running_.load(std::memory_order_relaxed)) return;
  ended_ = true;
  running_.store(false, std::memory_order_release);
  if (task_) Signal(task_, 1u << bit_);
  else wake_.notify_all();
}

void Qv_ModalWait::Finish(ULONG answer) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!running_.load(std::memory_order_relaxed)) return;
  answer_.store(answer, std::memory_order_relaxed);
  running_.store(false, std::memory_order_release);
  if (task_) Signal(task_, 1u << bit_);
  else wake_.notify_all();
}

bool Qv_ModalWait::Wait() {
  Qv_CheckMayWaitForThread("a modal wait");
  // A window thread that waits here leaves its window's input out of the
  // input order meanwhile: the answer comes through other windows' input.
  Qv_ParkInput(TRUE);
  bool answered = bit_ >= 0 ? WaitForSignal() : WaitForCondition();
  Qv_ParkInput(FALSE);
  LONG bit = -1;
  {
    std::lock_guard<std::mutex> list(gListLock);
    std::erase(gWaits, this);
    std::lock_guard<std::mutex> hold(lock_);
    if (ended_) answered = false;
    running_.store(false, std::memory_order_release);
    task_ = nullptr;
    bit = bit_;
    bit_ = -1;
  }
  if (bit >= 0) {
    SetSignal(0, 1u << bit);
    FreeSignal(bit);
  }
  return answered;
}

bool Qv_ModalWait::WaitForSignal() {
  const ULONG mask = (1u << bit_) | QvSIGF_Stop;
  while (Running()) {
    if (::Wait(mask) & QvSIGF_Stop) {
      SetSignal(QvSIGF_Stop, QvSIGF_Stop);  // Wait took it; the caller looks at it too
      return !Running();
    }
  }
  return true;
}

bool Qv_ModalWait::WaitForCondition() {
  std::unique_lock<std::mutex> hold(lock_);
  while (running_.load(std::memory_order_relaxed)) {
    if (StopReceived()) return false;
    wake_.wait_for(hold, kStopCheck);
  }
  return true;
}

void Qv_ModalWait::OnNotify(IPTR userData, ULONG, ULONG, IPTR *) {
  reinterpret_cast<Qv_ModalWait *>(userData)->Finish(0);
}

void Qv_ModalAnswer::OnNotify(IPTR userData, ULONG, ULONG, IPTR *) {
  const auto *note = reinterpret_cast<const Qv_ModalAnswer *>(userData);
  note->wait->Finish(note->answer);
}
