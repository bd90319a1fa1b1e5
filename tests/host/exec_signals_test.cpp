#include "exec_helpers.h"
#include "support/thread_sleep.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

namespace {

using exec_test::AwaitWaiting;
using exec_test::OnFreshTask;
using exec_test::kTimeoutSignal;
using exec_test::Watchdog;

TEST(Signals, AnySignalEndsAWaitAndOnlyTheMaskIsCleared) {
  std::promise<Task *> waiterTask;
  std::atomic<ULONG> firstResult{0}, secondResult{0};
  std::thread waiter([&] {
    waiterTask.set_value(FindTask(nullptr));
    Watchdog watchdog(FindTask(nullptr));
    firstResult = Wait(QvSIGF_Stop);
    // The bit outside the mask is still there for the next Wait.
    secondResult = Wait(QvSIGF_Wake);
    SetSignal(0, ~0u);
  });
  Task *task = waiterTask.get_future().get();
  ASSERT_TRUE(AwaitWaiting(task));
  Signal(task, QvSIGF_Wake);
  waiter.join();
  EXPECT_EQ(firstResult & (QvSIGF_Wake | QvSIGF_Stop | kTimeoutSignal), QvSIGF_Wake);
  EXPECT_EQ(secondResult & (QvSIGF_Wake | kTimeoutSignal), QvSIGF_Wake);
}

TEST(Signals, WaitReturnsAtOnceForAReceivedBit) {
  OnFreshTask([] {
    SetSignal(0x3000, 0x3000);
    EXPECT_EQ(Wait(0x1000), 0x3000u);
    EXPECT_EQ(SetSignal(0, 0), 0x2000u);
    EXPECT_EQ(Wait(0x2000 | 0x0001), 0x2000u);
    EXPECT_EQ(SetSignal(0, 0), 0u);
  });
}

TEST(Signals, SetSignalReplacesOnlyTheMaskedBits) {
  struct Case {
    ULONG before, newBits, mask, after;
  };
  const Case cases[] = {
      {0x000F, 0x0000, 0x0000, 0x000F},  // poll
      {0x000F, 0x1000, 0x0000, 0x000F},  // no mask: nothing changes
      {0x000F, 0x0000, 0x0003, 0x000C},  // clear the bits of the mask
      {0x000F, 0x1000, 0x1000, 0x100F},  // set bit 12
      {0x000F, 0x0100, 0x0003, 0x010C},  // all of newBits, even outside the mask
  };
  OnFreshTask([&] {
    for (const Case &c : cases) {
      SetSignal(c.before, ~0u);
      EXPECT_EQ(SetSignal(c.newBits, c.mask), c.before);
      EXPECT_EQ(SetSignal(0, 0), c.after) << std::hex << c.newBits << " / " << c.mask;
    }
    SetSignal(0, ~0u);
  });
}

TEST(Signals, SignalLeftFromEarlierDoesNotEndANewWait) {
  std::promise<Task *> waiterTask;
  std::promise<void> primed;
  std::atomic<ULONG> result{0};
  std::atomic<pid_t> waiterId{0};
  std::thread waiter([&] {
    Task *self = FindTask(nullptr);
    waiterId = testsupport::ThisThreadId();
    waiterTask.set_value(self);
    primed.get_future().wait();
    // The signal arrived while running: its bit is cleared, its event stays.
    SetSignal(0, QvSIGF_Wake);
    Watchdog watchdog(self);
    result = Wait(QvSIGF_Stop);
  });
  Task *task = waiterTask.get_future().get();
  Signal(task, QvSIGF_Wake);
  primed.set_value();
  ASSERT_TRUE(AwaitWaiting(task));
  // Asleep in the wait: only a new signal ends it.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::SleepsUntilWoken(waiterId); },
                                     std::chrono::seconds(10)));
  EXPECT_EQ(exec_test::StateOf(task), QvTS_Waiting);
  Signal(task, QvSIGF_Stop);
  waiter.join();
  EXPECT_EQ(result & (QvSIGF_Stop | kTimeoutSignal), QvSIGF_Stop);
}

TEST(Signals, AllocSignalHandsOutPortBitsUntilNoneAreLeft) {
  OnFreshTask([] {
    for (LONG expected = 16; expected <= 31; ++expected) EXPECT_EQ(AllocSignal(-1), expected);
    testing::internal::CaptureStdout();
    EXPECT_EQ(AllocSignal(-1), -1);
    EXPECT_EQ(CreateMsgPort(), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "\n\n***** No signals left!\n\n\n***** No signals left!\n");

    EXPECT_EQ(AllocSignal(16), -1);
    FreeSignal(20);
    EXPECT_EQ(AllocSignal(-1), 20);
    EXPECT_EQ(FindTask(nullptr)->tc_SigAlloc, 0xFFFF0000u);
  });
}

TEST(Signals, AllocSignalByNumber) {
  OnFreshTask([] {
    SetSignal(1u << 16, 1u << 16);
    EXPECT_EQ(AllocSignal(5), 5);  // a fixed-meaning bit may be claimed by number
    EXPECT_EQ(AllocSignal(5), -1);
    EXPECT_EQ(AllocSignal(32), -1);
    EXPECT_EQ(AllocSignal(-2), -1);
    // By number the received bit is left; by -1 it is cleared.
    EXPECT_EQ(AllocSignal(-1), 16);
    EXPECT_EQ(SetSignal(0, 0) & (1u << 16), 0u);
    FreeSignal(16);
    SetSignal(1u << 17, 1u << 17);
    EXPECT_EQ(AllocSignal(17), 17);
    EXPECT_EQ(SetSignal(0, 0) & (1u << 17), 1u << 17);
    FreeSignal(99);  // ignored
    EXPECT_EQ(FindTask(nullptr)->tc_SigAlloc, (1u << 5) | (1u << 17));
  });
}

TEST(Signals, ManySignallersReachOneWaiter) {
  constexpr int kSenders = 4;
  constexpr int kRounds = 200;
  std::promise<Task *> waiterTask;
  std::atomic<int> acknowledged{0};
  std::atomic<bool> timedOut{false};
  std::thread waiter([&] {
    Task *self = FindTask(nullptr);
    waiterTask.set_value(self);
    ULONG seen = 0;
    Watchdog watchdog(self);
    while (seen != 0x0F) {
      const ULONG received = Wait(0x0F);
      if (received & kTimeoutSignal) {
        timedOut = true;
        break;
      }
      seen |= received & 0x0F;
    }
    acknowledged = 1;
  });
  Task *task = waiterTask.get_future().get();
  std::thread senders[kSenders];
  for (int s = 0; s < kSenders; ++s) {
    senders[s] = std::thread([task, s] {
      for (int round = 0; round < kRounds; ++round) Signal(task, round + 1 == kRounds ? 1u << s : 0x100);
    });
  }
  for (std::thread &sender : senders) sender.join();
  waiter.join();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(acknowledged, 1);
}

}  // namespace
