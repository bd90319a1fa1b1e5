// Notifications: placeholders, pseudo targets, removal during delivery,
// disposal of sources and targets, callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Qv/main.h"
#include "main_testclasses.h"
#include "support/thread_sleep.h"
#include "support/wait_until.h"

namespace {

using namespace qvtest;

class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    RegisterTestClasses();
    gHook = nullptr;
    source = Qv_CreateObject("TestLeaf");
    target = Qv_CreateObject("TestLeaf");
  }
  void TearDown() override {
    gHook = nullptr;
    Qv_DisposeObject(source);
    Qv_DisposeObject(target);
    Qv_CleanUp();
  }
  LeafObject *Leaf(ULONG h) { return reinterpret_cast<LeafObject *>(Qv_GetObjectInstance(h)); }
  ULONG source = 0, target = 0;
};

TEST_F(NotifyTest, ValueIsMirroredOnEveryFiringWhateverTheTriggerValue) {
  // Trigger value 5 is stored, not compared: 7 fires as well.
  ASSERT_NE(Qv_AddNotify(source, kSetLeafValue, 5, target, 2, kSetMiddleValue, Qv_TriggerValue), 0u);
  for (LONG value : {7, 0, 0, -12}) {
    Qv_DoMethod(target, kSetMiddleValue, 99);
    Qv_DoMethod(source, kSetLeafValue, value);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(target, kGetMiddleValue)), value);
  }
}

TEST_F(NotifyTest, PlaceholdersTakeTheFiredValues) {
  // Template: kRecordArgs, TriggerValue, 42, SecondTriggerValue, FirstTriggerValue, TriggerValue.
  ASSERT_NE(Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 6, kRecordArgs, Qv_TriggerValue, 42,
                         Qv_SecondTriggerValue, Qv_FirstTriggerValue, Qv_TriggerValue),
            0u);
  Qv_DoNotify(source, 0x7F00100, 10, 20, 30, 40, 50);
  const IPTR *got = Leaf(target)->recorded;
  // Position i gets fired value i for TriggerValue.
  EXPECT_EQ(got[0], 10u);
  EXPECT_EQ(got[1], 42u);
  EXPECT_EQ(got[2], 20u);
  EXPECT_EQ(got[3], 10u);
  EXPECT_EQ(got[4], 50u);
  // Another attribute does not fire it.
  Leaf(target)->recorded[0] = 0;
  Qv_DoNotify(source, 0x7F00101, 10);
  EXPECT_EQ(Leaf(target)->recorded[0], 0u);
}

TEST_F(NotifyTest, TriggerValueAsTargetSendsToTheFiredObject) {
  ASSERT_NE(Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, Qv_TriggerValue, 2, kSetMiddleValue, 8), 0u);
  Qv_DoNotify(source, 0x7F00100, target);
  EXPECT_EQ(Qv_DoMethod(target, kGetMiddleValue), 8u);
}

TEST_F(NotifyTest, PseudoTargetsResolveThroughTheInstalledResolver) {
  Qv_GlobalData *gd = Qv_GetGlobalData();
  static ULONG active;
  active = target;
  gd->ResolvePseudoTarget = [](IPTR pseudo) -> ULONG { return pseudo == Qv_ActiveImageTarget ? active : 0; };
  Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, Qv_ActiveImageTarget, 2, kSetMiddleValue, Qv_TriggerValue);
  Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, Qv_ActiveLayerTarget, 2, kSetMiddleValue, 1);
  Qv_DoNotify(source, 0x7F00100, 33);
  EXPECT_EQ(Qv_DoMethod(target, kGetMiddleValue), 33u);
  gd->ResolvePseudoTarget = nullptr;
}

TEST_F(NotifyTest, AnEntryRemovingItselfEndsThatFiring) {
  static IPTR self;
  static ULONG src;
  src = source;
  self = Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 1, kRunHook);
  Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 2, kSetMiddleValue, Qv_TriggerValue);
  gHook = [](ULONG) { EXPECT_EQ(Qv_RemoveNotify(src, self), 1u); };
  Qv_DoNotify(source, 0x7F00100, 6);
  EXPECT_EQ(Qv_DoMethod(target, kGetMiddleValue), 0u);   // the entry behind did not run
  Qv_DoNotify(source, 0x7F00100, 6);
  EXPECT_EQ(Qv_DoMethod(target, kGetMiddleValue), 6u);   // next time it does
  EXPECT_EQ(Qv_RemoveNotify(source, self), 1u);           // already gone: still 1
}

// Another thread taking out an entry while a firing is being delivered:
// the listeners behind the one being called still hear of it, also when
// the entry taken out is the one right behind (an image's views missed a
// band of pixels this way while a panel swapped its notification on the
// image).
TEST_F(NotifyTest, ARemovalOnAnotherThreadDuringADeliveryLeavesTheFiringWhole) {
  static IPTR removed;
  static ULONG src;
  src = source;
  gHook = [](ULONG) {
    std::thread other([] { EXPECT_EQ(Qv_RemoveNotify(src, removed), 1u); });
    other.join();
  };
  for (const bool right_behind : {false, true}) {
    SCOPED_TRACE(right_behind ? "the entry right behind" : "an entry of another attribute");
    Qv_DoMethod(target, kSetMiddleValue, 0);
    const IPTR elsewhere = Qv_AddNotify(source, 0x7F00101, Qv_EveryValue, target, 1, kRecordArgs);
    const IPTR hook = Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 1, kRunHook);
    const IPTR behind = Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 1, kRecordArgs);
    const IPTR last = Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 2, kSetMiddleValue, Qv_TriggerValue);
    removed = right_behind ? behind : elsewhere;
    Qv_DoNotify(source, 0x7F00100, 6);
    EXPECT_EQ(Qv_DoMethod(target, kGetMiddleValue), 6u) << "the last entry did not run";
    for (IPTR entry : {elsewhere, hook, behind, last}) Qv_RemoveNotify(source, entry);
  }
}

TEST_F(NotifyTest, ADeliveryDoesNotReEnterItsTargetThroughTheSameSource) {
  // source fires A -> target runs the hook, which fires A on source again.
  Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 1, kRunHook);
  Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 2, kSetMiddleValue, Qv_TriggerValue);
  int hookRuns = 0;
  gHook = [&](ULONG) {
    if (++hookRuns < 5) Qv_DoNotify(source, 0x7F00100, 1);
  };
  Qv_DoNotify(source, 0x7F00100, 2);
  EXPECT_EQ(hookRuns, 1);
  // The outer firing still delivers its second entry.
  EXPECT_EQ(Qv_DoMethod(target, kGetMiddleValue), 2u);
}

TEST_F(NotifyTest, DisposingTheTargetCutsItsEntries) {
  const ULONG other = Qv_CreateObject("TestLeaf");
  Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, other, 2, kSetMiddleValue, Qv_TriggerValue);
  Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 2, kSetMiddleValue, Qv_TriggerValue);
  Qv_DisposeObject(other);
  Qv_DoNotify(source, 0x7F00100, 4);
  EXPECT_EQ(Qv_DoMethod(target, kGetMiddleValue), 4u);
}

TEST_F(NotifyTest, DisposingTheSourceFreesItsEntries) {
  const ULONG doomed = Qv_CreateObject("TestLeaf");
  const IPTR entry = Qv_AddNotify(doomed, 0x7F00100, Qv_EveryValue, target, 2, kSetMiddleValue, 1);
  ASSERT_NE(entry, 0u);
  Qv_DisposeObject(doomed);
  EXPECT_EQ(Qv_RemoveNotify(doomed, entry), 0u);
  // The target's back-link went with it: disposing the target is clean.
}

TEST_F(NotifyTest, AddingFailsWithoutATargetOrALinkableOne) {
  EXPECT_EQ(Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, 0, 2, kSetMiddleValue, 1), 0u);
  EXPECT_EQ(Qv_AddNotify(0, 0x7F00100, Qv_EveryValue, target, 2, kSetMiddleValue, 1), 0u);
  const ULONG dead = Qv_CreateObject("Root");
  Qv_DisposeObject(dead);
  EXPECT_EQ(Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, dead, 2, kSetMiddleValue, 1), 0u);
  EXPECT_EQ(Qv_RemoveNotify(source, 0), 0u);
}

TEST_F(NotifyTest, CallBacksReceiveSourceAttributeAndValues) {
  struct Seen {
    IPTR user;
    ULONG source, attribute;
    IPTR v1, v2;
  };
  static std::vector<Seen> seen;
  seen.clear();
  auto fn = [](IPTR user, ULONG src, ULONG attr, IPTR *values) {
    seen.push_back({user, src, attr, values[0], values[1]});
  };
  const IPTR entry = Qv_AddCallBackNotify(source, 0x7F00100, Qv_EveryValue, fn, 77);
  ASSERT_NE(entry, 0u);
  Qv_DoNotify(source, 0x7F00100, 5, 6);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].user, 77u);
  EXPECT_EQ(seen[0].source, Qv_GetRootPart(source));
  EXPECT_EQ(seen[0].attribute, 0x7F00100u);
  EXPECT_EQ(seen[0].v1, 5u);
  EXPECT_EQ(seen[0].v2, 6u);
  EXPECT_EQ(Qv_RemoveNotify(source, entry), 1u);
  Qv_DoNotify(source, 0x7F00100, 5, 6);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(NotifyTest, ObjectAndItsPartsShareOneList) {
  // Added on the outer object, fired from the Root part.
  Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 2, kSetMiddleValue, Qv_TriggerValue);
  Qv_DoNotify(Qv_GetRootPart(source), 0x7F00100, 12);
  EXPECT_EQ(Qv_DoMethod(target, kGetMiddleValue), 12u);
}

TEST_F(NotifyTest, TwoSourcesIntoOneTargetAreIndependent) {
  const ULONG second = Qv_CreateObject("TestLeaf");
  Qv_AddNotify(source, 0x7F00100, Qv_EveryValue, target, 2, kSetMiddleValue, Qv_TriggerValue);
  Qv_AddNotify(second, 0x7F00100, Qv_EveryValue, target, 2, kSetLeafValue, Qv_TriggerValue);
  Qv_DoNotify(source, 0x7F00100, 1);
  Qv_DoNotify(second, 0x7F00100, 2);
  EXPECT_EQ(Qv_DoMethod(target, kGetMiddleValue), 1u);
  EXPECT_EQ(Qv_DoMethod(target, kGetLeafValue), 2u);
  Qv_DisposeObject(second);
}

// A firing that meets a lock cycle (another thread holds the notify lock and
// waits for a lock this thread holds) backs off; the listener then either
// hears of it once the cycle is gone or the refusal is counted and reported.
// Nothing is dropped silently.
TEST_F(NotifyTest, AFiringRefusedByTheDeadlockBackOffIsReportedNotDropped) {
  std::atomic<int> heard{0};
  auto listener = [](IPTR user, ULONG, ULONG, IPTR *) { ++*reinterpret_cast<std::atomic<int> *>(user); };
  ASSERT_NE(Qv_AddCallBackNotify(source, 0x7F00200, Qv_EveryValue, listener, reinterpret_cast<IPTR>(&heard)), 0u);
  Qv_Semaphore *mine = Qv_AllocSemaphore();
  ASSERT_NE(mine, nullptr);
  ASSERT_TRUE(Qv_ObtainSemaphore(mine, Qv_SemaphoreForever));

  std::atomic<bool> holdsNotifyLock{false};
  std::atomic<pid_t> otherId{0};
  std::thread other([&] {
    otherId = testsupport::ThisThreadId();
    Qv_Semaphore *notifyLock = Qv_GetNotifyLock();
    if (!Qv_ObtainSemaphore(notifyLock, Qv_SemaphoreForever)) return;
    holdsNotifyLock = true;
    // Waits for this test's lock while holding the notify lock: a cycle.
    if (Qv_ObtainSemaphore(mine, Qv_SemaphoreForever)) Qv_ReleaseSemaphore(mine);
    Qv_ReleaseSemaphore(notifyLock);
  });
  // The other thread waits now.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return holdsNotifyLock && testsupport::SleepsUntilWoken(otherId); }, std::chrono::seconds(10)));

  const ULONG refusedBefore = Qv_RefusedNotifications();
  Qv_DoNotify(source, 0x7F00200, 1);
  const ULONG refused = Qv_RefusedNotifications() - refusedBefore;
  Qv_ReleaseSemaphore(mine);
  other.join();
  Qv_FreeSemaphore(mine);

  EXPECT_EQ(refused + ULONG(heard.load()), 1u) << "the firing was neither delivered nor reported";
  EXPECT_EQ(refused, 1u) << "the cycle was expected to refuse the notify lock";
  // The lock works again afterwards: the next firing is heard.
  Qv_DoNotify(source, 0x7F00200, 2);
  EXPECT_EQ(heard.load(), 1 + int(refused == 0));
}

}  // namespace
