// Modal waits on a signal bit (see ModalWait.h).
#include "Qv/ModalWait.h"

#include <chrono>

#include "host/exec/signals.h"
#include "host/exec/tasks.h"

namespace {

// The fallback's look at the stop signal; the answer itself wakes at once.
constexpr auto kStopCheck = std::chrono::milliseconds(100);

bool StopReceived() { return (SetSignal(0, 0) & QvSIGF_Stop) != 0; }

}  // namespace

void Qv_ModalWait::Begin() {
  const BYTE bit = AllocSignal(-1);  // its received state starts cleared
  std::lock_guard<std::mutex> hold(lock_);
  bit_ = bit;
  task_ = bit >= 0 ? FindTask(nullptr) : nullptr;
  answer_.store(0, std::memory_order_relaxed);
  running_.store(true, std::memory_order_release);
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
  const bool answered = bit_ >= 0 ? WaitForSignal() : WaitForCondition();
  LONG bit = -1;
  {
    std::lock_guard<std::mutex> hold(lock_);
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
