// Modal waits sleep on a signal: an answer from another thread wakes the
// waiter at once, an answer given before the waiter sleeps is not lost, the
// stop signal still ends the wait, the program's end ends every wait (also
// one begun after it) unanswered, and a thread left waiting for a message
// box uses no CPU.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Qv/CreateObjects.h"
#include "Qv/ModalWait.h"
#include "Qv/Requester.h"
#include "Qv/Screen.h"
#include "host/exec/signals.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "support/dialog_testutil.h"
#include "support/thread_sleep.h"
#include "support/wait_until.h"

namespace {

using Clock = std::chrono::steady_clock;

// A polling wait wakes every tick (100 ms); a sleeping one waits in the
// kernel without a time limit until it is told, which the kernel shows.
constexpr auto kPatience = std::chrono::seconds(20);

bool SleepsUntilTold(pid_t tid) {
  return testsupport::WaitUntil([&] { return testsupport::SleepsUntilWoken(tid); }, kPatience);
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
    std::atomic<pid_t> waiterTid{0};
    // A plain thread: its task record is made on demand.
    std::thread thread([&] {
      waiter = FindTask(nullptr);
      waiterTid = gettid();
      wait.Begin();
      begun = true;
      while (c.answerFirst && wait.Running()) std::this_thread::yield();
      answered = wait.Wait();
      woken = Clock::now();
      stopAfter = SetSignal(0, QvSIGF_Stop) & QvSIGF_Stop;
    });
    while (!begun) std::this_thread::yield();
    const bool slept = c.answerFirst || SleepsUntilTold(waiterTid);
    const auto sent = Clock::now();
    if (c.stop) Signal(waiter, QvSIGF_Stop);
    else wait.Finish(7);
    thread.join();
    EXPECT_EQ(answered, c.answered) << c.what;
    EXPECT_EQ(wait.Answer(), c.answer) << c.what;
    EXPECT_FALSE(wait.Running()) << c.what;
    EXPECT_EQ(stopAfter != 0, c.stop) << c.what << ": the stop signal stays for the caller";
    EXPECT_TRUE(slept) << c.what << ": the waiter sleeps until it is told";
    EXPECT_LT(woken - sent, kPatience) << c.what;
    wait.Finish(9);  // after the run: ignored
    EXPECT_EQ(wait.Answer(), c.answer) << c.what;
  }
}

// The end of the program wakes a waiter that sleeps on a signal bit, and a
// wait begun after it ends at once, until waits are allowed again.
TEST(ModalWait, TheEndOfTheProgramEndsEveryWaitUnanswered) {
  Qv_ModalWait sleeping;
  std::atomic<bool> begun{false};
  std::atomic<pid_t> waiterTid{0};
  bool answered = true;
  std::thread thread([&] {
    waiterTid = gettid();
    sleeping.Begin();
    begun = true;
    answered = sleeping.Wait();
  });
  while (!begun) std::this_thread::yield();
  EXPECT_TRUE(SleepsUntilTold(waiterTid));
  Qv_ModalWait::EndAll();
  thread.join();
  EXPECT_FALSE(answered);
  EXPECT_EQ(sleeping.Answer(), 0u);

  Qv_ModalWait late;
  late.Begin();
  EXPECT_FALSE(late.Running()) << "a wait begun after the end";
  EXPECT_FALSE(late.Wait());

  Qv_ModalWait::AllowAgain();
  Qv_ModalWait again;
  again.Begin();
  EXPECT_TRUE(again.Running());
  again.Finish(3);
  EXPECT_TRUE(again.Wait());
  EXPECT_EQ(again.Answer(), 3u);
}

using ModalWaitWindow = dialogtest::ScreenFixture;

// The box waits on a thread of its own; this thread answers after a second.
TEST_F(ModalWaitWindow, MessageBoxSleepsUntilAnsweredAndReturnsAtOnce) {
  std::atomic<ULONG> answer{99};
  std::atomic<bool> done{false};
  Clock::time_point returned;
  std::atomic<pid_t> askerTid{0};
  std::thread asker([&] {
    askerTid = gettid();
    answer = Qv_MessageBoxA("Save", "Save the changes?", Qv_MessageYesNo);
    returned = Clock::now();
    done = true;
  });
  Window *box = dialogtest::NewActiveWindow(nullptr);
  ASSERT_NE(box, nullptr);
  Qv_SyncWindow(box);

  EXPECT_TRUE(SleepsUntilTold(askerTid)) << "the waiting thread must sleep, not poll";
  EXPECT_FALSE(done);

  Qv_InjectKey(box, XK_Return, '\r', TRUE, 0);
  Qv_InjectKey(box, XK_Return, 0, FALSE, 0);
  Qv_SyncWindow(box);
  const auto pressed = Clock::now();
  asker.join();
  EXPECT_EQ(answer, 1u);
  EXPECT_LT(returned - pressed, kPatience) << "the answer wakes the waiter";
}

}  // namespace
