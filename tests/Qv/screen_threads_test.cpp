// Windows and their screen used from several threads at once (headless):
// windows join and leave a screen while its members are walked, a member
// called by a walk may change the group it is in, and the title a window is
// given - on any thread, before or after it opens - is the one shown.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Screen.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/exec.h"
#include "host/exec/tasks.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"

namespace {

constexpr ULONG kWait = 3000;  // ms, every wait is bounded

class ScreenThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    screen = Qv_CreateObjects(0,
        Qv_TokenChild, "Screen",
          Qv_TokenChild, "Window", Qv_SetWindowTitle, "First", Qv_SetWindowDefaultW, 120,
              Qv_SetWindowDefaultH, 60, Qv_TokenStoreHandle, &window,
            Qv_TokenSpaceSize, 10,
          Qv_TokenEnd,
        Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    ASSERT_NE(window, 0u);
  }
  void TearDown() override {
    Qv_DisposeObject(screen);
    cleanup_graphics();
    Qv_CleanUp();
  }
  std::vector<ULONG> Members(ULONG group) {
    std::vector<ULONG> members;
    for (ULONG m = ULONG(Qv_DoMethod(group, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(group, Qv_GetNextItem, m)))
      members.push_back(m);
    return members;
  }

  ULONG screen = 0, window = 0;
};

// Progress windows and requesters are added to the screen, opened, closed
// and removed on the threads of the operations, while the App's run walks
// the screen's windows to open them. The walks see whole lists, every
// window's thread is started once, and the screen ends as it began.
TEST_F(ScreenThreads, WindowsJoinAndLeaveTheScreenWhileItIsWalked) {
  constexpr int kThreads = 3, kRounds = 15;
  Qv_DoMethod(screen, Qv_OpenObject);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([this] {
      for (int i = 0; i < kRounds; ++i) {
        const ULONG w = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowTitle, "Progress",
                                         Qv_TokenSpaceSize, 4, Qv_TokenEnd, 0);
        ASSERT_NE(w, 0u);
        ASSERT_EQ(Qv_DoMethod(screen, Qv_AddTail, w), 1u);
        Qv_DoMethod(w, Qv_OpenObject);  // the walk below may start its thread first
        EXPECT_EQ(Qv_DoMethod(screen, Qv_Remove, w), 1u);
        Qv_DisposeObject(w);
      }
    });
  }
  for (int i = 0; i < kThreads * kRounds; ++i) {
    Qv_DoMethod(screen, Qv_OpenObject);
    Qv_DoMethodForAll(screen, Qv_WindowScreenWord, 0);
    EXPECT_GE(Qv_DoMethod(screen, Qv_GetItemCount), 1u);
  }
  for (std::thread &w : workers) w.join();
  EXPECT_EQ(Members(screen), std::vector<ULONG>{window});
  EXPECT_EQ(Qv_DoMethod(screen, Qv_GetItemCount), 1u);
}

// The tasks of this process with the name.
int TasksNamed(const std::string &name) {
  ExecBase *exec = Qv_GetExecBase();
  int count = 0;
  ObtainSemaphore(&exec->eb_TaskListLock);
  for (Node *n = exec->eb_TaskList.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    count += n->ln_Name && name == n->ln_Name;
  ReleaseSemaphore(&exec->eb_TaskListLock);
  return count;
}

// The App's run opens every window of the screen while the thread that
// added a progress window opens it too: the window gets one thread.
TEST_F(ScreenThreads, AWindowOpenedOnTwoThreadsAtOnceGetsOneThread) {
  for (int round = 0; round < 8; ++round) {
    const std::string title = "Twice" + std::to_string(round);
    const ULONG w = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowTitle, title.c_str(),
                                     Qv_TokenSpaceSize, 4, Qv_TokenEnd, 0);
    ASSERT_NE(w, 0u);
    ASSERT_EQ(Qv_DoMethod(screen, Qv_AddTail, w), 1u);
    std::latch start(2);
    auto open = [&] {
      start.arrive_and_wait();
      Qv_DoMethod(w, Qv_OpenObject);
    };
    std::thread other(open);
    open();
    other.join();
    EXPECT_EQ(TasksNamed("Qv Window" + title), 1) << title;
  }
}

// A member that, sent Qv_EnableObject, adds a new member to its group.
constexpr ULONG kJoinerClassID = 0x7F8B0000;
constexpr const char *kJoinerName = "TestJoiner";

IPTR DoJoiner(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id == Qv_EnableObject) {
    const ULONG group = Qv_GetParentObject(obj->Handle);
    if (const ULONG added = Qv_CreateObject(kJoinerName)) {
      if (!Qv_DoMethod(group, Qv_AddTail, added)) Qv_DisposeObject(added);
    }
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}
constexpr qv::ClassInfo kJoinerInfo{.Name = kJoinerName,
                                    .Super = "Root",
                                    .ClassID = kJoinerClassID,
                                    .InstanceSize = sizeof(Qv_Object),
                                    .Do = DoJoiner};
using JoinerClass = qv::ClassOf<kJoinerInfo>;

// A walk holds no lock while a member runs: the member may add to the very
// group being walked (a window opening a requester on the screen does),
// and the walk goes on over the members it started with.
TEST_F(ScreenThreads, AMemberCalledByAWalkMayChangeItsGroup) {
  ASSERT_TRUE(JoinerClass::Init());
  ULONG first = 0, second = 0;
  const ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup,
                                       Qv_TokenChild, kJoinerName, Qv_TokenStoreHandle, &first, Qv_TokenEnd,
                                       Qv_TokenChild, kJoinerName, Qv_TokenStoreHandle, &second, Qv_TokenEnd,
                                       Qv_TokenEnd, 0);
  ASSERT_NE(group, 0u);
  Qv_DoMethod(group, Qv_EnableObject);
  // Each of the two added one; the two added were not walked.
  const std::vector<ULONG> members = Members(group);
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0], first);
  EXPECT_EQ(members[1], second);
  Qv_DisposeObject(group);
}

// The title shown by the host window, once the window thread and the
// window's GUI thread have run what was asked of them.
std::string ShownTitle(ULONG window) {
  EXPECT_TRUE(Qv_SyncWindowObject(window, kWait));
  Window *host = Qv_WindowHostWindow(window);
  if (!host) return "(closed)";
  Qv_SyncWindow(host);
  Forbid();
  std::string title = host->Title ? host->Title : "";
  Permit();
  return title;
}

TEST_F(ScreenThreads, TheTitleAWindowIsGivenIsTheOneShown) {
  const std::string longTitle(300, 'L');
  const std::string cut(259, 'L');
  Qv_DoMethod(screen, Qv_OpenObject);
  Qv_DoMethod(window, Qv_OpenWindow);
  EXPECT_EQ(ShownTitle(window), "First") << "given before the window opened";

  enum Where { kThisThread, kOtherThread, kWindowThread };
  struct Case {
    Where where;
    std::string title, shown;
  };
  const Case cases[] = {
      {kThisThread, "Second", "Second"},
      {kOtherThread, "From a worker", "From a worker"},
      {kWindowThread, "Posted", "Posted"},
      {kOtherThread, longTitle, cut},
      {kThisThread, "", ""},
  };
  for (const Case &c : cases) {
    switch (c.where) {
      case kThisThread: Qv_DoMethod(window, Qv_SetWindowTitle, c.title.c_str()); break;
      case kOtherThread:
        std::thread([&] { Qv_DoMethod(window, Qv_SetWindowTitle, c.title.c_str()); }).join();
        break;
      case kWindowThread:
        ASSERT_TRUE(Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, window, Qv_SetWindowTitle, c.title.c_str(), 0));
        break;
    }
    EXPECT_EQ(ShownTitle(window), c.shown) << c.title.substr(0, 20);
  }
  // Closed and opened again, it keeps the last title.
  Qv_DoMethod(window, Qv_SetWindowTitle, "Last");
  Qv_DoMethod(window, Qv_CloseWindow);
  ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  Qv_DoMethod(window, Qv_OpenWindow);
  EXPECT_EQ(ShownTitle(window), "Last");
}

}  // namespace
