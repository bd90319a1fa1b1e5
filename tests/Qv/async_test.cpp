// Asynchronous calls: word counts, delivery order, draw coalescing, a real
// owner thread, and background disposal.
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
using namespace std::chrono_literals;

constexpr ULONG kOwnMethod = 0x7F00200;

// Counts the draws each object receives.
std::vector<ULONG> gDraws;

IPTR DoDrawCounter(Qv_Object *obj, ULONG id, IPTR *args) {
  if (id == Qv_DrawObject) {
    gDraws.push_back(obj->Handle);
    return 1;
  }
  return Qv_DoMethodA(obj->SuperHandle, id, args);
}

constexpr qv::ClassInfo kDrawCounterInfo{.Name = "TestDrawCounter",
                                         .Super = "Root",
                                         .ClassID = 0x7F20000,
                                         .InstanceSize = sizeof(Qv_Object),
                                         .Do = DoDrawCounter};

class AsyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    RegisterTestClasses();
    qv::ClassOf<kDrawCounterInfo>::Init();
    gDraws.clear();
    port = CreateMsgPort();
    owner = Qv_CreateObject("TestLeaf", Qv_SetAsyncPort, port);
    gadget = Qv_CreateObject("TestLeaf");
  }
  void TearDown() override {
    Qv_DrainAsyncPort(port, 0, nullptr, nullptr);
    Qv_DisposeObject(owner);
    Qv_DisposeObject(gadget);
    DeleteMsgPort(port);
    gHook = nullptr;
    Qv_CleanUp();
  }
  // The argument words of the single message waiting on the port.
  std::vector<IPTR> TakeOne() {
    auto *m = reinterpret_cast<Qv_AsyncMessage *>(GetMsg(port));
    if (!m) return {};
    std::vector<IPTR> words(m->Words, m->Words + m->WordCount);
    EXPECT_EQ(m->Object, owner);
    EXPECT_EQ(m->Msg.mn_Length, m->WordCount * sizeof(IPTR));
    Qv_FreeAsyncMsg(m);
    EXPECT_EQ(GetMsg(port), nullptr);
    return words;
  }
  MsgPort *port = nullptr;
  ULONG owner = 0, gadget = 0;
};

TEST_F(AsyncTest, EveryWordWrittenIsQueuedZerosIncluded) {
  ASSERT_EQ(Qv_DoAsyncMethod(owner, kOwnMethod, 5, 0), 1u);
  EXPECT_EQ(TakeOne(), (std::vector<IPTR>{5, 0}));
  Qv_DoAsyncMethod(owner, kOwnMethod, 0, 7, 8, 0);
  EXPECT_EQ(TakeOne(), (std::vector<IPTR>{0, 7, 8, 0}));
  // A 0 at an even position no longer cuts the call short.
  Qv_DoAsyncMethod(owner, kOwnMethod, 5, 0, 8, 0);
  EXPECT_EQ(TakeOne(), (std::vector<IPTR>{5, 0, 8, 0}));
  Qv_DoAsyncMethod(owner, kOwnMethod);
  EXPECT_EQ(TakeOne(), (std::vector<IPTR>{}));
}

TEST_F(AsyncTest, ArrayFormMeasuresWordsInPairs) {
  struct Case {
    std::vector<IPTR> words;   // method id first
    std::vector<IPTR> queued;
  };
  const Case cases[] = {
      {{kOwnMethod, 0, 0}, {0, 0}},
      {{kOwnMethod, 5, 0}, {5, 0}},
      {{kOwnMethod, 0, 7, 8, 0}, {0, 7, 8, 0}},
      {{kOwnMethod, 5, 0, 8, 0}, {5, 0}},
  };
  for (const Case &c : cases) {
    std::vector<IPTR> words = c.words;
    words.push_back(0);
    ASSERT_EQ(Qv_DoAsyncMethodA(owner, words.data()), 1u);
    EXPECT_EQ(TakeOne(), c.queued);
  }
}

TEST_F(AsyncTest, NoPortOrNoObjectQueuesNothing) {
  EXPECT_EQ(Qv_DoAsyncMethod(gadget, kOwnMethod, 1, 0), 0u);
  EXPECT_EQ(Qv_DoAsyncMethodA(gadget, nullptr), 0u);
  const ULONG dead = Qv_CreateObject("TestLeaf", Qv_SetAsyncPort, port);
  Qv_DisposeObject(dead);
  EXPECT_EQ(Qv_DoAsyncMethod(dead, kOwnMethod, 1, 0), 0u);
  EXPECT_EQ(GetMsg(port), nullptr);
}

TEST_F(AsyncTest, DeliveriesRunInOrderOnTheDrainingThread) {
  // The gadget reports every value it is set to.
  static std::vector<IPTR> values;
  values.clear();
  Qv_AddCallBackNotify(gadget, kSetLeafValue, Qv_EveryValue,
                       [](IPTR, ULONG, ULONG, IPTR *v) { values.push_back(v[0]); }, 0);
  // Deliveries reach a gadget without a port through its owner's port.
  for (LONG v = 1; v <= 5; ++v) {
    Qv_DoAsyncMethod(owner, Qv_PostAsyncMethod, gadget, kSetLeafValue, v, 0);
  }
  Qv_DoAsyncMethod(owner, Qv_PostAsyncMethod, gadget, kRecordArgs, 0, 9, 0, 0);
  std::vector<ULONG> own;
  auto handler = [](Qv_AsyncMessage *m, APTR user) {
    static_cast<std::vector<ULONG> *>(user)->push_back(static_cast<ULONG>(m->Words[0]));
  };
  Qv_DoAsyncMethod(owner, kOwnMethod, 31, 0);
  EXPECT_EQ(Qv_DrainAsyncPort(port, 0, handler, &own), 7u);
  EXPECT_EQ(values, (std::vector<IPTR>{1, 2, 3, 4, 5}));
  auto *leaf = reinterpret_cast<LeafObject *>(Qv_GetObjectInstance(gadget));
  EXPECT_EQ(leaf->recorded[1], 9u);
  EXPECT_EQ(own, std::vector<ULONG>{31});
}

TEST_F(AsyncTest, DrawsOfOneTargetAreCoalesced) {
  const ULONG a = Qv_CreateObject("TestDrawCounter");
  const ULONG b = Qv_CreateObject("TestDrawCounter");
  struct Case {
    std::vector<ULONG> posted;   // 0 = an area redraw of a
    std::vector<ULONG> drawn;
  };
  const Case cases[] = {
      {{a, a, a}, {a, a}},          // the first at once, once more when the port is empty
      {{a}, {a}},                   // nothing skipped: one draw
      {{a, a, b}, {a, a, b}},       // the skipped draw of a is made before b's
      {{a, 0, a}, {a, a}},          // an area redraw ends the run; it draws nothing here
  };
  for (const Case &c : cases) {
    gDraws.clear();
    for (ULONG t : c.posted) {
      if (t) {
        Qv_DoAsyncMethod(owner, Qv_PostAsyncMethod, t, Qv_DrawObject, 0, 0);
      } else {
        Qv_DoAsyncMethod(owner, Qv_PostAsyncMethod, a, Qv_DrawObjectArea, 0, 0x10118, 1, 0x10122, 2, 0);
      }
    }
    Qv_DrainAsyncPort(port, Qv_AsyncCoalesceDraws, nullptr, nullptr);
    EXPECT_EQ(gDraws, c.drawn);
  }
  // Image threads know the short forms.
  gDraws.clear();
  Qv_DoAsyncMethod(owner, Qv_DrawObject, b, 0);
  const ULONG doomed = Qv_CreateObject("TestLeaf");
  Qv_DoAsyncMethod(owner, Qv_DisposeSelf, doomed, 0);
  Qv_DrainAsyncPort(port, Qv_AsyncImageForms, nullptr, nullptr);
  EXPECT_EQ(gDraws, std::vector<ULONG>{b});
  EXPECT_EQ(Qv_GetObjectInstance(doomed), nullptr);
  Qv_DisposeObject(a);
  Qv_DisposeObject(b);
}

TEST_F(AsyncTest, CallsPostedFromManyThreadsRunOnTheOwnerThread) {
  std::atomic<MsgPort *> ownerPort{nullptr};
  std::atomic<bool> stop{false};
  std::thread::id ownerId;
  constexpr ULONG kStop = 0x7F00300;
  const ULONG window = Qv_CreateObject("TestLeaf");
  std::thread ownerThread([&] {
    ownerId = std::this_thread::get_id();
    MsgPort *p = CreateMsgPort();
    Qv_DoMethod(window, Qv_SetAsyncPort, p);
    ownerPort = p;
    auto onOwn = [](Qv_AsyncMessage *m, APTR user) {
      if (m->MethodID == kStop) *static_cast<std::atomic<bool> *>(user) = true;
    };
    while (!stop) {
      WaitPort(p);
      Qv_DrainAsyncPort(p, 0, onOwn, &stop);
    }
    Qv_DoMethod(window, Qv_SetAsyncPort, 0);
    DeleteMsgPort(p);
  });
  while (!ownerPort) std::this_thread::sleep_for(1ms);

  std::atomic<int> ranElsewhere{0}, hookRuns{0};
  gHook = [&](ULONG) {
    ++hookRuns;
    if (std::this_thread::get_id() != ownerId) ++ranElsewhere;
  };
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < 50; ++i) Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, gadget, kRunHook, 0, 0);
    });
  }
  for (auto &p : posters) p.join();
  Qv_DoAsyncMethod(window, kStop, 0, 0);
  ownerThread.join();
  EXPECT_EQ(hookRuns, 200);
  EXPECT_EQ(ranElsewhere, 0);
  Qv_DisposeObject(window);
}

TEST_F(AsyncTest, BackgroundDisposalWaitsForTheRunningCall) {
  const ULONG leaf = Qv_CreateObject("TestLeaf");
  std::atomic<bool> inside{false}, release{false};
  gHook = [&](ULONG) {
    inside = true;
    while (!release) std::this_thread::sleep_for(1ms);
  };
  std::thread caller([&] { Qv_DoMethod(leaf, kRunHook); });
  while (!inside) std::this_thread::sleep_for(1ms);
  const auto start = std::chrono::steady_clock::now();
  const int disposedBefore = gDisposed;
  EXPECT_EQ(Qv_AsyncDisposeObject(leaf), 0u);
  EXPECT_EQ(Qv_AsyncDisposeObject(leaf), 0u);   // a second request does nothing
  EXPECT_EQ(__atomic_load_n(&Qv_GetGlobalData()->PendingWork, __ATOMIC_SEQ_CST), 1);
  // The disposer's first try comes after its delay (200 ms) and finds the
  // call running: it sleeps again, as does every other thread (the caller in
  // its hook).
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return std::chrono::steady_clock::now() - start > 250ms && testsupport::OtherThreadsSleep(); }, 5s));
  EXPECT_NE(Qv_GetObjectInstance(leaf), nullptr);   // still usable while the call runs
  EXPECT_EQ(gDisposed, disposedBefore);
  release = true;
  caller.join();
  while (Qv_GetObjectInstance(leaf) && std::chrono::steady_clock::now() - start < 3s) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(Qv_GetObjectInstance(leaf), nullptr);
  EXPECT_EQ(gDisposed, disposedBefore + 1);
}

TEST_F(AsyncTest, CleanUpWaitsForPendingDisposals) {
  const ULONG leaf = Qv_CreateObject("TestLeaf");
  Qv_Init();   // nested: the matching clean-up below is the one that waits
  Qv_AsyncDisposeObject(leaf);
  ASSERT_EQ(__atomic_load_n(&Qv_GetGlobalData()->PendingWork, __ATOMIC_SEQ_CST), 1);
  Qv_CleanUp();
  // Still running (the fixture holds a nesting level): nothing waited yet.
  // Take the system down completely and make sure the disposal happened.
  // The fixture's objects go first: their handles do not outlive the system.
  Qv_DisposeObject(owner);
  Qv_DisposeObject(gadget);
  owner = gadget = 0;
  const ULONG depth = Qv_GetGlobalData()->InitCount;
  for (ULONG i = 0; i < depth; ++i) Qv_CleanUp();
  EXPECT_EQ(__atomic_load_n(&Qv_GetGlobalData()->PendingWork, __ATOMIC_SEQ_CST), 0);
  EXPECT_EQ(Qv_GetObjectInstance(leaf), nullptr);
  for (ULONG i = 0; i < depth; ++i) Qv_Init();
  RegisterTestClasses();
}

}  // namespace
