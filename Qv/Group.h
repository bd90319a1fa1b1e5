// Group (class id 0x20000, superclass Root): the container of the toolkit
// and its layout engine.
//
// Layout runs in four steps that every object answers (Root has defaults):
//   1. Qv_AskObjectSize  (bottom-up) fill nominal, minimum and maximum sizes
//                        into the object's Qv_ObjectBox;
//   2. Qv_SetObjectBox   (top-down, x, y, width, height) take the box and
//                        place the members;
//   3. Qv_SetClipRegion  (top-down, region) where drawing must stay inside;
//   4. Qv_DrawObject     (top-down) draw.
// A member's weight (Root's Qv_SetObjectWeight, default 100) shares the
// extra space; weight 0 keeps the member at its minimum along the group's
// direction. Hidden members (Qv_BoxHidden) take no room.
//
// | id       | name                       | argument      | result                         |
// |----------|----------------------------|---------------|--------------------------------|
// | 0x47000A | Qv_AddHead / Qv_AddTail    | object        | 1, or 0 (object 0, or it has   |
// | 0x47001E |                            |               | a parent already)              |
// | 0x470032 | Qv_InsertMember            | object, pos   | 0 first, -1 last, else after   |
// |          |                            |               | that member (first when none)  |
// | 0x47003C | Qv_InsertMemberAt          | object, x, y  | before/after the member at the |
// |          |                            |               | point along the direction      |
// | 0x470046 | Qv_Remove                  | object        | 1 if it was a member           |
// | 0x470050 | Qv_GetFirstItem ...         | (the LinkedList.h walking ids)                          |
// | 0x4700A0 | Qv_GetItemCount            | -             | member count                   |
// | 0x2012C  | Qv_SetGroupFrame           | style byte    | 0 none; 6, 7 no line; bit 7 no |
// |          |                            |               | erase                          |
// | 0x20190  | Qv_SetGroupAlignment       | mask byte     | 0x02 right, 0x08 bottom, 0x10  |
// |          |                            |               | centre (default), 0x20         |
// | 0x2019A  | Qv_SetActivePage           | index         | stacked groups: show it        |
// | 0x201A4  | Qv_GetActivePage           | -             | index of the active member     |
// | 0x201AE  | Qv_SetActivePageObject     | member        | 1 if it is a member            |
// | 0x201B8  | Qv_GetActivePageObject     | -             | the active member or 0         |
// | 0x201C2  | Qv_SetGroupSameWidth       | byte          | members share the width        |
// | 0x201CC  | Qv_SetGroupSameHeight      | byte          | members share the height       |
// | 0x201F4  | Qv_SetGroupType            | Qv_Group* bits| 4 also sets frame 6            |
// | 0x201FE  | Qv_GetGroupType            | -             |                                |
// | 0x20208  | Qv_SetVirtualX / Y / XY    | offsets       | scroll a virtual group; also   |
// | 0x2021C  |                            |               | the scroll notifications       |
// | 0x20227  |                            |               |                                |
// | 0x20230  | Qv_SetVirtualWidth/Height  | size          | content size (at least min);   |
// | 0x20244  |                            |               | also notified when drawn       |
// | 0x2023A  | Qv_GetVirtualWidth/Height  | -             | content size, at least the box |
// | 0x2024E  |                            |               |                                |
// | 0x20258  | Qv_GetGroupWidth/Height    | -             | box width / height             |
// | 0x20262  |                            |               |                                |
// | 0x2026C  | Qv_GroupBoxWidth/Height    | (notification of a virtual group's box size)   |
// | 0x20276  |                            |               |                                |
// | 0x2028A  | Qv_SetGroupFlags           | word          | Qv_GroupFixedBox               |
// | 0x202A8  | Qv_SetGroupAcceptDrops     | byte          | drops no member takes: notify  |
// | 0x202C6  | Qv_SetGroupSelectedFrame   | style         | 0 = the normal style           |
// | 0x202D0  | Qv_SetGroupHighlightFrame  | style         | 0 = the normal style           |
// | 0x202DA  | Qv_HighlightGroup / Un...  | -             | redraws                        |
// | 0x202EE  | Qv_BeginGroupChange        | -             | no re-layout until the end     |
// | 0x202F8  | Qv_EndGroupChange          | [no relayout] | re-lays out at the outermost   |
// | 0x2030C  | Qv_SetGroupSpacing         | pixels        | between members                |
// | 0x20320  | Qv_SetGroupBorder          | pixels        | inside the frame               |
// Getters are listed beside their setters below.
#pragma once

#include "Qv/LinkedList.h"
#include "Qv/main.h"

constexpr ULONG Qv_GroupClassID = 0x20000;

// The class's methods (Qv/main_class.h), the stored attributes first in
// the order stored-object text writes them.
#define QV_GROUP_METHODS(M, A)                                                                             \
  A(Qv_SetGroupType, 0x201F4, Qv_MethodSetter, Qv_GetGroupType, Qv_FormatLong, 0, 255)                       \
  A(Qv_GetGroupType, 0x201FE, Qv_MethodStoredGetter, Qv_SetGroupType, Qv_FormatLong, QV_ANY)                  \
  A(Qv_SetGroupFrame, 0x2012C, Qv_MethodSetter, Qv_GetGroupFrame, Qv_FormatLong, 0, 255)                     \
  A(Qv_GetGroupFrame, 0x20136, Qv_MethodStoredGetter, Qv_SetGroupFrame, Qv_FormatLong, QV_ANY)                \
  A(Qv_SetGroupFlags, 0x2028A, Qv_MethodSetter, Qv_GetGroupFlags, Qv_FormatHex, QV_ANY)                       \
  A(Qv_GetGroupFlags, 0x2029E, Qv_MethodStoredGetter, Qv_SetGroupFlags, Qv_FormatHex, QV_ANY)                 \
  A(Qv_SetGroupSpacing, 0x2030C, Qv_MethodSetter, Qv_GetGroupSpacing, Qv_FormatLong, QV_ANY)                  \
  A(Qv_GetGroupSpacing, 0x20316, Qv_MethodStoredGetter, Qv_SetGroupSpacing, Qv_FormatLong, QV_ANY)            \
  A(Qv_SetGroupBorder, 0x20320, Qv_MethodSetter, Qv_GetGroupBorder, Qv_FormatLong, QV_ANY)                    \
  A(Qv_GetGroupBorder, 0x2032A, Qv_MethodStoredGetter, Qv_SetGroupBorder, Qv_FormatLong, QV_ANY)              \
  A(Qv_SetGroupAlignment, 0x20190, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                                \
  A(Qv_SetGroupSameWidth, 0x201C2, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                                \
  A(Qv_SetGroupSameHeight, 0x201CC, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                               \
  A(Qv_SetGroupAcceptDrops, 0x202A8, Qv_MethodSetter, Qv_GetGroupAcceptDrops, Qv_FormatLong, 0, 255)         \
  A(Qv_GetGroupAcceptDrops, 0x202B2, Qv_MethodGetter, Qv_SetGroupAcceptDrops, Qv_FormatLong, QV_ANY)          \
  A(Qv_SetGroupSelectedFrame, 0x202C6, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                            \
  A(Qv_SetGroupHighlightFrame, 0x202D0, Qv_MethodSetter, 0, Qv_FormatLong, 0, 255)                           \
  M(Qv_SetActivePage, 0x2019A)                                                                               \
  M(Qv_GetActivePage, 0x201A4)                                                                               \
  M(Qv_SetActivePageObject, 0x201AE)                                                                         \
  M(Qv_GetActivePageObject, 0x201B8)                                                                         \
  M(Qv_SetVirtualX, 0x20208)                                                                                 \
  M(Qv_GetVirtualX, 0x20212)                                                                                 \
  M(Qv_SetVirtualY, 0x2021C)                                                                                 \
  M(Qv_GetVirtualY, 0x20226)                                                                                 \
  M(Qv_SetVirtualXY, 0x20227)                                                                                \
  M(Qv_SetVirtualWidth, 0x20230)                                                                             \
  M(Qv_GetVirtualWidth, 0x2023A)                                                                             \
  M(Qv_SetVirtualHeight, 0x20244)                                                                            \
  M(Qv_GetVirtualHeight, 0x2024E)                                                                            \
  M(Qv_GetGroupWidth, 0x20258)                                                                               \
  M(Qv_GetGroupHeight, 0x20262)                                                                              \
  M(Qv_GroupBoxWidth, 0x2026C) /* notification: a virtual group's box width */                               \
  M(Qv_GroupBoxHeight, 0x20276) /* notification: its box height */                                           \
  M(Qv_HighlightGroup, 0x202DA)                                                                              \
  M(Qv_UnhighlightGroup, 0x202E4)                                                                            \
  M(Qv_BeginGroupChange, 0x202EE)                                                                            \
  M(Qv_EndGroupChange, 0x202F8)

QV_DECLARE_METHODS(QV_GROUP_METHODS);
QV_METHOD_TABLE(Qv_GroupMethods, Qv_GroupClassID, QV_GROUP_METHODS);

// An id of another class's space that a group accepts and answers with 0.
enum : ULONG {
  Qv_GroupIgnored = 0x24005A,
};

// Group types (Qv_SetGroupType).
enum : ULONG {
  Qv_GroupVertical = 1,
  Qv_GroupHorizontal = 2,
  Qv_GroupStacked = 4,    // only the active member is shown
  Qv_GroupVirtual = 8,    // content larger than the box, scrolled
  Qv_GroupPages = 0x14,   // the pages form of a stacked group (only the active member is measured)
};

// Bits of Qv_SetGroupFlags.
enum : ULONG {
  Qv_GroupFixedBox = 1,   // takes exactly the box given; maximum 0x500 x 0x500
};

// Alignment masks (Qv_SetGroupAlignment).
enum : ULONG {
  Qv_AlignRight = 0x02,
  Qv_AlignBottom = 0x08,
  Qv_AlignCentre = 0x10,
  Qv_AlignCentre2 = 0x20,
};

// Frame styles a group gives special meaning.
enum : ULONG {
  Qv_FrameNone = 0,
  Qv_FrameNoLine = 6,       // erases, draws no line
  Qv_FrameNoLine2 = 7,
  Qv_FrameNoErase = 0x80,   // bit: do not erase the background first
};

// Bit of Qv_ObjectBox::Flags that the page methods set on inactive pages.
enum : ULONG {
  Qv_BoxInactivePage = 2,
};

// A group also answers the Window ids Qv_StartDrag, Qv_DragOver,
// Qv_DragDrop (offered to its members) and Qv_WindowScreenWord (sent to
// every member); they are declared in Qv/Window.h.

ULONG Qv_InitGroupClass(Qv_GlobalData *gd);
void Qv_CleanupGroupClass();
