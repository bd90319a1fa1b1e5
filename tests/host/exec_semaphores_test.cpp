#include "exec_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

TEST(Semaphores, ReentrantForTheOwnerExclusiveForOthers) {
  SignalSemaphore semaphore{};
  InitSemaphore(&semaphore);
  ObtainSemaphore(&semaphore);
  ObtainSemaphore(&semaphore);
  EXPECT_EQ(semaphore.ss_NestCount.load(), 2);
  auto attemptElsewhere = [&] {
    return std::async(std::launch::async, [&] {
             const BOOL got = AttemptSemaphore(&semaphore);
             if (got) ReleaseSemaphore(&semaphore);
             return got;
           }).get();
  };
  EXPECT_FALSE(attemptElsewhere());
  ReleaseSemaphore(&semaphore);
  EXPECT_FALSE(attemptElsewhere());
  ReleaseSemaphore(&semaphore);
  EXPECT_EQ(semaphore.ss_NestCount.load(), 0);
  EXPECT_TRUE(attemptElsewhere());
  CleanupSemaphore(&semaphore);
  EXPECT_EQ(semaphore.ss_Lock.load(), nullptr);
}

TEST(Semaphores, GuardsACounterAcrossThreads) {
  SignalSemaphore semaphore{};  // zeroed and never initialised: made on first obtain
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        ObtainSemaphore(&semaphore);
        ObtainSemaphore(&semaphore);
        ++counter;
        ReleaseSemaphore(&semaphore);
        ReleaseSemaphore(&semaphore);
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(counter, 4 * 2000);
  CleanupSemaphore(&semaphore);
}

TEST(Semaphores, NullIsIgnored) {
  ObtainSemaphore(nullptr);
  ReleaseSemaphore(nullptr);
  EXPECT_FALSE(AttemptSemaphore(nullptr));
  CleanupSemaphore(nullptr);
}

TEST(Forbid, NestsOnOneThreadAndExcludesOthers) {
  Forbid();
  Forbid();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    Forbid();
    entered = true;
    Permit();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  Permit();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);
  Permit();
  other.join();
  EXPECT_TRUE(entered);
}

}  // namespace
