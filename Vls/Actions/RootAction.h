// RootAction (class id 0x13890000, version 2, superclass Group): one editing
// step of an image, and the base part of every other action class.
//
// An action records what a step did - the image and layer, the points the
// user gave (PointAction objects in a point group, in order), the button
// (qualifier), its flags word - and performs it for good, previews it, undoes
// and redoes it. RootAction itself is the stroke: by the point style in the
// flags word it draws its points through the image's paint medium as a
// polyline (freehand, line, closed), a quadratic curve, or fills them as a
// polygon with its own copy of the fill gradient (Vls/lib/draw/fillpolygon.h).
// Its Group part is the action's row in the history list.
//
// The method ids are listed once in Vls/lib/record/actionids.h (the image
// core sends them too). What each does:
//
// | method                        | argument        | result / effect                                    |
// |-------------------------------|-----------------|----------------------------------------------------|
// | Qv_SetActionName / Get        | text (kept)     | the display name ("RootAction" at first)           |
// | Qv_PerformAction / Preview    | -               | 1; draws the points by style, final / preview      |
// | Qv_SetActionLayer / Image     | Qv_Image *      | the layer worked on / the image it belongs to      |
// | Qv_BeginActionEdit            | -               | 0; the layer's edited action, outline shown        |
// | Qv_EndActionEdit              | -               | 0; outline removed, edited action cleared          |
// | Qv_SetActionX/Y/Width/Height  | value           | sets one box word (through Qv_SetActionBox)        |
// | Qv_SetActionBox               | tag list        | 0; the box words named by the tags                 |
// | Qv_ComputeActionBox           | -               | 0; the box from the points                         |
// | Qv_GetActionBox               | -               | LONG[4] x, y, width, height                        |
// | Qv_MoveActionPoints           | dx, dy          | 1; every point moved, box recomputed               |
// | Qv_SetActionRotation          | angle           | 1; the box recomputed (points ignore it)           |
// | Qv_SetActionFlags / Get       | word (stored)   | point style and flags; a pure style names the step |
// | Qv_SetActionQualifier / Get   | 1, 2 (stored)   | the button; set it before the flags               |
// | Qv_AddActionPoint             | tag list        | the new PointAction, or 0                          |
// | Qv_AddActionPointAndDraw      | tag list        | the same; a freehand stroke draws the new segment  |
// | Qv_GetActionPoints            | -               | the point group, or 0 before the first point       |
// | Qv_SetActionDrawFlags / Get   | QvMediaDraw_    | the draw flags every stroke starts with            |
// | Qv_DrawActionOutline          | -               | 0; outline and handles painted over the view       |
// | Qv_UndoAction                 | -               | 1; the history owner's replay_needed + 1           |
// | Qv_RedoAction                 | -               | performs the top object again                      |
// | Qv_GetActionStoredSize        | -               | points x 44 + 4                                    |
// | Qv_GetActionMemorySize        | -               | stored size + the snapshot's bytes (64-bit)        |
// | Qv_TakeActionSnapshot         | 0 or 0x400      | 1, or 0 when the copy fails                        |
// | Qv_FreeActionSnapshot         | -               | 1                                                  |
// | Qv_RestoreActionSnapshot      | -               | 1, or 0 without snapshot or when a resize fails    |
// | Qv_SetActionUndoable / Get    | 0, 1            |                                                    |
// | Qv_SetActionSymmetry / Get    | N               | N rotated copies of every segment                  |
// | Qv_SetActionPaintTarget / Get | QvTarget_ bits  | layer (1) or the image's selection (2)             |
// | Qv_GetActionGradient          | -               | the action's Qv_Gradient (writable)                |
// | Qv_KeepActionLayers           | -               | 1; copies of the layers as the step left them      |
// | Qv_RestoreActionLayer         | replayed record | 1 when its kept copy was put back, else 0          |
// | Qv_GetActionKeptSize          | -               | bytes of the kept layer copies (64-bit)            |
// | Qv_FreeActionLayers           | -               | the bytes of the kept copies freed                 |
//
// Toolkit ids answered: Qv_AddTail (a PointAction joins the point group,
// anything else the Group part), Qv_Select/DeselectObject(At) (the row of
// the history list: frame 2, the layer's edited action, Qv_ActionSelected /
// Qv_ActionDeselected on the image base's root image), Qv_StoreChildObjects
// (the points follow the action in stored text), Qv_ReleaseObjectMemory
// (frees the snapshot: no longer undoable; the bytes released; a step
// keeping layers without a snapshot is made not undoable, releasing 0).
//
// Barriers: a step that changes the geometry or depth of every layer (a
// crop, a turn, a scale, a depth change) keeps, once performed, a copy of
// each layer as it left it. Replay stops at the newest barrier, so a layer
// rebuilt after the step starts from that copy: the strokes made before the
// step stay as the step turned, cut or scaled them. The copies count
// against the undo budget (but for those of the newest step keeping any,
// which a rebuild starts from now): a step the budget reaches can no
// longer be undone, and the copies of the steps older than a barrier that
// cannot be undone go, as no rebuild can reach them any more.
//
// Stroke rules: an action without points draws nothing; a curve needs three
// points; with symmetry N each segment is drawn N times, turned by 360 / N
// degrees about the image centre. The stroke is drawn into the layer (an
// image layer stands for its paint layer) or, with paint target 2, into the
// image's selection. A polygon of four points that is an axis-aligned
// rectangle is filled at whole pixels; other flat fills have smooth edges.
// The second button's polygon removes coverage.
//
// The outline of an edited action is an overlay: Begin and End ask the view
// to redraw the outline's area, and the view's redraw paints the outline on
// top with Qv_DrawActionOutline (solid pens, never XOR into the window).
//
// Threads: an action runs on its image's thread or on the window thread of
// the view that sends tool input; strokes rely on the medium's own lock.
#pragma once

#include "Qv/main.h"
#include "Vls/lib/record/actionids.h"

struct Qv_Image;
struct Qv_KeptLayers;
struct QvTabletData;

struct Qv_RootActionObject {
  Qv_Object header;
  ULONG top;              // outermost object of the composition (refreshed every call)
  ULONG tool;             // the tool that made the action
  IPTR user_data;
  CONST_STRPTR name;      // display name, not owned
  Qv_Image *image;        // the image the step belongs to
  Qv_Image *layer;        // the layer it works on
  Qv_Image *snapshot;     // undo copy of the image, owned; 0 none
  ULONG snapshot_lent_to; // handle of the image whose snapshot field names it (a resize's); 0 none
  Qv_KeptLayers *kept_layers;  // the layers as a barrier step left them, owned; 0 none
  LONG box[4];            // x, y, width, height in layer pixels
  ULONG points;           // Group of PointAction objects; 0 until the first point
  ULONG flags;            // point style (low byte) and QvActionFlag_ bits
  ULONG qualifier;        // 1 first button, 2 second
  ULONG draw_flags;       // QvMediaDraw_ bits of every stroke
  ULONG undoable;         // 1 while the step can be undone
  ULONG symmetry;         // rotated copies of every segment; 0 plain
  ULONG paint_target;     // QvTarget_Layer or QvTarget_Selection
  Qv_Gradient gradient;   // fill settings of filled polygons
  ULONG selected;         // 1 while the row is the history list's selected row
  LONG outline[4];        // layer area the shown outline covers (x1, y1, x2, y2); x2 < x1 none
};

// The dispatcher, exported for class libraries that build on actions.
IPTR Qv_DoRootActionClassMethod(Qv_Object *object, ULONG id, IPTR *args);

// Builds the RootAction part of an action subclass (its MakeSuper): a
// RootAction with the toolbar picture, the class's flags word and a label
// showing the kind's short word in the history row; 0 on failure.
ULONG Qv_NewRootActionPart(CONST_STRPTR icon, ULONG flags, CONST_STRPTR label);

// The pressure word a point keeps for input with the given pen pressure
// (0..255 in the top byte, spread over the word so that 255 is 0xFFFFFFFF,
// full pressure); -1 (mouse input, no pen) gives 0, "no pressure", which
// the medium paints at full pressure.
ULONG Qv_ActionPressureWord(LONG pressure);
