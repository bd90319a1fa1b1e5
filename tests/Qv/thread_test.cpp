// Thread objects: start, stop by signal, disposal of a running thread,
// several stoppers, restart and the stack the task gets.
#include "Qv/Thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Qv/main.h"
#include "support/thread_sleep.h"
#include "support/wait_until.h"

namespace {

struct Record {
  std::atomic<int> started{0};
  std::atomic<int> returned{0};
  std::atomic<IPTR> userData{0};
  std::atomic<size_t> stackSize{0};
  std::atomic<bool> sawStop{false};
};

Record *gRecord = nullptr;

void ReturnAtOnce(IPTR userData) {
  gRecord->userData = userData;
  gRecord->started++;
  gRecord->returned++;
}

// Waits for the stop signal as a worker does.
void WaitForStop(IPTR) {
  gRecord->started++;
  pthread_attr_t attr;
  size_t stack = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }
  gRecord->stackSize = stack;
  ULONG got = 0;
  while (!(got & QvSIGF_Stop)) got = Wait(QvSIGF_Stop);
  gRecord->sawStop = true;
  // A clean-up that ends only once the stoppers sleep: they must wait for it.
  testsupport::WaitUntil(testsupport::OtherThreadsSleep, std::chrono::seconds(5));
  gRecord->returned++;
}

// Disposes its own Thread object (handed over as user data) and ends.
void DisposeOwnObject(IPTR userData) {
  gRecord->started++;
  Qv_DisposeObject(static_cast<ULONG>(userData));
  gRecord->returned++;
}

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    gRecord = &record;
    thread = Qv_CreateObject("Thread");
    ASSERT_NE(thread, 0u);
  }
  void TearDown() override {
    Qv_DisposeObject(thread);
    gRecord = nullptr;
    Qv_CleanUp();
  }

  void WaitUntilStarted(int count) {
    for (int i = 0; i < 500 && record.started < count; ++i) Delay(1);
    ASSERT_GE(record.started, count);
  }

  Record record;
  ULONG thread = 0;
};

}  // namespace

TEST_F(ThreadTest, EntryThatReturnsAtOnceGetsTheUserData) {
  Qv_DoMethod(thread, Qv_SetUserData, 0xC0FFEE);
  Qv_DoMethod(thread, Qv_SetThreadEntry, &ReturnAtOnce);
  Qv_DoMethod(thread, Qv_OpenObject);
  WaitUntilStarted(1);
  auto before = std::chrono::steady_clock::now();
  Qv_DoMethod(thread, Qv_CloseObject);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  EXPECT_EQ(record.userData, 0xC0FFEEu);
  EXPECT_EQ(record.returned, 1);
}

TEST_F(ThreadTest, CloseSignalsStopAndWaitsForTheEntry) {
  Qv_DoMethod(thread, Qv_SetThreadEntry, &WaitForStop);
  Qv_DoMethod(thread, Qv_SetThreadName, "Stop test");
  Qv_DoMethod(thread, Qv_OpenObject);
  WaitUntilStarted(1);
  EXPECT_GE(record.stackSize.load(), 256u * 1024u);  // the default 4096 is raised by the host
  Qv_DoMethod(thread, Qv_CloseObject);
  EXPECT_TRUE(record.sawStop);
  EXPECT_EQ(record.returned, 1);

  // The object lives on and starts again.
  Qv_DoMethod(thread, Qv_OpenObject);
  WaitUntilStarted(2);
  Qv_DoMethod(thread, Qv_CloseObject);
  EXPECT_EQ(record.returned, 2);
}

TEST_F(ThreadTest, DisposingARunningThreadStopsItFirst) {
  Qv_DoMethod(thread, Qv_SetThreadEntry, &WaitForStop);
  Qv_DoMethod(thread, Qv_OpenObject);
  WaitUntilStarted(1);
  Qv_DisposeObject(thread);
  EXPECT_EQ(Qv_GetObjectInstance(thread), nullptr);
  EXPECT_EQ(record.returned, 1);  // returned before the instance went
}

TEST_F(ThreadTest, ASecondOpenWhileRunningStartsNothing) {
  Qv_DoMethod(thread, Qv_SetThreadEntry, &WaitForStop);
  Qv_DoMethod(thread, Qv_OpenObject);
  WaitUntilStarted(1);
  Qv_DoMethod(thread, Qv_OpenObject);
  Delay(2);
  EXPECT_EQ(record.started, 1);
  Qv_DoMethod(thread, Qv_CloseObject);
  EXPECT_EQ(record.returned, 1);
}

TEST_F(ThreadTest, SeveralStoppersAllReturnAfterTheEntry) {
  Qv_DoMethod(thread, Qv_SetThreadEntry, &WaitForStop);
  Qv_DoMethod(thread, Qv_OpenObject);
  WaitUntilStarted(1);
  std::atomic<int> returnedSeen{0};
  auto stop = [&] {
    Qv_DoMethod(thread, Qv_CloseObject);
    returnedSeen += record.returned;
  };
  std::thread first(stop), second(stop);
  stop();
  first.join();
  second.join();
  EXPECT_EQ(record.returned, 1);
  EXPECT_EQ(returnedSeen, 3);  // every stopper returned after the entry had
}

TEST_F(ThreadTest, AnEntryMayDisposeItsOwnObject) {
  Qv_DoMethod(thread, Qv_SetUserData, thread);
  Qv_DoMethod(thread, Qv_SetThreadEntry, &DisposeOwnObject);
  Qv_DoMethod(thread, Qv_OpenObject);
  for (int i = 0; i < 500 && record.returned < 1; ++i) Delay(1);
  EXPECT_EQ(record.returned, 1);
  for (int i = 0; i < 500 && Qv_GetObjectInstance(thread); ++i) Delay(1);
  EXPECT_EQ(Qv_GetObjectInstance(thread), nullptr);
  Delay(2);  // the task ends after its entry; nothing of the object is touched then
}

TEST_F(ThreadTest, CloseWithoutATaskReturnsAtOnce) {
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(Qv_DoMethod(thread, Qv_CloseObject), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
}
