// What the shapes drawn in one drag share (LineTool, RectangleTool,
// EllipseTool): the press over the view starts the shape at the pointer's
// layer position, moves change its extent (Shift constrains it), the
// release records the shape as one step and performs it, and the other
// button, Escape, the window losing the input or the tool being deselected
// cancel it.
//
// While it is dragged the shape is the step itself, not yet recorded: its
// outline is the layer's edited step, painted by the view's redraw over the
// pixels (the view's overlay), so that nothing is ever drawn with XOR into
// the window and erasing it redraws exactly what was under it. The pointer
// is grabbed for the drag and let go on every way out.
#pragma once

#include <functional>
#include <vector>

#include "Vls/Tools/RootTool.h"

struct Qv_ImageView;

using Qv_ShapePoints = std::vector<std::pair<LONG, LONG>>;

// What a shape tool says about its shape.
struct Qv_ShapeKind {
  // The shape's points for the start and the extent.
  Qv_ShapePoints (*points)(LONG x, LONG y, LONG dx, LONG dy);
  // Shift held: the extent made regular (a square, a circle, a line at a
  // multiple of 45 degrees).
  void (*constrain)(LONG *dx, LONG *dy);
  LONG first_extent;         // the extent at the press (0 or 1)
  bool raise_zero_on_moves;  // moves keep each extent component at least 1 away from 0
};

// The drag in progress of one tool.
struct Qv_ShapeDrag {
  ULONG button;   // 0 none, 1 first, 2 second
  LONG x, y;      // start (layer position)
  LONG dx, dy;    // extent
  ULONG style;    // the step's point style
  ULONG action;   // the step being dragged
};

// One input event for the drag of `tool` (its outermost handle) with the
// style and display names the step gets when it is started (names: catalog
// entries for the first and second button, 0 for the style's own name).
// Returns 1 when the other button or Escape cancelled the drag (the view
// leaves the event alone), else 2.
IPTR Qv_ShapeDragInput(ULONG tool, Qv_ShapeDrag *drag, const Qv_ShapeKind &kind, ULONG style, ULONG name_first,
                       ULONG name_second, Qv_Image *image, const Qv_InputEvent *event);

// Ends a drag without recording anything.
void Qv_ShapeDragCancel(ULONG tool, Qv_ShapeDrag *drag);

// ---- a shape's step while it is shaped (every shape tool) -----------------------------

// A new step of the tool for the button (1 or 2) with the point style and
// display name (catalog entry, 0 for the style's own name) on the layer,
// shown without point handles; the pointer is grabbed for the image's
// view. 0 when it cannot be made.
ULONG Qv_StartShapeStep(ULONG tool, ULONG button, ULONG style, ULONG name, Qv_Image *image, Qv_Image *layer);
// Shows the step with new points in the view's overlay.
void Qv_ShowShapeStep(ULONG action, const Qv_ShapePoints &points);
// Gives the step its final points and style, lets the pointer go, records
// the step on the layer and performs it (a step that cannot be recorded
// is disposed).
void Qv_RecordShapeStep(ULONG tool, ULONG action, ULONG style, const Qv_ShapePoints &points, Qv_Image *layer);
// Takes the step out of the overlay, disposes it and lets the pointer go.
void Qv_DiscardShapeStep(ULONG tool, ULONG action);
// Takes the step (0: none) out of the overlay and disposes it, as its tool
// goes.
void Qv_DropShapeStep(ULONG action);

// Escape, or the window made inactive, ends the shape in progress wherever
// it stands: for those events `cancel` runs when a shape is in progress
// (`busy`), and the answer is what the tool returns (1 when Escape ended a
// shape, so that the view leaves the key alone; else 2). 0 for any other
// event.
IPTR Qv_EndShapeOnEscape(const Qv_InputEvent *event, bool busy, const std::function<void()> &cancel);

// What an input event comes to for a shape placed click by click (curve,
// polygon): the current layer, the pointer's layer position, the image's
// current view, and the mouse button pressed (1 first, 2 second, 0 none)
// or released.
struct Qv_ShapeInput {
  Qv_Image *layer;
  LONG x, y;
  const Qv_ImageView *view;
  ULONG pressed;
  bool released;
};
// Reads the event for a tool whose step in progress is `action` (0 none);
// false when the shape has nothing to do with it: no current layer, or a
// step on another layer (another image's view).
bool Qv_ReadShapeInput(Qv_Image *image, ULONG action, const Qv_InputEvent *event, Qv_ShapeInput *in);

// Replaces a step's points (pressure word: none).
void Qv_SetShapePoints(ULONG action, const Qv_ShapePoints &points);

// ---- the shape tool classes' common part ------------------------------------------------

// What a shape tool class is: its shape, and either one style (line) or the
// two-state button's outlined and filled styles with their step names
// (catalog entries, first and second button).
struct Qv_ShapeToolInfo {
  Qv_ShapeKind kind;
  bool two_state;
  ULONG style;                 // one-state tools
  ULONG outlined_names[2];     // two-state tools, button state 1: QvActionStyle_Closed
  ULONG filled_names[2];       // state 2: QvActionStyle_Filled
};

struct Qv_ShapeToolObject {
  Qv_Object header;  // header.SuperHandle: the RootTool part
  ULONG button;
  Qv_ShapeDrag drag;
  Qv_FilledToolState filled;
};

// The dispatcher of a shape tool class: Qv_HandleToolInput (the drag),
// Qv_GetToolUsesBrush (two-state tools: not for filled shapes),
// Qv_SetToolButtonState (two-state tools), Qv_DeselectObject (a drag is
// cancelled first); everything else goes to the RootTool part.
IPTR Qv_DoShapeTool(Qv_Object *object, ULONG id, IPTR *args, const Qv_ShapeToolInfo &info);
// The tool button of a shape tool (two-state: outlined and filled) with
// the crosshair pointer, the tool painting with the brush; 0 when it
// cannot be made.
ULONG Qv_SetupShapeButton(Qv_Object *object, bool two_state);
// Setup and Release of a shape tool class.
bool Qv_SetupShapeTool(Qv_Object *object, const Qv_ShapeToolInfo &info);
void Qv_ReleaseShapeTool(Qv_Object *object);
