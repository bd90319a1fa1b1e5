// VirtualGroup (class id 0x240000, superclass Group): a scrolled virtual
// group between a horizontal and a vertical Scroller. The content group
// tells its size after each layout and the Scrollers follow; moving a
// Scroller scrolls the content. Members added to a VirtualGroup go into the
// content group.
//
// | id       | name                          | argument    | effect; result              |
// |----------|-------------------------------|-------------|-----------------------------|
// | 0x240032 | Qv_SetVirtualGroupHorizObject | object or 0 | first in the horizontal     |
// |          |                               |             | scroller's row (0 removes   |
// |          |                               |             | the current one); the object|
// | 0x24003C | Qv_GetVirtualGroupHorizObject | -           |                             |
// | 0x240046 | Qv_SetVirtualGroupVertObject  | object or 0 | the same beside the vertical|
// | 0x240050 | Qv_GetVirtualGroupVertObject  | -           |                             |
// | 0x240064 | Qv_SetVirtualGroupHorizStep   | step        | the arrows' step            |
// | 0x24006E | Qv_GetVirtualGroupHorizStep   | -           |                             |
// | 0x240078 | Qv_SetVirtualGroupVertStep    | step or -1  | -1: one content row a step  |
// | 0x240082 | Qv_GetVirtualGroupVertStep    | -           |                             |
// | 0x24008C | Qv_HideVirtualScrollers       | -           | hides both                  |
// | 0x240096 | Qv_ShowVirtualScrollers       | -           | shows both                  |
// | 0x2400A0 | Qv_HideVirtualHorizScroller   | -           |                             |
// | 0x2400AA | Qv_HideVirtualVertScroller    | -           |                             |
// | 0x2400B4 | Qv_ShowVirtualHorizScroller   | -           |                             |
// | 0x2400BE | Qv_ShowVirtualVertScroller    | -           |                             |
// | 0x20280  | Qv_UpdateVirtualScrollers     | -           | hides a Scroller whose      |
// |          |                               |             | direction fits, shows it    |
// |          |                               |             | again when it no longer     |
// |          |                               |             | does; a hidden one leaves   |
// |          |                               |             | its room empty              |
// Also Qv_SetVirtualX / Y / XY (scrolls, through the Scrollers so they
// agree), the content group's virtual size and list ids (passed on),
// Qv_GetGroupWidth / Height (the visible amounts), Qv_SetBackgroundColour
// and Qv_SetGroupFrame (the content's holder), Qv_SetObjectBox,
// Qv_HandleIDCMP, Qv_StoreChildObjects (the content's members).
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_VirtualGroupClassID = 0x240000;

#define QV_VIRTUALGROUP_METHODS(M, A)                                                               \
  A(Qv_SetVirtualGroupHorizObject, 0x240032, Qv_MethodSetter, Qv_GetVirtualGroupHorizObject,        \
    Qv_FormatHex, QV_ANY)                                                                           \
  A(Qv_GetVirtualGroupHorizObject, 0x24003C, Qv_MethodGetter, Qv_SetVirtualGroupHorizObject,        \
    Qv_FormatHex, QV_ANY)                                                                           \
  A(Qv_SetVirtualGroupVertObject, 0x240046, Qv_MethodSetter, Qv_GetVirtualGroupVertObject,          \
    Qv_FormatHex, QV_ANY)                                                                           \
  A(Qv_GetVirtualGroupVertObject, 0x240050, Qv_MethodGetter, Qv_SetVirtualGroupVertObject,          \
    Qv_FormatHex, QV_ANY)                                                                           \
  A(Qv_SetVirtualGroupHorizStep, 0x240064, Qv_MethodSetter, Qv_GetVirtualGroupHorizStep,            \
    Qv_FormatLong, QV_ANY)                                                                          \
  A(Qv_GetVirtualGroupHorizStep, 0x24006E, Qv_MethodGetter, Qv_SetVirtualGroupHorizStep,            \
    Qv_FormatLong, QV_ANY)                                                                          \
  A(Qv_SetVirtualGroupVertStep, 0x240078, Qv_MethodSetter, Qv_GetVirtualGroupVertStep, Qv_FormatLong, \
    QV_ANY)                                                                                         \
  A(Qv_GetVirtualGroupVertStep, 0x240082, Qv_MethodGetter, Qv_SetVirtualGroupVertStep, Qv_FormatLong, \
    QV_ANY)                                                                                         \
  M(Qv_HideVirtualScrollers, 0x24008C)                                                              \
  M(Qv_ShowVirtualScrollers, 0x240096)                                                              \
  M(Qv_HideVirtualHorizScroller, 0x2400A0)                                                          \
  M(Qv_HideVirtualVertScroller, 0x2400AA)                                                           \
  M(Qv_ShowVirtualHorizScroller, 0x2400B4)                                                          \
  M(Qv_ShowVirtualVertScroller, 0x2400BE)

QV_DECLARE_METHODS(QV_VIRTUALGROUP_METHODS);
QV_METHOD_TABLE(Qv_VirtualGroupMethods, Qv_VirtualGroupClassID, QV_VIRTUALGROUP_METHODS);

// A Group id (the Group's class word) that the VirtualGroup answers.
constexpr ULONG Qv_UpdateVirtualScrollers = 0x20280;

// The vertical step rule: one step is the height of the content's first member.
constexpr LONG Qv_VirtualStepOneRow = -1;

ULONG Qv_InitVirtualGroupClass(Qv_GlobalData *gd);
void Qv_CleanupVirtualGroupClass();
