// Posting input messages to a window's UserPort, with pending moves (those
// after the last button message) and size changes replaced and pending
// refresh rectangles united.
#include <algorithm>

#include "host/windows/windows_private.h"

namespace {

// Takes off the port the queued move that no button message follows, and
// frees it: the moves before a press or a release are the path of a drag
// (a stroke painted from its press to its release), and only a move after
// them is replaced by the next. Caller holds Forbid.
void DropLastMove(MsgPort *port) {
  QvIDCMPMessage *last = nullptr;
  for (Node *node = port->mp_MsgList.lh_Head; node->ln_Succ; node = node->ln_Succ) {
    auto *queued = reinterpret_cast<QvIDCMPMessage *>(node);
    if (queued->Class == QvIDCMP_MouseMove) last = queued;
    else if (queued->Class == QvIDCMP_MouseButtons) last = nullptr;
  }
  if (!last) return;
  Remove(&last->ExecMessage.mn_Node);
  FreeVec(last);
}

// Takes off the port every queued message of the class (one at most for
// sizes, since each post replaces the last) and frees it. Caller holds
// Forbid.
void DropQueued(MsgPort *port, ULONG idcmpClass, Rectangle *unite) {
  Node *node = port->mp_MsgList.lh_Head;
  while (node->ln_Succ) {
    Node *next = node->ln_Succ;
    auto *queued = reinterpret_cast<QvIDCMPMessage *>(node);
    if (queued->Class == idcmpClass) {
      if (unite) {
        unite->MinX = std::min(unite->MinX, queued->RefreshRect.MinX);
        unite->MinY = std::min(unite->MinY, queued->RefreshRect.MinY);
        unite->MaxX = std::max(unite->MaxX, queued->RefreshRect.MaxX);
        unite->MaxY = std::max(unite->MaxY, queued->RefreshRect.MaxY);
      }
      Remove(node);
      FreeVec(queued);
      if (!unite) break;
    }
    node = next;
  }
}

}  // namespace

QvIDCMPMessage *post_idcmp_message(Window *window, ULONG idcmpClass, UWORD code, UWORD qualifier, BOOL post,
                                   WORD left, WORD top, WORD right, WORD bottom) {
  if (!window || !window->UserPort) return nullptr;
  auto *message = static_cast<QvIDCMPMessage *>(AllocVec(sizeof(QvIDCMPMessage), QvMEMF_Clear));
  if (!message) return nullptr;  // that input is lost
  message->ExecMessage.mn_Length = sizeof(QvIDCMPMessage);
  message->Class = idcmpClass;
  message->Code = code;
  message->Qualifier = qualifier;
  message->InputOrder = qv::win::HandledEventOrder();
  if (idcmpClass == QvIDCMP_RefreshWindow) message->RefreshRect = Rectangle{left, top, right, bottom};
  Forbid();
  message->MouseX = window->MouseX;
  message->MouseY = window->MouseY;
  if (!post) {
    Permit();
    return message;
  }
  if (idcmpClass == QvIDCMP_MouseMove) {
    DropLastMove(window->UserPort);
  } else if (idcmpClass == QvIDCMP_NewSize) {
    DropQueued(window->UserPort, idcmpClass, nullptr);
  } else if (idcmpClass == QvIDCMP_RefreshWindow) {
    DropQueued(window->UserPort, idcmpClass, &message->RefreshRect);
  }
  PutMsg(window->UserPort, &message->ExecMessage);
  Permit();
  return message;
}

LONG Qv_IDCMPPressure(const QvIDCMPMessage *message) {
  if (!message || !message->TabletData) return -1;
  IPTR word = GetTagData(QvTABLETA_Pressure, 0, message->TabletData->td_TagList);
  return LONG((word >> 24) & 0xFF);
}
