// Method ids and class ids of the history actions, tools and paint media
// that the image core sends. The classes themselves live with the actions,
// tools and media; these numbers are the contract between them and the core.
#pragma once

#include "Qv/LinkedList.h"
#include "host/exec/types.h"
#include "host/windows/idcmp.h"  // QvTabletData

// RootAction (class word 0x1389): every action's base part. These are the
// class's ids, listed once here because the image core sends them too;
// Vls/Actions/RootAction.h describes what each does.
enum : ULONG {
  Qv_SetActionName = 0x1389000C,      // (text) name shown in the history list (not copied)
  Qv_GetActionName = 0x1389000D,
  Qv_PerformAction = 0x13890014,      // () -> 1 success, 0 failure
  Qv_PreviewAction = 0x13890015,      // () shows the step (performs it without recording)
  Qv_SetActionLayer = 0x1389001E,     // (layer) also a creation tag
  Qv_GetActionLayer = 0x13890028,     // () -> the action's layer
  Qv_SetActionImage = 0x13890029,     // (image) also a creation tag
  Qv_GetActionImage = 0x1389002A,
  Qv_BeginActionEdit = 0x13890032,    // () shows the outline and handles in the view's overlay
  Qv_EndActionEdit = 0x1389003C,      // () removes them
  Qv_SetActionX = 0x13890046,         // (value) one box word; PointAction: the point's x
  Qv_GetActionX = 0x13890050,
  Qv_SetActionY = 0x1389005A,
  Qv_GetActionY = 0x13890064,
  Qv_SetActionWidth = 0x1389006E,
  Qv_GetActionWidth = 0x13890078,
  Qv_SetActionHeight = 0x13890082,
  Qv_GetActionHeight = 0x1389008C,
  Qv_SetActionBox = 0x13890096,       // (tag list of the four box ids)
  Qv_ComputeActionBox = 0x1389009B,   // () box from the points
  Qv_GetActionBox = 0x138900A0,       // () -> LONG[4]: x, y, width, height
  Qv_MoveActionPoints = 0x138900AB,   // (dx, dy)
  Qv_SetActionRotation = 0x138900B4,  // (angle)
  Qv_SetActionIcon = 0x138900C8,      // (picture path) accepted, not used
  Qv_SetActionUserData = 0x138900E6,
  Qv_GetActionUserData = 0x138900F0,
  Qv_SetActionTool = 0x138900FA,
  Qv_GetActionTool = 0x13890104,
  Qv_SetActionFlags = 0x1389010E,     // point style and QvActionFlag_ bits (stored)
  Qv_GetActionFlags = 0x13890118,
  Qv_SetActionQualifier = 0x13890122, // (1 or 2) first or second button (stored)
  Qv_GetActionQualifier = 0x1389012C,
  Qv_AddActionPoint = 0x13890136,     // (PointAction tag list) -> the point or 0
  Qv_GetActionPoints = 0x13890137,    // () -> the point group or 0
  Qv_AddActionPointAndDraw = 0x13890138,  // as Qv_AddActionPoint, a freehand stroke draws the new segment
  Qv_SetActionDrawFlags = 0x13890140, // QvMediaDraw_ bits every stroke starts with
  Qv_GetActionDrawFlags = 0x1389014A,
  Qv_DrawActionOutline = 0x13890154,  // () the view's redraw paints the outline and handles
  Qv_UndoAction = 0x13890186,         // non-zero on success
  Qv_RedoAction = 0x13890190,
  Qv_HandleActionInput = 0x1389019A,  // (Qv_InputEvent *) -> 2 not used
  Qv_GetActionStoredSize = 0x138901A4,  // () bytes when stored
  Qv_GetActionMemorySize = 0x138901AE,  // () bytes held, snapshot included
  Qv_TakeActionSnapshot = 0x138901B8, // (0 or QvActionFlag_Barrier) -> 1, 0 when the copy fails
  Qv_FreeActionSnapshot = 0x138901C2, // () drops the snapshot image, clears the image's snapshot
  Qv_RestoreActionSnapshot = 0x138901CC,  // () -> 1, 0 without a snapshot or when a resize fails
  Qv_SetActionUndoable = 0x138901CD,  // (0 or 1)
  Qv_GetActionUndoable = 0x138901CE,
  Qv_SetActionSymmetry = 0x13890212,  // (N) rotational copies of every segment
  Qv_GetActionSymmetry = 0x1389021C,
  Qv_GetActionSnapshot = 0x13890226,  // () -> Qv_Image * or 0
  Qv_SetActionPaintTarget = 0x13890230,  // QvTarget_ bits (selection.h)
  Qv_GetActionPaintTarget = 0x1389023A,
  Qv_GetActionGradient = 0x13890244,  // () -> the action's Qv_Gradient (its own copy, writable)
  Qv_KeepActionLayers = 0x1389024E,   // () a copy of each layer's replayed record as the step left it -> 1, 0 when one fails
  Qv_RestoreActionLayer = 0x13890258, // (record) its kept copy back -> 1, 0 when none is kept for it
  Qv_GetActionKeptSize = 0x1389026C,  // () bytes of the kept layer copies (64-bit)
  Qv_FreeActionLayers = 0x13890276,   // () the kept layer copies go -> the bytes freed
  // Notifications on the image base's root image, value: the action's top object.
  Qv_ActionSelected = 0x138900D2,
  Qv_ActionDeselected = 0x138900DC,
};

// The low byte of the flags word (Qv_SetActionFlags): how the points draw.
// Drawing and the display name compare the whole word with these, so a
// word with any higher bit set draws nothing as a stroke.
enum : ULONG {
  QvActionStyle_Plain = 0x1,     // no points of its own (state, image and command steps)
  QvActionStyle_Freehand = 0x2,  // polyline, each segment drawn as its point arrives
  QvActionStyle_Line = 0x4,      // polyline
  QvActionStyle_Curve = 0x10,    // first three points: one quadratic curve
  QvActionStyle_Closed = 0x20,   // polyline closed back to its first point
  QvActionStyle_Filled = 0x40,   // polygon filled with the action's gradient
  QvActionStyle_Box = 0x80,      // rectangle of four points with eight handles
};

// PointAction (class word 0x138F; its x and y ids are RootAction's).
enum : ULONG {
  QvClassID_PointAction = 0x138F0000,
  Qv_SetActionPressure = 0x138F012D,  // pressure word: top byte 0..255, 0 = none
  Qv_GetActionPressure = 0x138F012E,
};

// Flags of Qv_SetActionFlags.
enum : ULONG {
  QvActionFlag_UndoWithNext = 0x200,
  QvActionFlag_Barrier = 0x400,
  QvActionFlag_NoUndo = 0x800,
  QvActionFlag_NoHandles = 0x1000,
};

// Action classes the image core makes by name, with their class ids and
// their own setters.
enum : ULONG {
  QvClassID_RootAction = 0x13890000,
  QvClassID_MediaSettingsAction = 0x13940000,
  QvClassID_ColourAction = 0x13960000,
  QvClassID_ModeAction = 0x13980000,
  QvClassID_FrameAction = 0x13A50000,
  QvClassID_FillImageAction = 0x139A0000,
  QvClassID_CollapseAction = 0x139B0000,
  QvClassID_DisposeImageAction = 0x139C0000,
  QvClassID_InvertImageAction = 0x13A60000,
  // A class id names one class, so the steps that share a kind carry ids
  // of their own; the history tells the kinds apart with the two tests below.
  QvClassID_ApplyModeAction = 0x13A70000,
  QvClassID_ImageAction = 0x13A80000,
  QvClassID_TransformAction = 0x139D0000,
  QvClassID_CropAction = 0x13990000,
  QvClassID_PositionAction = 0x13A10000,
  QvClassID_FloodFillAction = 0x13910000,

  // ModeAction takes the mode name through the Image id Qv_SetLayerMode
  // and gives it back (stored) through its own getter.
  Qv_GetLayerMode = 0x13980014,
  Qv_SetColourActionRGB = 0x1396000A,   // ColourAction: first colour 0x00BBGGRR
  Qv_GetColourActionRGB = 0x13960014,
  Qv_SetColourActionNewRGB = 0x1396001E,
  Qv_GetColourActionNewRGB = 0x13960028,
  Qv_SetColourActionFloat = 0x13960032,
  Qv_SetColourActionNewFloat = 0x1396003C,
  Qv_SetMediaActionName = 0x100068,     // MediaSettingsAction, TransparencyAction: the media name
  Qv_GetMediaActionName = 0x100072,
  Qv_SetFrameActionFrame = 0x13A5000A,     // FrameAction: the frame to show (negative -> 0)
  Qv_GetFrameActionFrame = 0x13A50014,
  Qv_SetFrameActionOldFrame = 0x13A5001E,  // the frame undo goes back to
  Qv_SetFrameActionFlags = 0x13A50028,     // QvFrame_FixEachFrame | QvFrame_WriteChanges
  Qv_GetFrameActionFlags = 0x13A50032,
  Qv_SetCollapseActionMethod = 0x139B000A,  // CollapseAction: 0x100046 or 0x100456
  Qv_GetCollapseActionMethod = 0x139B0014,
  Qv_SetFillActionOperand = 0x139A000A,     // FillImageAction: the fill operand; ApplyModeAction: the mode object
  Qv_GetFillActionOperand = 0x139A0014,
  Qv_SetFloodFillTolerance = 0x1391000A,   // FloodFillAction and FillTool: 1..255 (stored)
  Qv_GetFloodFillTolerance = 0x13910014,
  Qv_SetFloodFillSoftness = 0x1391001E,    // percent of the tolerance that is soft, 0..100 (stored)
  Qv_GetFloodFillSoftness = 0x13910028,
  Qv__SetFloodFillWorkLimit = 0x13910032,  // most entries of the fill's work list (0: memory's limit)
  Qv_SetPositionActionMode = 0x13A1001E,    // PositionAction: 0 layer, 2 secondary, 3 alpha, 4 both
  Qv_GetPositionActionMode = 0x13A10028,
  Qv_SetTransformActionFlags = 0x139D0032,
  Qv_GetTransformActionFlags = 0x139D003C,
  Qv_SetTransformActionWidth = 0x139D0046,
  Qv_GetTransformActionWidth = 0x139D0050,
  Qv_SetTransformActionHeight = 0x139D005A,
  Qv_GetTransformActionHeight = 0x139D0064,
  Qv_ResetTransformAction = 0x139D006E,     // () corners on the target's extent, then performed
  Qv_SetTransformActionTarget = 0x139D0078, // QvTransformTarget_ (a non-zero target is no barrier)
  Qv_GetTransformActionTarget = 0x139D0082,
  Qv_SetDisposeActionKind = 0x139C000A,       // DisposeImageAction: a QvLayerStep_ (stored)
  Qv_GetDisposeActionKind = 0x139C001E,
  Qv_SetDisposeActionMovedFrom = 0x139C0014,  // DisposeImageAction: the layer a moved layer lay on (0 the bottom)
  Qv_SetCropActionFillColour = 0x1399001E,  // CropAction: 0x00BBGGRR of added space; 0 no fill
  Qv_GetCropActionFillColour = 0x13990028,
};

// What a DisposeImageAction's step did to its layer (Qv_SetDisposeActionKind).
enum : ULONG {
  QvLayerStep_Deleted = 0,
  QvLayerStep_Added = 1,
  QvLayerStep_Moved = 2,
};

// What a four-corner transform places (Qv_SetTransformActionTarget).
enum : ULONG {
  QvTransformTarget_Layer = 0,
  QvTransformTarget_Selection = 1,
  QvTransformTarget_Secondary = 2,
  QvTransformTarget_Alpha = 3,
  QvTransformTarget_SecondaryAndAlpha = 4,
};

// Steps that restart a layer's replay when made on it (applied effects,
// fills, buttons): the class word 0x139A and ApplyModeAction.
inline bool Qv_IsLayerBaseAction(ULONG class_id) {
  return (class_id & 0xFFFF0000u) == 0x139A0000u || class_id == QvClassID_ApplyModeAction;
}
// Collapses and image resets (class word 0x139B and ImageAction).
inline bool Qv_IsCollapseKindAction(ULONG class_id) {
  return (class_id & 0xFFFF0000u) == 0x139B0000u || class_id == QvClassID_ImageAction;
}

// Flags of Qv_SetFrameActionFlags (the image base's FrameActionFlags).
enum : ULONG {
  QvFrame_FixEachFrame = 1,  // commit and clear every layer before the next frame
  QvFrame_WriteChanges = 2,  // write the frame being left back to its file
};

// Flags of Qv_SetTransformActionFlags.
enum : ULONG {
  QvTransform_Smooth = 1,
  QvTransform_Nearest = 2,
  QvTransform_WithLayers = 4,
  QvTransform_Quiet = 16,
  QvTransform_FourCorner = 64,  // place the target on the quadrilateral of the four points
  QvTransform_ToFloat = 128,
  QvTransform_To8Bit = 256,
};

// History lists are ListTree / LinkedList objects (Qv/LinkedList.h): the
// first item is the newest action.

// Tools (RootTool, class word 0x1771).
enum : ULONG {
  Qv_GetToolUsesBrush = 0x1771000A,  // bit 0: the view draws the medium's outline
  Qv_HandleToolInput = 0x1771001E,   // (image, Qv_InputEvent *) -> 1 consumed
  Qv_GetToolPointer = 0x17710050,    // pointer shape number
};

// Paint media (RootMedia, class word 0x11).
enum : ULONG {
  Qv_DrawMedia = 0x110050,           // (Qv_MediaDrawMsg *) one stroke element
  Qv_SetMediaSize = 0x110014,
  Qv_GetMediaSize = 0x11001E,
  Qv_SetMediaPressure = 0x110028,
  Qv_GetMediaPressure = 0x110032,
  Qv_SetMediaSquash = 0x110276,
  Qv_GetMediaSquash = 0x110280,
  Qv_SetMediaAngle = 0x11028A,
  Qv_GetMediaAngle = 0x110294,
  Qv_SetMediaSoftness = 0x11029E,
  Qv_GetMediaSoftness = 0x1102A8,
  Qv_GetMediaSmearMode = 0x110186,
  Qv_GetMediaWidth = 0x1101D6,
  Qv_GetMediaHeight = 0x1101EA,
  Qv_GetMediaModeName = 0x110212,
};

struct Qv_Image;
struct QvTabletData;

// Sub-ops of a stroke element (Qv_MediaDrawMsg::op); 0 ends the stroke.
enum : ULONG {
  Qv_MediaLine = 0x110064,
  Qv_MediaCurve = 0x11006E,
  Qv_MediaDab = 0x1100AA,
};

// Draw flags of a stroke element.
enum : ULONG {
  QvMediaDraw_Preview = 1,   // marks nothing modified
  QvMediaDraw_Continue = 2,  // continues a stroke: no dab at the segment's start
};

// One stroke element handed to a paint medium with Qv_DrawMedia. Points are
// layer pixels. A line reads (x0, y0)-(x1, y1), a curve (x0, y0) through
// (x1, y1) to (x2, y2), a dab (x0, y0). tablet is null for mouse input; the
// medium reads the pen pressure from the top byte of its first word.
struct Qv_MediaDrawMsg {
  ULONG op;              // Qv_MediaLine, Qv_MediaCurve, Qv_MediaDab or 0
  Qv_Image *image;       // the image the stroke belongs to
  Qv_Image *target;      // the record painted (normally the current paint layer)
  ULONG button;          // 1 adds paint, 2 removes it, 0 ends the stroke
  ULONG draw_flags;      // QvMediaDraw_ bits
  LONG x0, y0, x1, y1, x2, y2;
  const QvTabletData *tablet;
};

// The pen pressure (0..255) of a stroke element's tablet data: the top byte
// of its pressure word (the QvTABLETA_Pressure tag); 255 for mouse input.
inline LONG Qv_MediaTabletPressure(const QvTabletData *tablet) {
  if (!tablet || !tablet->td_TagList) return 255;
  for (const TagItem *tag = tablet->td_TagList; tag->ti_Tag != QvTAG_Done; ++tag) {
    if (tag->ti_Tag == QvTABLETA_Pressure) return LONG((ULONG(tag->ti_Data) >> 24) & 0xFF);
  }
  return 255;
}

// Gradient types of Qv_Gradient::type.
enum : ULONG {
  QvGradient_Flat = 0,         // even coverage with smooth edges
  QvGradient_FallRight = 1,    // horizontal ramp falling to the right
  QvGradient_RiseRight = 2,    // horizontal ramp rising to the right
  QvGradient_FallDown = 3,     // vertical ramp falling downwards
  QvGradient_RiseDown = 4,     // vertical ramp rising downwards
  QvGradient_Peak = 5,         // rises to the middle of each span and of the box, falls after
};

// Fill settings: the image base keeps the application-wide one, every
// filled action a copy (32 bytes). Box and polygon are in sub-pixel units
// (pixels x subpixel).
struct Qv_Gradient {
  LONG box_x, box_y;           // top-left of the ramp box
  LONG box_width, box_height;  // the polygon's bounds, set before each fill
  ULONG spare[2];
  ULONG type;                  // QvGradient_
  WORD opacity;                // -255..255 coverage added (negative removes); 255 at start-up
  UWORD subpixel;              // 4 for smooth flat edges, else 1
};
static_assert(sizeof(Qv_Gradient) == 32);

// The cache of loaded sequence frames; its inside belongs to the frame code.
struct Qv_FrameCache;
