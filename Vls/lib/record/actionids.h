// Method ids and class ids of the history actions, tools and paint media
// that the image core sends. The classes themselves live with the actions,
// tools and media; these numbers are the contract between them and the core.
#pragma once

#include "Qv/LinkedList.h"
#include "host/exec/types.h"

// RootAction (class word 0x1389).
enum : ULONG {
  Qv_SetActionName = 0x1389000C,      // (text) name shown in the history list
  Qv_PerformAction = 0x13890014,      // () -> 1 success, 0 failure
  Qv_PreviewAction = 0x13890015,      // () shows the step (performs it without recording)
  Qv_SetActionLayer = 0x1389001E,     // (layer) also a creation tag
  Qv_GetActionLayer = 0x13890028,     // () -> the action's layer
  Qv_SetActionImage = 0x13890029,     // (image) also a creation tag
  Qv_BeginActionEdit = 0x13890032,
  Qv_EndActionEdit = 0x1389003C,
  Qv_SetActionFlags = 0x1389010E,
  Qv_SetActionQualifier = 0x13890122, // (1 or 2) first or second button
  Qv_FreeActionSnapshot = 0x138901C2, // () drops the snapshot image, clears the image's snapshot
  Qv_SetActionUndoable = 0x138901CD,  // (0 or 1)
  Qv_SetActionPaintTarget = 0x13890230,
  Qv_GetActionName = 0x1389000D,
  Qv_GetActionImage = 0x1389002A,
  Qv_GetActionFlags = 0x13890118,
  Qv_UndoAction = 0x13890186,         // non-zero on success
  Qv_RedoAction = 0x13890190,
  Qv_GetActionUndoable = 0x138901CE,
  Qv_SetActionX = 0x13890046,         // (value) PositionAction: the new placement
  Qv_GetActionX = 0x13890050,
  Qv_SetActionY = 0x1389005A,
  Qv_GetActionY = 0x13890064,
  Qv_SetActionWidth = 0x1389006E,
  Qv_GetActionWidth = 0x13890078,
  Qv_SetActionHeight = 0x13890082,
  Qv_GetActionHeight = 0x1389008C,
  Qv_ComputeActionBox = 0x1389009B,   // () box from the points
  Qv_GetActionBox = 0x138900A0,       // () -> LONG[4]: x, y, width, height
  Qv_GetActionQualifier = 0x1389012C,
  Qv_GetActionStoredSize = 0x138901A4,  // () -> bytes the step needs stored
  Qv_GetActionMemorySize = 0x138901AE,  // () -> bytes the step holds (64-bit word)
  Qv_TakeActionSnapshot = 0x138901B8,   // (0 or QvActionFlag_Barrier) -> 1, 0 when the copy fails
  Qv_RestoreActionSnapshot = 0x138901CC,  // () -> 1, 0 without a snapshot or when a resize fails
  Qv_GetActionSnapshot = 0x13890226,
  Qv_GetActionPaintTarget = 0x1389023A,
  // Root method every action answers: frees its undo data (the argument is
  // a byte limit, unused by most); the bytes it released, or 0.
  Qv_ReleaseObjectMemory = 0x10280,
};

// Flags of Qv_SetActionFlags.
enum : ULONG {
  QvActionFlag_UndoWithNext = 0x200,
  QvActionFlag_Barrier = 0x400,
  QvActionFlag_NoUndo = 0x800,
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
  QvClassID_PositionAction = 0x13A10000,
  QvClassID_PointAction = 0x138F0000,

  // ModeAction takes the mode name through the Image id Qv_SetLayerMode.
  Qv_SetColourActionRGB = 0x1396000A,   // ColourAction: first colour 0x00BBGGRR
  Qv_SetColourActionNewRGB = 0x1396001E,
  Qv_SetColourActionFloat = 0x13960032,
  Qv_SetColourActionNewFloat = 0x1396003C,
  Qv_SetMediaActionName = 0x100068,     // MediaSettingsAction: the media name
  Qv_SetFrameActionFrame = 0x13A5000A,     // FrameAction: the frame to show (negative -> 0)
  Qv_GetFrameActionFrame = 0x13A50014,
  Qv_SetFrameActionOldFrame = 0x13A5001E,  // the frame undo goes back to
  Qv_SetFrameActionFlags = 0x13A50028,     // QvFrame_FixEachFrame | QvFrame_WriteChanges
  Qv_GetFrameActionFlags = 0x13A50032,
  Qv_SetCollapseActionMethod = 0x139B000A,  // CollapseAction: 0x100046 or 0x100456
  Qv_GetCollapseActionMethod = 0x139B0014,
  Qv_SetFillActionOperand = 0x139A000A,     // FillImageAction: the fill operand; ApplyModeAction: the mode object
  Qv_GetFillActionOperand = 0x139A0014,
  Qv_SetPositionActionMode = 0x13A1001E,    // PositionAction: 0 layer, 2 secondary, 3 alpha, 4 both
  Qv_GetPositionActionMode = 0x13A10028,
  Qv_SetTransformActionFlags = 0x139D0032,
  Qv_SetTransformActionWidth = 0x139D0046,
  Qv_SetTransformActionHeight = 0x139D005A,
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

// The global fill settings kept in the image base (32 bytes).
struct Qv_Gradient {
  ULONG words[6];
  ULONG edge_mode;
  WORD opacity;     // 255 at start-up
  UWORD subpixel;
};
static_assert(sizeof(Qv_Gradient) == 32);

// The cache of loaded sequence frames; its inside belongs to the frame code.
struct Qv_FrameCache;
