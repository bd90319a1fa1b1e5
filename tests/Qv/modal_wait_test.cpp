// Modal waits sleep on a signal: an answer from another thread wakes the
// waiter at once, an answer given before the waiter sleeps is not lost, the
// stop signal still ends the wait, and a thread left waiting for a message
// box uses no CPU.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Qv/CreateObjects.h"
#include "Qv/ModalWait.h"
#include "Qv/Requester.h"
#include "Qv/Screen.h"
#include "host/exec/signals.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "support/dialog_testutil.h"

namespace {

using Clock = std::chrono::steady_clock;

// Generous for a loaded sanitizer build, yet below a 100 ms polling tick.
constexpr auto kPrompt = std::chrono::milliseconds(60);

double ThreadCpuSeconds(pthread_t thread) {
  clockid_t clock{};
  timespec spent{};
  if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &spent) != 0) return -1;
  return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) * 1e-9;
}

TEST(ModalWait, AnswersWakeTheWaiterAndTheStopSignalEndsIt) {
  struct Case {
    const char *what;
    bool answerFirst, stop;
    bool answered;
    ULONG answer;
  };
  const Case cases[] = {
      {"answered while it sleeps", false, false, true, 7},
      {"answered before it sleeps", true, false, true, 7},
      {"stopped", false, true, false, 0},
  };
  for (const Case &c : cases) {
    Qv_ModalWait wait;
    std::atomic<Task *> waiter{nullptr};
    std::atomic<bool> begun{false};
    bool answered = false;
    ULONG stopAfter = 0;
    Clock::time_point woken;
    // A plain thread: its task record is made on demand.
    std::thread thread([&] {
      waiter = FindTask(nullptr);
      wait.Begin();
      begun = true;
      while (c.answerFirst && wait.Running()) std::this_thread::yield();
      answered = wait.Wait();
      woken = Clock::now();
      stopAfter = SetSignal(0, QvSIGF_Stop) & QvSIGF_Stop;
    });
    while (!begun) std::this_thread::yield();
    if (!c.answerFirst) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto sent = Clock::now();
    if (c.stop) Signal(waiter, QvSIGF_Stop);
    else wait.Finish(7);
    thread.join();
    EXPECT_EQ(answered, c.answered) << c.what;
    EXPECT_EQ(wait.Answer(), c.answer) << c.what;
    EXPECT_FALSE(wait.Running()) << c.what;
    EXPECT_EQ(stopAfter != 0, c.stop) << c.what << ": the stop signal stays for the caller";
    EXPECT_LT(woken - sent, kPrompt) << c.what;
    wait.Finish(9);  // after the run: ignored
    EXPECT_EQ(wait.Answer(), c.answer) << c.what;
  }
}

using ModalWaitWindow = dialogtest::ScreenFixture;

// The box waits on a thread of its own; this thread answers after 300 ms.
TEST_F(ModalWaitWindow, MessageBoxSleepsUntilAnsweredAndReturnsAtOnce) {
  std::atomic<ULONG> answer{99};
  std::atomic<bool> done{false};
  Clock::time_point returned;
  std::thread asker([&] {
    answer = Qv_MessageBoxA("Save", "Save the changes?", Qv_MessageYesNo);
    returned = Clock::now();
    done = true;
  });
  Window *box = dialogtest::NewActiveWindow(nullptr);
  ASSERT_NE(box, nullptr);
  Qv_SyncWindow(box);

  const double before = ThreadCpuSeconds(asker.native_handle());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double after = ThreadCpuSeconds(asker.native_handle());
  EXPECT_FALSE(done);
  ASSERT_GE(before, 0);
  EXPECT_LT(after - before, 0.005) << "the waiting thread must sleep, not spin";

  Qv_InjectKey(box, XK_Return, '\r', TRUE, 0);
  Qv_InjectKey(box, XK_Return, 0, FALSE, 0);
  Qv_SyncWindow(box);
  const auto pressed = Clock::now();
  asker.join();
  EXPECT_EQ(answer, 1u);
  EXPECT_LT(returned - pressed, kPrompt * 3) << "the answer wakes the waiter; closing the box takes the rest";
}

}  // namespace
