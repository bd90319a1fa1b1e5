// Debug semaphores: nesting, back-off on deadlock, shared holds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Qv/main.h"
#include "support/thread_sleep.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SemaphoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    x = Qv_AllocSemaphore();
    y = Qv_AllocSemaphore();
  }
  void TearDown() override {
    Qv_FreeSemaphore(x);
    Qv_FreeSemaphore(y);
  }
  Qv_SemaphoreState State(Qv_Semaphore *s) {
    Qv_SemaphoreState st{};
    Qv_GetSemaphoreState(s, &st);
    return st;
  }
  Qv_Semaphore *x = nullptr;
  Qv_Semaphore *y = nullptr;
};

template <class F>
bool Eventually(F condition) {
  for (int i = 0; i < 400 && !condition(); ++i) std::this_thread::sleep_for(5ms);
  return condition();
}

TEST_F(SemaphoreTest, NestedObtainsAreUndoneByAsManyReleases) {
  const LONG line = __LINE__ + 1;
  ASSERT_EQ(Qv_ObtainSemaphore(x, 0), 1u);
  EXPECT_EQ(State(x).Depth, 0u);
  EXPECT_EQ(State(x).OwnerLine, line);
  Qv_ObtainSemaphore(x, 0);
  EXPECT_EQ(State(x).Depth, 2u);
  Qv_ObtainSemaphore(x, 0);
  EXPECT_EQ(State(x).Depth, 3u);
  for (ULONG depth : {2u, 1u}) {
    Qv_ReleaseSemaphore(x);
    EXPECT_EQ(State(x).Depth, depth);
    EXPECT_TRUE(State(x).OwnedByCaller);
  }
  Qv_ReleaseSemaphore(x);
  EXPECT_FALSE(State(x).Owned);
  EXPECT_EQ(State(x).ExclusiveCount, 0u);
  // Free for another thread at once.
  std::thread([&] {
    EXPECT_EQ(Qv_ObtainSemaphore(x, 0), 1u);
    Qv_ReleaseSemaphore(x);
  }).join();
}

TEST_F(SemaphoreTest, ClosingACycleBacksOffAndTheOtherSideGoesOn) {
  std::atomic<bool> aOwnsX{false}, aGotY{false};
  Qv_ObtainSemaphore(y, 0);   // this thread is B: it owns Y
  std::thread a([&] {
    Qv_ObtainSemaphore(x, 0);
    aOwnsX = true;
    // Waits for Y: plain contention, no cycle yet.
    aGotY = Qv_ObtainSemaphore(y, Qv_SemaphoreForever) == 1;
    Qv_ReleaseSemaphore(y);
    Qv_ReleaseSemaphore(x);
  });
  ASSERT_TRUE(Eventually([&] { return aOwnsX.load() && State(y).ExclusiveCount == 2; }));
  // B asks for X: waiting would close the cycle, so it backs off 3 times.
  const auto start = Clock::now();
  EXPECT_EQ(Qv_ObtainSemaphore(x, 3), 0u);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 55ms);     // three ticks of 20 ms
  EXPECT_LT(took, 1000ms);
  EXPECT_FALSE(aGotY);
  Qv_ReleaseSemaphore(y);
  a.join();
  EXPECT_TRUE(aGotY);
  EXPECT_FALSE(State(x).Owned);
}

TEST_F(SemaphoreTest, NoTriesFailsAtOnceOnAConflictButWaitsOnContention) {
  std::atomic<bool> aOwnsX{false}, release{false};
  Qv_ObtainSemaphore(y, 0);
  std::thread a([&] {
    Qv_ObtainSemaphore(x, 0);
    aOwnsX = true;
    Qv_ObtainSemaphore(y, Qv_SemaphoreForever);
    Qv_ReleaseSemaphore(y);
    while (!release) std::this_thread::sleep_for(1ms);
    Qv_ReleaseSemaphore(x);
  });
  ASSERT_TRUE(Eventually([&] { return aOwnsX.load() && State(y).ExclusiveCount == 2; }));
  const auto start = Clock::now();
  EXPECT_EQ(Qv_ObtainSemaphore(x, 0), 0u);
  EXPECT_LT(Clock::now() - start, 15ms);
  Qv_ReleaseSemaphore(y);
  // Now A only holds X: this is contention, and tries 0 still waits.
  // A releases X once this thread sleeps in its request.
  const pid_t me = testsupport::ThisThreadId();
  std::thread releaser([&] {
    testsupport::WaitUntil([&] { return testsupport::SleepsUntilWoken(me); }, 5s);
    release = true;
  });
  EXPECT_EQ(Qv_ObtainSemaphore(x, 0), 1u);
  Qv_ReleaseSemaphore(x);
  releaser.join();
  a.join();
}

TEST_F(SemaphoreTest, SharedHoldsAndUpgrade) {
  ASSERT_EQ(Qv_ObtainSemaphoreShared(x, 0), 1u);
  ASSERT_EQ(Qv_ObtainSemaphoreShared(x, 0), 1u);
  EXPECT_EQ(State(x).SharedCount, 2u);
  // The only shared holder may take it exclusively.
  EXPECT_EQ(Qv_ObtainSemaphore(x, 0), 1u);
  Qv_ReleaseSemaphore(x);
  Qv_ReleaseSemaphoreShared(x);
  Qv_ReleaseSemaphoreShared(x);
  EXPECT_EQ(State(x).SharedCount, 0u);

  // A shared request waits while another thread owns it.
  std::atomic<bool> got{false};
  std::atomic<pid_t> readerId{0};
  Qv_ObtainSemaphore(x, 0);
  std::thread reader([&] {
    readerId = testsupport::ThisThreadId();
    got = Qv_ObtainSemaphoreShared(x, 0) == 1;
    Qv_ReleaseSemaphoreShared(x);
  });
  EXPECT_TRUE(Eventually([&] { return got || (readerId && testsupport::SleepsUntilWoken(readerId)); }));
  EXPECT_FALSE(got);
  Qv_ReleaseSemaphore(x);
  reader.join();
  EXPECT_TRUE(got);
}

TEST_F(SemaphoreTest, ReleaseByANonOwnerChangesNothing) {
  Qv_ObtainSemaphore(x, 0);
  std::thread([&] { Qv_ReleaseSemaphore(x); }).join();
  EXPECT_TRUE(State(x).OwnedByCaller);
  Qv_ReleaseSemaphore(x);
  EXPECT_FALSE(State(x).Owned);
  EXPECT_EQ(Qv_ObtainSemaphore(nullptr, 0), 0u);
  EXPECT_EQ(Qv_ObtainSemaphoreShared(nullptr, 0), 0u);
}

// The scope guard holds once, lets go around a call made without it, takes
// the semaphore back, and leaves it free at the end of the scope.
TEST_F(SemaphoreTest, ScopeGuardReleasesAndRetakesAroundACall) {
  for (Qv_SemaphoreLock::Kind kind : {Qv_SemaphoreLock::Exclusive, Qv_SemaphoreLock::Shared}) {
    const bool shared = kind == Qv_SemaphoreLock::Shared;
    auto held = [&] { return shared ? State(x).SharedCount == 1 : State(x).OwnedByCaller == TRUE; };
    {
      Qv_SemaphoreLock lock(x, 0, kind);
      ASSERT_TRUE(lock);
      EXPECT_TRUE(held()) << kind;
      lock.Release();
      EXPECT_FALSE(lock);
      EXPECT_FALSE(State(x).Owned);
      EXPECT_EQ(State(x).SharedCount, 0u);
      // Another thread may take it exclusively meanwhile.
      std::thread([&] {
        EXPECT_EQ(Qv_ObtainSemaphore(x, 0), 1u);
        Qv_ReleaseSemaphore(x);
      }).join();
      EXPECT_TRUE(lock.Obtain(0));
      EXPECT_TRUE(lock.Obtain(0));  // held already: not taken twice
      EXPECT_TRUE(held()) << kind;
      EXPECT_EQ(State(x).Depth, 0u);
    }
    EXPECT_FALSE(State(x).Owned) << kind;
    EXPECT_EQ(State(x).SharedCount, 0u) << kind;
  }
  // A guard of no semaphore is never held.
  Qv_SemaphoreLock none(nullptr, 0);
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.Obtain(0));
}

}  // namespace
