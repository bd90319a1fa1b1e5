// Input in the user's order across windows on the headless backend: every
// event is numbered as it is queued, a button or key message waits for the
// button and key input given to other windows before it, and a window made
// inactive hears it after the input already on its way to it.
#include <cstdint>
#include <future>
#include <thread>

#include "headless_fixture.h"
#include "platform/eventqueue.h"

using namespace qvtest;
using qv::platform::Event;
using qv::platform::EventKind;
using qv::platform::EventQueue;
using qv::platform::InputWaitingBefore;
using qv::platform::kStateButton1;
using qv::platform::SurfaceId;

namespace {

constexpr ULONG kGivesUpMs = 50;       // a wait that has something to wait for
constexpr ULONG kEndsByItselfMs = 10000;  // a wait whose cause goes meanwhile
constexpr uint64_t kAfterAll = UINT64_MAX;

Event EventOf(EventKind kind, SurfaceId surface) {
  Event event;
  event.kind = kind;
  event.surface = surface;
  return event;
}

struct KindCase {
  EventKind kind;
  bool counts;
};

class QueuedInput : public ::testing::TestWithParam<KindCase> {};

// A button or key event counts from its push until its thread has handled
// it, for every surface but those left out; other events never.
TEST_P(QueuedInput, CountsUntilItsThreadHasHandledIt) {
  constexpr SurfaceId kSurface = 0x7E57;
  EventQueue queue;
  queue.push(EventOf(GetParam().kind, kSurface));
  queue.push(EventOf(EventKind::Exposed, kSurface));
  EXPECT_EQ(InputWaitingBefore(kAfterAll, {}), GetParam().counts) << "queued";
  EXPECT_FALSE(InputWaitingBefore(kAfterAll, {kSurface})) << "its surface left out";
  Event input, next;
  ASSERT_TRUE(queue.take(input, 0));
  EXPECT_EQ(InputWaitingBefore(kAfterAll, {}), GetParam().counts) << "in hand";
  EXPECT_FALSE(InputWaitingBefore(input.order, {})) << "nothing is placed before itself";
  queue.handled();
  EXPECT_FALSE(InputWaitingBefore(kAfterAll, {})) << "handled";
  ASSERT_TRUE(queue.take(next, 0));
  EXPECT_GT(next.order, input.order);
}

INSTANTIATE_TEST_SUITE_P(Kinds, QueuedInput,
                         ::testing::Values(KindCase{EventKind::ButtonDown, true}, KindCase{EventKind::ButtonUp, true},
                                           KindCase{EventKind::KeyDown, true}, KindCase{EventKind::KeyUp, true},
                                           KindCase{EventKind::Motion, false}, KindCase{EventKind::Enter, false}));

// Takes messages off the window's port on a thread of its own up to its
// first button press, then holds it (a window thread in the middle of
// handling it) until let go.
class Reader {
 public:
  explicit Reader(Window *window, bool park = false)
      : thread_([this, window, park] {
          QvIDCMPMessage *message = nullptr;
          while ((message = Qv_TakeInputMessage(window)) && message->Class != QvIDCMP_MouseButtons)
            Qv_DoneInputMessage(message);
          if (park) Qv_ParkInput(TRUE);
          ownWait_ = message && Qv_WaitForEarlierInput(window, message, kGivesUpMs);
          taken_.set_value(message != nullptr);
          letGo_.get_future().wait();
          if (park) Qv_ParkInput(FALSE);
          Qv_DoneInputMessage(message);
        }) {}
  ~Reader() { LetGo(); }

  // Whether it holds the press, and whether the press waited for nothing.
  bool Holds() { return taken_.get_future().get(); }
  bool OwnWaitEnded() const { return ownWait_; }
  void LetGo() {
    if (!thread_.joinable()) return;
    letGo_.set_value();
    thread_.join();
  }

 private:
  std::promise<bool> taken_;
  std::promise<void> letGo_;
  bool ownWait_ = false;
  std::thread thread_;
};

// Two framed windows, b opened last (and active).
class TwoWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    a_ = closer_.Keep(OpenFramed(10, 10, 100, 80));
    b_ = closer_.Keep(OpenFramed(300, 10, 100, 80));
    ASSERT_TRUE(a_ && b_);
    Drain(a_);
  }

  WindowCloser closer_;
  Window *a_ = nullptr;
  Window *b_ = nullptr;
};

// A press in a, then one in b, each on its port; b's is taken on the test
// thread (let go when the test ends).
class TwoPresses : public TwoWindows {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TwoWindows::SetUp());
    Qv_InjectButton(a_, 50, 50, 1, TRUE, 0);
    ASSERT_TRUE(Qv_SyncWindow(a_));
    Qv_InjectButton(b_, 50, 50, 1, TRUE, 0);
    ASSERT_TRUE(Qv_SyncWindow(b_));
    while ((pressB_ = Qv_TakeInputMessage(b_)) && pressB_->Class != QvIDCMP_MouseButtons)
      Qv_DoneInputMessage(pressB_);
    ASSERT_TRUE(pressB_);
  }
  void TearDown() override { Qv_DoneInputMessage(pressB_); }

  QvIDCMPMessage *pressB_ = nullptr;
};

TEST_F(TwoPresses, APressWaitsUntilAnEarlierPressInAnotherWindowIsHandled) {
  EXPECT_FALSE(Qv_WaitForEarlierInput(b_, pressB_, kGivesUpMs)) << "a's press is on its port";
  Reader reader(a_);
  ASSERT_TRUE(reader.Holds());
  EXPECT_TRUE(reader.OwnWaitEnded()) << "a's press waited for b's later one";
  EXPECT_FALSE(Qv_WaitForEarlierInput(b_, pressB_, kGivesUpMs)) << "a's press is being handled";
  std::thread letGo([&reader] { reader.LetGo(); });
  EXPECT_TRUE(Qv_WaitForEarlierInput(b_, pressB_, kEndsByItselfMs)) << "a's press was handled";
  letGo.join();
}

// A window whose thread waits for a modal window's answer holds its input
// back meanwhile, and the other windows' input does not wait for it.
TEST_F(TwoPresses, AParkedWindowIsNotWaitedFor) {
  Reader reader(a_, true);
  ASSERT_TRUE(reader.Holds());
  EXPECT_TRUE(Qv_WaitForEarlierInput(b_, pressB_, kGivesUpMs));
}

// A window's GUI thread busy with a call while the last move of a drag in
// it and then a click in another window come: the move is on its port
// before its deactivation, so the drag ends where the user took it.
TEST_F(TwoWindows, AWindowMadeInactiveHearsItAfterTheInputOnItsWay) {
  Window *a = a_, *b = b_;
  Qv_InjectButton(a, 50, 50, 1, TRUE, 0);
  Drain(a);
  Drain(b);
  std::promise<void> busy, free;
  struct Gate {
    std::promise<void> *busy;
    std::shared_future<void> freed;
  } gate{&busy, free.get_future().share()};
  std::thread caller([a, &gate] {
    Qv_CallOnWindowThread(
        a,
        [](Window *, void *data) -> IPTR {
          auto *g = static_cast<Gate *>(data);
          g->busy->set_value();
          g->freed.wait();
          return 1;
        },
        &gate);
  });
  busy.get_future().wait();
  Qv_InjectMotion(a, 70, 50, kStateButton1);
  Qv_InjectButton(b, 50, 50, 1, TRUE, 0);
  ASSERT_TRUE(Qv_SyncWindow(b));
  EXPECT_EQ(IntuitionBase->ActiveWindow, b);
  free.set_value();
  caller.join();
  const auto onA = Drain(a);
  ASSERT_EQ(Classes(onA), (std::vector<ULONG>{QvIDCMP_MouseMove, QvIDCMP_InactiveWindow}));
  EXPECT_EQ(onA[0].x, 70);
}

}  // namespace
