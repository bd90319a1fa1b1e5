// PositionActionTool (class id 0x17790000, version 2, superclass RootTool):
// edits a recorded step after the fact. It works on the step selected in
// the image's history when that step is on the current layer: a drag moves
// the whole step, or one of its points by the handle under the pointer,
// and box steps stay rectangular. Other tools (text, crop, transform,
// button) embed one, configure it, and hand it the input they do not take.
//
// | id         | name                            | argument | result                          |
// |------------|---------------------------------|----------|---------------------------------|
// | 0x1779000A | Qv_SetPositionActionToolFlags   | flags    | stores them                     |
// | 0x17790014 | Qv_GetPositionActionToolFlags   | -        | flags (default Redo)            |
// | 0x1779001E | Qv_SetPositionActionToolClass   | class id | the steps that may be picked    |
// | 0x17790028 | Qv_GetPositionActionToolClass   | -        | class id, 0 any                 |
// | 0x17790032 | Qv_SetPositionActionToolMode    | mode     | stores it                       |
// | 0x1779003C | Qv_GetPositionActionToolMode    | -        | mode (default Move)             |
// | 0x17790046 | Qv_PositionActionToolEditX      | value    | moves the step's box left there |
// | 0x17790050 | Qv_PositionActionToolEditY      | value    | moves the step's box top there  |
// | 0x1779005A | Qv_GetPositionActionToolDragging| -        | 1 between a press that started  |
// |            |                                 |          | a drag and its release          |
// | 0x17790064 | Qv_GetPositionActionToolCode    | image, event | the pointer code over the   |
// |            |                                 |          | selected step there: what a     |
// |            |                                 |          | press would take                |
// | 0x1779006E | Qv_ShowPositionActionToolStep   | action   | its box position in the fields  |
// | 0x1771001E | Qv_HandleToolInput              | image, event | 2; keys and ticks go to the |
// |            |                                 |          | selected step (its result)      |
//
// The options panel holds an x and a y field: the selected step's box
// position, or while a point is dragged that point's position; typing a
// value moves the step.
//
// The selected step is the history's when it lies on the current layer;
// a step recorded on the image as a whole (a barrier: a button, a crop)
// is edited whichever layer is current.
//
// The grab margin is 15 window pixels (16 layer pixels at 1:1): a press
// that near a point takes it. Tools that embed this one ask it what a
// press would take (Qv_GetPositionActionToolCode) rather than testing the
// frame themselves. Pointer codes, also the pointer shapes shown
// over a box: 0 none, 1 move, 5 left edge, 6 right edge, 7 top edge,
// 8 bottom edge, 9 top-left, 10 top-right, 11 bottom-left, 12 bottom-right.
//
// Input runs on the view's window thread, which holds the image's lock;
// the fields' callbacks take the active image's shared lock.
#pragma once

#include <vector>

#include "Qv/main.h"

enum : ULONG {
  QvClassID_PositionActionTool = 0x17790000,
  Qv_SetPositionActionToolFlags = 0x1779000A,
  Qv_GetPositionActionToolFlags = 0x17790014,
  Qv_SetPositionActionToolClass = 0x1779001E,
  Qv_GetPositionActionToolClass = 0x17790028,
  Qv_SetPositionActionToolMode = 0x17790032,
  Qv_GetPositionActionToolMode = 0x1779003C,
  // The options panel's fields tell the tool their typed values.
  Qv_PositionActionToolEditX = 0x17790046,
  Qv_PositionActionToolEditY = 0x17790050,
  // An embedding tool asks whether the press it handed on started a drag.
  Qv_GetPositionActionToolDragging = 0x1779005A,
  // An embedding tool asks what a press at the event's pointer would take,
  // and has a step it changed shown in the fields.
  Qv_GetPositionActionToolCode = 0x17790064,
  Qv_ShowPositionActionToolStep = 0x1779006E,
};

// Flags.
enum : ULONG {
  QvPositionAction_KeepOutline = 1,  // the embedding tool redraws the outline while dragging
  QvPositionAction_Redo = 2,         // replay the layer when a drag ends
  QvPositionAction_Pick = 4,         // a press away from the selected step picks another by position
  QvPositionAction_Perform = 8,      // perform the step after every drag step and at the release
  QvPositionAction_InsideMoves = 16, // a press inside a box moves it whole; its frame is caught round it
};

// Modes.
enum : ULONG {
  QvPositionActionMode_Move = 0,    // whole-step moves only (no point handles shown)
  QvPositionActionMode_Points = 1,  // points dragged; four-point steps stay rectangular
  QvPositionActionMode_Convex = 2,  // points dragged; four-point steps stay convex
  QvPositionActionMode_None = 3,    // nothing moves (picking and keys only)
};

// Pointer codes.
enum : ULONG {
  QvActionPointer_None = 0,
  QvActionPointer_Move = 1,
  QvActionPointer_Left = 5,
  QvActionPointer_Right = 6,
  QvActionPointer_Top = 7,
  QvActionPointer_Bottom = 8,
  QvActionPointer_TopLeft = 9,
  QvActionPointer_TopRight = 10,
  QvActionPointer_BottomLeft = 11,
  QvActionPointer_BottomRight = 12,
};

struct Qv_ActionPoint {
  LONG x, y;
};

// The point of a step a press at (x, y) takes with margin m: for a box
// (four points top-left, top-right, bottom-right, bottom-left) the one its
// pointer code there names (a corner's, or for the band beside an edge's
// middle top: the first point, right: the second, bottom: the third, left:
// the fourth); for other steps the nearest point within m. -1 for none.
int Qv_ActionPointAt(const std::vector<Qv_ActionPoint> &points, bool box, LONG x, LONG y, LONG m);

// The pointer code over a box's four points at (x, y) with margin m.
ULONG Qv_ActionBoxPointerAt(const std::vector<Qv_ActionPoint> &p, LONG x, LONG y, LONG m);

// Keeps a box rectangular after the point for `code` moved: `p` holds the
// points now, `at_press` as they were at the press.
void Qv_KeepActionRectangle(std::vector<Qv_ActionPoint> &p, const std::vector<Qv_ActionPoint> &at_press, ULONG code);

// True when the four points make a convex quadrangle (no three in a line,
// no corner turned inwards, no crossed sides).
bool Qv_IsConvexQuadrangle(const std::vector<Qv_ActionPoint> &p);
