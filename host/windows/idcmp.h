// Input messages: what a host window's GUI thread puts on the window's
// UserPort for the toolkit window thread.
//
// A message is allocated zeroed with AllocVec by the poster; after GetMsg
// the receiver owns it and frees it with FreeVec (a tablet sample is one
// block: the message followed by its QvTabletData).
//
// Pending mouse moves and size changes are merged (at most one size change
// is queued per window, and one move after the last button message: the
// moves before a press or release are a drag's path) and pending refresh
// rectangles are united, so a slow reader sees only the latest state.
#pragma once

#include <cstdint>

#include "host/exec/ports.h"
#include "host/graphics/rastport.h"
#include "host/exec/tags.h"
#include "host/exec/types.h"
#include "host/windows/vkeys.h"  // the key codes of key messages

struct Window;

// Input classes.
enum : ULONG {
  QvIDCMP_NewSize = 2,
  QvIDCMP_RefreshWindow = 4,
  QvIDCMP_MouseButtons = 8,
  QvIDCMP_MouseMove = 0x10,
  QvIDCMP_KeyDown = 0x100,
  QvIDCMP_KeyUp = 0x101,
  QvIDCMP_Char = 0x102,
  QvIDCMP_CloseWindow = 0x200,
  QvIDCMP_MouseWheel = 0x20A,
  QvIDCMP_RawKey = 0x400,
  QvIDCMP_ActiveWindow = 0x40000,
  QvIDCMP_InactiveWindow = 0x80000,
  QvIDCMP_VanillaKey = 0x200000,
  QvIDCMP_IntuiTicks = 0x400000,
  QvIDCMP_MenuCommand = 0x10000101,
  QvIDCMP_MouseLeave = 0x80000002,
};

// Mouse-button codes (QvIDCMP_MouseButtons).
enum : UWORD {
  QvCODE_LeftButtonDown = 0x68,
  QvCODE_RightButtonDown = 0x69,
  QvCODE_MiddleButtonDown = 0x6A,
  QvCODE_LeftButtonUp = 0xE8,
  QvCODE_RightButtonUp = 0xE9,
  QvCODE_MiddleButtonUp = 0xEA,
};

// Raw keys (QvIDCMP_RawKey), posted for the cursor keys before their KeyDown.
enum : UWORD {
  QvRAWKEY_CursorUp = 0x4C,
  QvRAWKEY_CursorDown = 0x4D,
  QvRAWKEY_CursorRight = 0x4E,
  QvRAWKEY_CursorLeft = 0x4F,
};

// Qualifier bits.
enum : UWORD {
  QvQUAL_Shift = 1,
  QvQUAL_Control = 8,
  QvQUAL_Alt = 0x10,
  QvQUAL_MiddleButton = 0x1000,
  QvQUAL_RightButton = 0x2000,
  QvQUAL_LeftButton = 0x4000,
};

// The pressure tag of a tablet sample: 0..255 shifted left by 24.
enum : ULONG { QvTABLETA_Pressure = 0x8003A006 };

// The pen part of a tablet sample, right behind its message.
struct QvTabletData {
  UWORD td_XFraction, td_YFraction;  // 0
  ULONG td_TabletX, td_TabletY;      // 0: the position comes from the window
  ULONG td_RangeX, td_RangeY;        // 0
  TagItem *td_TagList;               // points at td_Tags
  ULONG td_Cursor;                   // the input device of the sample
  TagItem td_Tags[2];                // { QvTABLETA_Pressure, p << 24 }, { QvTAG_Done }
};

struct QvIDCMPMessage {
  Message ExecMessage;  // no reply port
  ULONG Class;
  UWORD Code;
  UWORD Qualifier;      // QvQUAL_ bits
  APTR IAddress;        // 0
  WORD MouseX, MouseY;  // the pointer in the window when the message was posted
  ULONG Seconds, Micros;
  struct Window *IDCMPWindow;
  QvIDCMPMessage *SpecialLink;
  Rectangle RefreshRect;      // QvIDCMP_RefreshWindow only
  QvTabletData *TabletData;   // NULL unless the message is a tablet sample
  // The place of the input it came from among all the program's input
  // (windows.h, "Input in the user's order"); 0 when no input caused it.
  uint64_t InputOrder;
};

// The pressure (0..255) of a message, or -1 when it carries none.
LONG Qv_IDCMPPressure(const QvIDCMPMessage *message);

// Builds one input message and queues it on the window's UserPort with the
// merging rules: a queued move (QvIDCMP_MouseMove) that no button message
// follows, or a queued size change (QvIDCMP_NewSize), is replaced; queued refresh
// rectangles are united into the new one. The rectangle is read only for
// QvIDCMP_RefreshWindow. The message keeps the window's pointer position
// of the moment (its MouseX / MouseY, set before the post): a press handled
// after later moves still says where it was pressed. With post FALSE the
// message is returned instead of queued (the caller owns it). NULL
// window: nothing. Returns NULL when nothing was made; after a post the
// result only says that it was posted (the receiver may already have freed
// it).
QvIDCMPMessage *post_idcmp_message(struct Window *window, ULONG idcmpClass, UWORD code, UWORD qualifier, BOOL post,
                                   WORD left, WORD top, WORD right, WORD bottom);
