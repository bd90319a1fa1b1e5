#include "exec_helpers.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using exec_test::kTimeoutSignal;
using exec_test::WaitForSignal;

constexpr ULONG kDoneSignal = 0x0100;

// What a started process saw, filled in by its entry; user data points here.
struct ProcessReport {
  Task *creator = nullptr;
  Task *self = nullptr;
  Task *foundByName = nullptr;
  IPTR stackSize = 0;
  std::size_t realStackSize = 0;
  char name[300] = {};
  bool portReady = false;
  unsigned char deepSum = 0;
};

void ReportingEntry() {
  auto *self = static_cast<QvProcess *>(FindTask(nullptr));
  auto *report = Qv_WordToPtr<ProcessReport>(self->pr_UserData);
  report->self = self;
  report->stackSize = self->qp_StackSize;
  std::strncpy(report->name, self->tc_Node.ln_Name, sizeof report->name - 1);
  report->foundByName = FindTask(self->tc_Node.ln_Name);
  report->portReady = self->qp_Port && self->qp_Port->mp_SigTask == self;

  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &report->realStackSize);
    pthread_attr_destroy(&attributes);
  }
  // Far more stack than the 10240 bytes the creator asked for.
  volatile unsigned char deep[96 * 1024];
  for (std::size_t i = 0; i < sizeof deep; ++i) deep[i] = static_cast<unsigned char>(i);
  unsigned char sum = 0;
  for (std::size_t i = 0; i < sizeof deep; i += 4096) sum = static_cast<unsigned char>(sum + deep[i]);
  report->deepSum = sum;

  Signal(report->creator, kDoneSignal);
}

TEST(Tasks, ProcessWithTinyRequestedStackRunsWithItsUserData) {
  ProcessReport report;
  report.creator = FindTask(nullptr);
  char name[] = "tiny stack";
  Process *process = CreateNewProcTags(QvNP_Entry, ReportingEntry, QvNP_Name, name, QvNP_StackSize, 10240,
                                       QvNP_UserData, &report, QvTAG_Done);
  ASSERT_NE(process, nullptr);
  name[0] = 'X';  // the process keeps its own copy of the name
  const ULONG got = WaitForSignal(kDoneSignal);
  ASSERT_EQ(got & kTimeoutSignal, 0u);
  SetSignal(0, kDoneSignal);

  EXPECT_EQ(report.self, process);
  EXPECT_EQ(report.foundByName, process);
  EXPECT_STREQ(report.name, "tiny stack");
  EXPECT_TRUE(report.portReady);
  EXPECT_GE(report.stackSize, IPTR{256 * 1024});
  EXPECT_GE(report.realStackSize, std::size_t{256 * 1024});
  unsigned char expected = 0;
  for (std::size_t i = 0; i < 96 * 1024; i += 4096) expected = static_cast<unsigned char>(expected + (i & 0xFF));
  EXPECT_EQ(report.deepSum, expected);
}

TEST(Tasks, LongNamesAreCutAndPriorityIsAccepted) {
  ProcessReport report;
  report.creator = FindTask(nullptr);
  const std::string longName(300, 'n');
  ASSERT_NE(CreateNewProcTags(QvNP_Entry, ReportingEntry, QvNP_Name, longName.c_str(), QvNP_Priority, -1,
                              QvNP_UserData, &report, QvTAG_Done),
            nullptr);
  ASSERT_EQ(WaitForSignal(kDoneSignal) & kTimeoutSignal, 0u);
  SetSignal(0, kDoneSignal);
  EXPECT_EQ(std::string(report.name), std::string(255, 'n'));
}

TEST(Tasks, CreateNewProcNeedsAnEntry) {
  EXPECT_EQ(CreateNewProcTags(QvNP_Name, "no entry", QvTAG_Done), nullptr);
  EXPECT_EQ(CreateNewProc(nullptr), nullptr);
}

TEST(Tasks, FindTaskByNamePrefersTheNewestAndIsExact) {
  char twinName[] = "twin task";
  QvProcess older, newer;
  Task *before = FindTask(nullptr);
  Qv__AddThisProcess(&older, twinName);
  Qv__AddThisProcess(&newer, twinName);
  EXPECT_EQ(FindTask("twin task"), &newer);
  EXPECT_EQ(FindTask("Twin task"), nullptr);
  EXPECT_EQ(FindTask(nullptr), &newer);
  Qv__RemoveThisProcess(&newer);
  EXPECT_EQ(FindTask("twin task"), &older);
  EXPECT_EQ(FindTask(nullptr), &older);
  Qv__RemoveThisProcess(&older);
  EXPECT_EQ(FindTask("twin task"), nullptr);
  EXPECT_EQ(FindTask(nullptr), before);
  Qv__RemoveThisProcess(nullptr);
}

TEST(Tasks, ForeignThreadsGetATaskOfTheirOwnForTheirLifetime) {
  static char uniqueName[] = "foreign thread under test";
  Task *mine = FindTask(nullptr);
  Task *first = nullptr, *again = nullptr, *listed = nullptr;
  std::thread foreign([&] {
    first = FindTask(nullptr);
    again = FindTask(nullptr);
    ExecBase *base = Qv_GetExecBase();
    ObtainSemaphore(&base->eb_TaskListLock);
    first->tc_Node.ln_Name = uniqueName;
    ReleaseSemaphore(&base->eb_TaskListLock);
    listed = FindTask(uniqueName);
  });
  foreign.join();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, mine);
  EXPECT_EQ(listed, first);
  EXPECT_EQ(FindTask(uniqueName), nullptr);  // gone with its thread
}

TEST(Tasks, InitExecRegistersTheMainTaskOnce) {
  Qv_InitHostKernel();
  Task *main = FindTask("Exec Process");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(FindTask(nullptr), main);
  init_exec();  // nested: registered once
  EXPECT_EQ(Qv_GetExecBase()->eb_InitCount, 2u);
  cleanup_exec();
  EXPECT_EQ(FindTask("Exec Process"), main);
  Qv_CleanupHostKernel();
  EXPECT_EQ(FindTask("Exec Process"), nullptr);
  EXPECT_NE(FindTask(nullptr), main);
}

TEST(Tasks, DelaySleepsTwentyMillisecondsATick) {
  const auto start = std::chrono::steady_clock::now();
  Delay(3);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  Delay(0);
}

TEST(LibraryBases, OnlyIntuitionIsARealBase) {
  Library *marker = reinterpret_cast<Library *>(IPTR{1});
  int windowSystem = 0;
  Qv__SetIntuitionBase(reinterpret_cast<Library *>(&windowSystem));
  EXPECT_EQ(OpenLibrary("intuition.library", 0), reinterpret_cast<Library *>(&windowSystem));
  EXPECT_EQ(OpenLibrary("Intuition.library", 0), marker);
  EXPECT_EQ(OpenLibrary("dos.library", 39), marker);
  Qv__SetIntuitionBase(nullptr);
  EXPECT_EQ(getreg(0), 1u);
  EXPECT_EQ(Qv__CheckMemory(), 1u);
}

TEST(Memory, ClearFlagZeroFills) {
  auto *bytes = static_cast<unsigned char *>(AllocVec(4096, QvMEMF_Clear | 1));
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(bytes[i], 0) << i;
  FreeVec(bytes);
  FreeMem(AllocMem(16, 0), 16);
  Qv_FreeMem(nullptr);
}

}  // namespace
