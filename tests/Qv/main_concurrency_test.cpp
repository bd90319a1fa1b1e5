// Objects disposed while other threads call them, fire their notifications
// and post to them. Run under ThreadSanitizer as well as in the normal suite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "Qv/main.h"
#include "main_testclasses.h"

namespace {

using namespace qvtest;

TEST(ConcurrencyTest, DisposingWhileOtherThreadsCallAndNotify) {
  Qv_Init();
  RegisterTestClasses();
  constexpr int kSlots = 16;
  constexpr int kRounds = 400;
  std::atomic<ULONG> slots[kSlots];
  const ULONG sink = Qv_CreateObject("TestLeaf");
  for (auto &slot : slots) {
    const ULONG h = Qv_CreateObject("TestLeaf");
    Qv_AddNotify(h, kSetLeafValue, Qv_EveryValue, sink, 2, kSetMiddleValue, Qv_TriggerValue);
    slot = h;
  }
  std::atomic<bool> stop{false};
  std::atomic<long> calls{0};

  auto caller = [&](unsigned seed) {
    std::minstd_rand random(seed);
    while (!stop) {
      const ULONG h = slots[random() % kSlots].load();
      Qv_DoMethod(h, kSetLeafValue, static_cast<LONG>(random() % 1000));
      Qv_DoMethod(h, kGetLeafValue);
      Qv_DoMethod(h, Qv_GetObjectBox);
      Qv_GetTopMostObject(Qv_GetRootPart(h));
      ++calls;
    }
  };
  std::vector<std::thread> callers;
  for (unsigned t = 0; t < 3; ++t) callers.emplace_back(caller, t + 1);

  // The callers are running before the disposals begin (bounded wait).
  for (int i = 0; i < 2000 && calls.load() < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The disposer replaces objects one after another, wiring each new one.
  std::minstd_rand random(99);
  for (int round = 0; round < kRounds; ++round) {
    const int i = static_cast<int>(random() % kSlots);
    const ULONG fresh = Qv_CreateObject("TestLeaf");
    ASSERT_NE(fresh, 0u);
    Qv_AddNotify(fresh, kSetLeafValue, Qv_EveryValue, sink, 2, kSetMiddleValue, Qv_TriggerValue);
    const ULONG old = slots[i].exchange(fresh);
    if (round % 7 == 0) {
      Qv_AsyncDisposeObject(old);
    } else {
      Qv_DisposeObject(old);
    }
  }
  stop = true;
  for (auto &t : callers) t.join();
  EXPECT_GT(calls.load(), 0);
  for (auto &slot : slots) Qv_DisposeObject(slot);
  Qv_DisposeObject(sink);
  // The background disposals end within their delay.
  for (int i = 0; i < 1000 && __atomic_load_n(&Qv_GetGlobalData()->PendingWork, __ATOMIC_SEQ_CST) > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(__atomic_load_n(&Qv_GetGlobalData()->PendingWork, __ATOMIC_SEQ_CST), 0);
  Qv_CleanUp();
}

TEST(ConcurrencyTest, NotificationsChangeWhileOtherThreadsFire) {
  Qv_Init();
  RegisterTestClasses();
  const ULONG source = Qv_CreateObject("TestLeaf");
  const ULONG target = Qv_CreateObject("TestLeaf");
  std::atomic<bool> stop{false};
  std::atomic<long> firings{0};
  std::vector<std::thread> firers;
  for (int t = 0; t < 2; ++t) {
    firers.emplace_back([&] {
      while (!stop) {
        Qv_DoNotify(source, 0x7F00100, 5);
        ++firings;
      }
    });
  }
  // The firers are running before the list changes begin (bounded wait).
  for (int i = 0; i < 2000 && firings.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int round = 0; round < 300; ++round) {
    const IPTR entry = Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 2, kSetMiddleValue, Qv_TriggerValue);
    ASSERT_NE(entry, 0u);
    if (round % 3 == 0) {
      const ULONG extra = Qv_CreateObject("TestLeaf");
      Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, extra, 2, kSetMiddleValue, Qv_TriggerValue);
      Qv_DisposeObject(extra);   // cuts the entry that points at it
    }
    EXPECT_EQ(Qv_RemoveNotify(source, entry), 1u);
  }
  stop = true;
  for (auto &t : firers) t.join();
  EXPECT_GT(firings.load(), 0);
  Qv_DisposeObject(source);
  Qv_DisposeObject(target);
  Qv_CleanUp();
}

}  // namespace
