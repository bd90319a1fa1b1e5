// Message ports: CreateMsgPort, DeleteMsgPort, PutMsg, GetMsg, ReplyMsg,
// WaitPort.
//
// Every port's message list and every message's queue state change only
// under Forbid. PutMsg signals the owner before it leaves Forbid: a port
// (and its owner's record) is only torn down after DeleteMsgPort has passed
// through Forbid, so the owner cannot vanish between queueing and
// signalling.
#include "host/exec/ports.h"

#include "host/exec/execprivate.h"
#include "host/exec/memory.h"
#include "host/exec/signals.h"

MsgPort *qv::exec::CreateMsgPortFor(Task *owner) {
  if (!owner) return nullptr;
  auto *port = static_cast<MsgPort *>(AllocVec(sizeof(MsgPort), QvMEMF_Clear));
  if (!port) return nullptr;
  const BYTE bit = AllocSignalFor(owner, -1);
  if (bit < 0) {
    FreeVec(port);
    return nullptr;
  }
  port->mp_Node.ln_Type = QvNT_MsgPort;
  port->mp_SigBit = static_cast<UBYTE>(bit);
  port->mp_SigTask = owner;
  NewList(&port->mp_MsgList);
  return port;
}

MsgPort *CreateMsgPort() { return qv::exec::CreateMsgPortFor(Qv_ThisProcess()); }

void DeleteMsgPort(MsgPort *port) {
  if (!port) return;
  List leftovers;
  NewList(&leftovers);
  Forbid();
  while (Node *node = RemHead(&port->mp_MsgList)) AddTail(&leftovers, node);
  Permit();
  while (Node *node = RemHead(&leftovers)) FreeVec(node);

  // The bit goes back to the port's owner. Deleting a port of another task
  // frees the bit there only while that task is still registered; a task
  // that has ended took its bits with it.
  Task *owner = port->mp_SigTask;
  if (owner == Qv_ThisProcess()) {
    FreeSignal(port->mp_SigBit);
  } else if (owner) {
    const LONG bit = port->mp_SigBit;
    qv::exec::WithRegisteredTask(owner, [bit](Task *task) { qv::exec::FreeSignalFor(task, bit); });
  }
  FreeVec(port);
}

void PutMsg(MsgPort *port, Message *message) {
  if (!port || !message) return;
  Forbid();
  message->mn_Node.ln_Type = QvNT_Message;
  AddTail(&port->mp_MsgList, &message->mn_Node);
  Signal(port->mp_SigTask, 1u << port->mp_SigBit);
  Permit();
}

Message *GetMsg(MsgPort *port) {
  if (!port) return nullptr;
  Forbid();
  Node *node = RemHead(&port->mp_MsgList);
  Permit();
  return reinterpret_cast<Message *>(node);
}

void ReplyMsg(Message *message) {
  if (!message) return;
  if (message->mn_ReplyPort) {
    PutMsg(message->mn_ReplyPort, message);
    return;
  }
  Forbid();
  message->mn_Node.ln_Type = QvNT_ReplyMsg;
  Permit();
}

namespace {

Message *FirstQueued(MsgPort *port) {
  Forbid();
  Node *head = port->mp_MsgList.lh_Head;
  Message *first = head->ln_Succ ? reinterpret_cast<Message *>(head) : nullptr;
  Permit();
  return first;
}

}  // namespace

Message *WaitPort(MsgPort *port) {
  if (!port) return nullptr;
  if (Message *first = FirstQueued(port)) return first;
  Wait(1u << port->mp_SigBit);
  return FirstQueued(port);
}
