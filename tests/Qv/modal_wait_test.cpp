// Modal waits sleep on a signal: an answer from another thread wakes the
// waiter at once, an answer given before the waiter sleeps is not lost, the
// stop signal still ends the wait, and a thread left waiting for a message
// box uses no CPU.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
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

namespace {

using Clock = std::chrono::steady_clock;

// A polling wait wakes every tick (100 ms); a sleeping one only when told.
// Counting the waiter's voluntary sleeps over a second tells them apart on a
// loaded machine too, where a wall-clock latency bound would not.
constexpr auto kIdle = std::chrono::milliseconds(1000);
constexpr long kMostWakeUps = 3;
// Only a failed wake-up takes this long.
constexpr auto kPatience = std::chrono::seconds(20);

// The number of times the thread went to sleep of its own accord so far, or
// -1 when the kernel does not say.
long VoluntarySwitches(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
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
    long sleeps = 0;
    if (!c.answerFirst) {
      const long before = VoluntarySwitches(waiterTid);
      std::this_thread::sleep_for(kIdle);
      sleeps = VoluntarySwitches(waiterTid) - before;
    }
    const auto sent = Clock::now();
    if (c.stop) Signal(waiter, QvSIGF_Stop);
    else wait.Finish(7);
    thread.join();
    EXPECT_EQ(answered, c.answered) << c.what;
    EXPECT_EQ(wait.Answer(), c.answer) << c.what;
    EXPECT_FALSE(wait.Running()) << c.what;
    EXPECT_EQ(stopAfter != 0, c.stop) << c.what << ": the stop signal stays for the caller";
    EXPECT_LE(sleeps, kMostWakeUps) << c.what << ": the waiter sleeps until it is told";
    EXPECT_LT(woken - sent, kPatience) << c.what;
    wait.Finish(9);  // after the run: ignored
    EXPECT_EQ(wait.Answer(), c.answer) << c.what;
  }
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

  const long before = VoluntarySwitches(askerTid);
  std::this_thread::sleep_for(kIdle);
  const long after = VoluntarySwitches(askerTid);
  EXPECT_FALSE(done);
  ASSERT_GE(before, 0);
  EXPECT_LE(after - before, kMostWakeUps) << "the waiting thread must sleep, not poll";

  Qv_InjectKey(box, XK_Return, '\r', TRUE, 0);
  Qv_InjectKey(box, XK_Return, 0, FALSE, 0);
  Qv_SyncWindow(box);
  const auto pressed = Clock::now();
  asker.join();
  EXPECT_EQ(answer, 1u);
  EXPECT_LT(returned - pressed, kPatience) << "the answer wakes the waiter";
}

}  // namespace
