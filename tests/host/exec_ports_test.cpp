#include "exec_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

using exec_test::kTimeoutSignal;
using exec_test::OnFreshTask;
using exec_test::WaitForSignal;

struct NumberMessage {
  Message header;
  int number;
  int answer;
};

NumberMessage *NewNumberMessage(int number, MsgPort *replyPort) {
  auto *message = static_cast<NumberMessage *>(AllocVec(sizeof(NumberMessage), QvMEMF_Clear));
  message->header.mn_ReplyPort = replyPort;
  message->header.mn_Length = sizeof(NumberMessage);
  message->number = number;
  return message;
}

ULONG PortBit(const MsgPort *port) { return 1u << port->mp_SigBit; }

TEST(Ports, CreatedPortBelongsToTheCallerWithAPortBit) {
  OnFreshTask([] {
    MsgPort *port = CreateMsgPort();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->mp_SigTask, FindTask(nullptr));
    EXPECT_EQ(port->mp_SigBit, 16);
    EXPECT_TRUE(IsListEmpty(&port->mp_MsgList));
    EXPECT_EQ(GetMsg(port), nullptr);
    DeleteMsgPort(port);
    EXPECT_EQ(FindTask(nullptr)->tc_SigAlloc, 0u);  // the bit went back
  });
}

TEST(Ports, PutAndGetInOrderSignallingTheOwner) {
  OnFreshTask([] {
    MsgPort *port = CreateMsgPort();
    ASSERT_NE(port, nullptr);
    NumberMessage *first = NewNumberMessage(1, nullptr);
    NumberMessage *second = NewNumberMessage(2, nullptr);
    PutMsg(port, &first->header);
    PutMsg(port, &second->header);
    EXPECT_EQ(first->header.mn_Node.ln_Type, QvNT_Message);
    EXPECT_EQ(SetSignal(0, 0) & PortBit(port), PortBit(port));
    EXPECT_EQ(WaitPort(port), &first->header);  // left on the port
    EXPECT_EQ(GetMsg(port), &first->header);
    EXPECT_EQ(GetMsg(port), &second->header);
    EXPECT_EQ(GetMsg(port), nullptr);
    EXPECT_EQ(SetSignal(0, 0) & PortBit(port), PortBit(port));  // GetMsg leaves the bit
    FreeVec(first);
    FreeVec(second);
    DeleteMsgPort(port);
  });
}

TEST(Ports, ReplyMsgWithAndWithoutReplyPort) {
  OnFreshTask([] {
    MsgPort *service = CreateMsgPort();
    MsgPort *replies = CreateMsgPort();
    ASSERT_NE(service, nullptr);
    ASSERT_NE(replies, nullptr);

    NumberMessage *lone = NewNumberMessage(1, nullptr);
    PutMsg(service, &lone->header);
    ASSERT_EQ(GetMsg(service), &lone->header);
    ReplyMsg(&lone->header);
    EXPECT_EQ(lone->header.mn_Node.ln_Type, QvNT_ReplyMsg);
    EXPECT_EQ(GetMsg(service), nullptr);
    EXPECT_EQ(GetMsg(replies), nullptr);
    FreeVec(lone);

    NumberMessage *asked = NewNumberMessage(2, replies);
    PutMsg(service, &asked->header);
    ASSERT_EQ(GetMsg(service), &asked->header);
    SetSignal(0, PortBit(replies));
    ReplyMsg(&asked->header);
    EXPECT_EQ(asked->header.mn_Node.ln_Type, QvNT_Message);
    EXPECT_EQ(SetSignal(0, 0) & PortBit(replies), PortBit(replies));
    EXPECT_EQ(GetMsg(replies), &asked->header);
    FreeVec(asked);

    DeleteMsgPort(service);
    DeleteMsgPort(replies);
  });
}

TEST(Ports, DeleteMsgPortFreesQueuedMessagesAndTheBit) {
  // Leak detection of the sanitizer build fails the test if any of the
  // three messages stays allocated.
  OnFreshTask([] {
    MsgPort *port = CreateMsgPort();
    ASSERT_NE(port, nullptr);
    const LONG bit = port->mp_SigBit;
    for (int i = 0; i < 3; ++i) PutMsg(port, &NewNumberMessage(i, nullptr)->header);
    EXPECT_EQ(ListCount(&port->mp_MsgList), 3u);
    DeleteMsgPort(port);
    EXPECT_EQ(AllocSignal(bit), bit);
  });
}

TEST(Ports, DeletingAnotherTasksPortGivesItsBitBack) {
  std::promise<MsgPort *> made;
  std::promise<void> deleted;
  std::atomic<ULONG> allocatedAfter{~0u};
  std::thread owner([&] {
    made.set_value(CreateMsgPort());
    deleted.get_future().wait();
    allocatedAfter = FindTask(nullptr)->tc_SigAlloc;
  });
  MsgPort *port = made.get_future().get();
  ASSERT_NE(port, nullptr);
  const ULONG mine = FindTask(nullptr)->tc_SigAlloc;
  DeleteMsgPort(port);
  EXPECT_EQ(FindTask(nullptr)->tc_SigAlloc, mine);  // the caller's bits are not touched
  deleted.set_value();
  owner.join();
  EXPECT_EQ(allocatedAfter, 0u);
}

TEST(Ports, WaitPortReturnsNullWhenWokenByAnotherSignal) {
  std::promise<Task *> waiterTask;
  std::atomic<bool> gotNull{false};
  std::atomic<ULONG> after{0};
  std::thread waiter([&] {
    MsgPort *port = CreateMsgPort();
    waiterTask.set_value(FindTask(nullptr));
    exec_test::Watchdog watchdog(FindTask(nullptr));
    gotNull = WaitPort(port) == nullptr;
    after = SetSignal(0, ~0u);
    DeleteMsgPort(port);
  });
  Task *task = waiterTask.get_future().get();
  ASSERT_TRUE(exec_test::AwaitWaiting(task));
  Signal(task, QvSIGF_Wake);
  waiter.join();
  EXPECT_TRUE(gotNull);
  EXPECT_EQ(after & (QvSIGF_Wake | kTimeoutSignal), QvSIGF_Wake);
}

// A process that answers every message with number x 10 until it gets -1.
void AnsweringEntry() {
  auto *self = static_cast<QvProcess *>(FindTask(nullptr));
  MsgPort *port = self->qp_Port;
  for (bool running = true; running;) {
    WaitPort(port);
    while (Message *message = GetMsg(port)) {
      auto *numbered = reinterpret_cast<NumberMessage *>(message);
      numbered->answer = numbered->number * 10;
      if (numbered->number < 0) running = false;
      ReplyMsg(message);
    }
  }
}

TEST(Ports, MessagesCrossToAProcessAndBack) {
  constexpr int kSenders = 3;
  constexpr int kEach = 50;
  auto *process = static_cast<QvProcess *>(
      CreateNewProcTags(QvNP_Entry, AnsweringEntry, QvNP_Name, "answering service", QvTAG_Done));
  ASSERT_NE(process, nullptr);
  MsgPort *service = process->qp_Port;
  ASSERT_NE(service, nullptr);

  std::atomic<long> answerSum{0};
  std::atomic<int> lost{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      MsgPort *replies = CreateMsgPort();
      for (int i = 0; i < kEach; ++i) PutMsg(service, &NewNumberMessage(s * 1000 + i, replies)->header);
      for (int received = 0; received < kEach;) {
        if (WaitForSignal(PortBit(replies)) & kTimeoutSignal) {
          lost += kEach - received;
          break;
        }
        while (Message *reply = GetMsg(replies)) {
          answerSum += reinterpret_cast<NumberMessage *>(reply)->answer;
          FreeVec(reply);
          ++received;
        }
      }
      DeleteMsgPort(replies);
    });
  }
  for (std::thread &sender : senders) sender.join();

  MsgPort *replies = CreateMsgPort();
  PutMsg(service, &NewNumberMessage(-1, replies)->header);
  const ULONG got = WaitForSignal(PortBit(replies));
  EXPECT_EQ(got & kTimeoutSignal, 0u);
  FreeVec(GetMsg(replies));
  DeleteMsgPort(replies);

  long expected = 0;
  for (int s = 0; s < kSenders; ++s)
    for (int i = 0; i < kEach; ++i) expected += (s * 1000 + i) * 10;
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(answerSum, expected);
}

}  // namespace
