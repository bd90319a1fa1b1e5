// Message ports: a port belongs to the task that created it; PutMsg queues a
// message and signals that task with the port's signal bit.
//
// Messages are allocated by the sender with AllocVec (or malloc); the
// receiver owns a message once GetMsg handed it out and replies to it or
// frees it with FreeVec. DeleteMsgPort frees whatever is still queued.
#pragma once

#include "host/exec/lists.h"
#include "host/exec/tasks.h"
#include "host/exec/types.h"

struct MsgPort;

struct Message {
  Node mn_Node;            // ln_Type: QvNT_Message once queued, QvNT_ReplyMsg once replied without port
  MsgPort *mn_ReplyPort;   // NULL for none
  UWORD mn_Length;         // size of the whole message in bytes
};

struct MsgPort {
  Node mp_Node;
  UBYTE mp_SigBit;     // signal bit number (16 to 31)
  Task *mp_SigTask;    // the creating task, signalled by PutMsg
  List mp_MsgList;     // queued messages; guarded by Forbid
};

// A port owned by the calling task, with a signal bit of its own. NULL when
// memory or a signal bit cannot be had.
MsgPort *CreateMsgPort();

// Frees every queued message, the port's signal bit and the port. NULL is
// ignored.
void DeleteMsgPort(MsgPort *port);

// Queues the message (type QvNT_Message) and signals the port's owner.
void PutMsg(MsgPort *port, Message *message);

// Unlinks and returns the first queued message, NULL when none is queued.
// Does not touch any signal bit.
Message *GetMsg(MsgPort *port);

// With a reply port: PutMsg to it. Without: marks the message QvNT_ReplyMsg.
void ReplyMsg(Message *message);

// The first queued message, left on the port. When the port is empty it
// waits once for the port's signal and returns the first message then, or
// NULL when the wait ended on another signal.
Message *WaitPort(MsgPort *port);
