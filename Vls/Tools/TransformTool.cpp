// TransformTool (see TransformTool.h).
//
// The tool computes no matrix: every press records a new four-corner
// TransformAction whose points start at the layer's corners as placed, and
// each drag step moves the caught corner (or all four) and performs the
// step again, so the compositor shows the layer through its new placement
// at once. A free corner stops where the frame would fold (a corner turned
// inwards, or crossed sides): no placement maps the target onto such a
// shape, and the compositor would show it outside its frame (the same
// rule as the action-point tool's convex mode). The step is the layer's
// edited step: the view's redraw paints its frame and corner handles in
// the overlay. A press grabs the pointer until the button comes up; a
// press that moved nothing leaves no step.
//
// The options' x and y fields show the left and top of the target's
// frame after every drag and move the target there when typed into; below
// them the target and the mode are chosen. The tool starts on the layer
// with free corners, as it worked before the mode could be chosen.
//
// Left while a drag is pending (the tool deselected, another tool
// chosen), the drag ends there: a step that moved something stays in the
// history as it stands, one that moved nothing leaves it, and the frame's
// outline goes away with the tool.
//
// Input runs on the view's window thread, which holds the image's lock.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/MutualExclude.h"
#include "Qv/Root.h"
#include "Qv/StringEdit.h"
#include "Vls/Tools/PositionActionTool.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/TransformTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/Tools/toolframe.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

enum : ULONG { kMoveFrame = 0, kRectangleCorners = 1, kFreeCorners = 2 };

struct Qv_TransformToolObject {
  Qv_Object header;
  ULONG action;        // the step being dragged, 0 none
  Qv_Image *image;     // its image
  int corner;          // the corner dragged (0..3), -1 all four
  LONG from_x, from_y; // the pointer at the last event, image pixels
  LONG xy[8];          // the step's corners: top-left, top-right, bottom-right, bottom-left
  bool moved;
  ULONG x_edit, y_edit;  // the frame's left and top
  ULONG target;          // QvTransformTarget_
  ULONG mode;            // kMoveFrame, kRectangleCorners or kFreeCorners
  ULONG target_rows, mode_rows;
  char combined[64];     // the label of the secondary-and-alpha row
};

Qv_TransformToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_TransformToolObject *>(object); }

// The corners of a placement of an image of the size, in the step's order.
void CornersOf(const Qv_ImagePos &p, LONG width, LONG height, LONG *xy) {
  if (p.flags & QV_IMAGEPOS_PROJECTIVE) {
    const LONG *c = p.corners;  // top-left, top-right, bottom-left, bottom-right
    const LONG out[8] = {c[0], c[1], c[2], c[3], c[6], c[7], c[4], c[5]};
    std::copy(out, out + 8, xy);
    return;
  }
  const LONG x2 = p.x + width - 1, y2 = p.y + height - 1;
  const LONG out[8] = {p.x, p.y, x2, p.y, x2, y2, p.x, y2};
  std::copy(out, out + 8, xy);
}

// The corners of what the target places, as placed; false when the image
// has no such thing (no selection, no secondary or alpha image). A placed
// image missing from its placement is the image's size, as the step takes it.
bool TargetCorners(const Qv_Image *image, ULONG target, LONG *xy) {
  const Qv_Image *layer = image->current_layer;
  if (!layer) return false;
  const Qv_Image *paint = layer->paint_layer ? layer->paint_layer : layer;
  auto corners = [&](const Qv_ImagePos &pos, const Qv_Image *placed) {
    if (!placed) return false;
    CornersOf(pos, LONG(placed->width), LONG(placed->height), xy);
    return true;
  };
  switch (target) {
    case QvTransformTarget_Layer: return corners(layer->pos, layer);
    case QvTransformTarget_Selection: return corners(image->selection_pos, image->selection);
    case QvTransformTarget_Secondary:
    case QvTransformTarget_SecondaryAndAlpha: return corners(paint->secondary_pos, paint->secondary_image);
    case QvTransformTarget_Alpha: return corners(paint->alpha_pos, paint->alpha_image);
    default: return false;
  }
}

ULONG NewStep(Qv_TransformToolObject *self, Qv_Image *image) {
  Qv_Image *layer = image->current_layer;
  if (!layer || !TargetCorners(image, self->target, self->xy)) return 0;
  const ULONG action = Qv_CreateObject("TransformAction", Qv_SetActionImage, image, Qv_SetActionTool,
                                       self->header.Handle, Qv_SetTransformActionFlags, QvTransform_FourCorner,
                                       Qv_SetTransformActionTarget, self->target, QvTAG_Done);
  if (!action) return 0;
  Qv__WriteActionPoints(action, self->xy, 4);
  Qv_AddLayerAction(layer, action, 0);
  self->action = action;
  self->image = image;
  self->moved = false;
  return action;
}

// A step that moved nothing leaves the history again.
void Forget(Qv_TransformToolObject *self) {
  const ULONG action = self->action;
  self->action = 0;
  Qv__DiscardToolStep(action, self->image);
}

void Press(Qv_TransformToolObject *self, Qv_Image *image, const Qv_InputEvent *e, LONG x, LONG y) {
  if (!NewStep(self, image)) return;
  self->corner = self->mode == kMoveFrame ? -1 : Qv__ToolHandleAt(image, self->xy, 4, e->MouseX, e->MouseY);
  self->from_x = x, self->from_y = y;
  Qv_DoMethod(self->header.Handle, Qv_GrabToolPointer, image);
  Qv__ShowToolFrame(self->action, self->xy);
}

// Whether the corners make a quadrilateral the target can be placed on:
// one that no corner turns inwards and whose sides do not cross. On any
// other the placement's matrix folds the target, and the compositor would
// show it outside its frame.
bool Placeable(const LONG *xy) {
  std::vector<Qv_ActionPoint> corners;
  for (int i = 0; i < 4; ++i) corners.push_back({xy[2 * i], xy[2 * i + 1]});
  return Qv_IsConvexQuadrangle(corners);
}

void Follow(Qv_TransformToolObject *self, LONG x, LONG y) {
  const LONG dx = x - self->from_x, dy = y - self->from_y;
  if (dx == 0 && dy == 0) return;
  LONG moved[8];
  std::copy(self->xy, self->xy + 8, moved);
  for (int i = 0; i < 4; ++i) {
    if (self->corner >= 0 && self->corner != i) continue;
    moved[2 * i] += dx;
    moved[2 * i + 1] += dy;
  }
  if (self->corner >= 0 && self->mode == kRectangleCorners) Qv__KeepToolRectangle(moved, self->corner);
  // A free corner stops where the frame would fold; it follows the pointer
  // again from there once the pointer leads it back.
  if (self->corner >= 0 && self->mode == kFreeCorners && !Placeable(moved)) return;
  std::copy(moved, moved + 8, self->xy);
  self->from_x = x, self->from_y = y;
  self->moved = true;
  Qv__WriteActionPoints(self->action, self->xy, 4);
  Qv_DoMethod(self->action, Qv_PerformAction);
  Qv_DoMethod(self->action, Qv_BeginActionEdit);
}

void ShowPosition(Qv_TransformToolObject *self, const LONG *xy) {
  Qv_QuietSets quiet;
  if (self->x_edit) Qv_DoMethod(self->x_edit, Qv_SetNumericValue, qv::ToWord(std::min(xy[0], xy[4])));
  if (self->y_edit) Qv_DoMethod(self->y_edit, Qv_SetNumericValue, qv::ToWord(std::min(xy[1], xy[5])));
}

void EndDrag(Qv_TransformToolObject *self) {
  ShowPosition(self, self->xy);
  Qv_DoMethod(self->header.Handle, Qv_ReleaseToolPointer);
  if (!self->moved) Forget(self);
  self->action = 0;
}

IPTR HandleInput(Qv_TransformToolObject *self, Qv_Image *image, const Qv_InputEvent *e) {
  if (!image || !e) return 2;
  const LONG x = Qv_ToolWindowToImageX(image, e->MouseX), y = Qv_ToolWindowToImageY(image, e->MouseY);
  if (self->action) {
    if (Qv_ToolDragEnds(e)) return EndDrag(self), 1;
    if (Qv__IsMove(e) && self->image == image) return Follow(self, x, y), 1;
    return 2;
  }
  Qv_DoMethod(self->header.Handle, Qv_SetToolPointer, QvToolPointer_Crosshair);
  if (Qv__IsLeftDown(e) && image->current_layer) {
    Press(self, image, e, x, y);
    return 1;
  }
  return 2;
}

// The current layer of the active image back on its own rectangle, as a step.
IPTR Reset(Qv_TransformToolObject *self) {
  Qv_Image *image = Qv__GetActiveImage();
  if (!image || !image->current_layer || self->action) return 0;
  if (!NewStep(self, image)) return 0;
  const ULONG action = self->action;
  self->action = 0;
  return Qv_DoMethod(action, Qv_ResetTransformAction);
}

// A typed left or top: the layer's frame moves there as one step.
IPTR Edit(Qv_TransformToolObject *self, bool x_edit, LONG value) {
  if (self->action) return 0;
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  if (!image) return 0;
  IPTR moved = 0;
  if (LONG xy[8]; TargetCorners(image, self->target, xy)) {
    const LONG dx = x_edit ? value - std::min(xy[0], xy[4]) : 0, dy = x_edit ? 0 : value - std::min(xy[1], xy[5]);
    if ((dx || dy) && NewStep(self, image)) {
      for (int i = 0; i < 4; ++i) self->xy[2 * i] += dx, self->xy[2 * i + 1] += dy;
      Qv__WriteActionPoints(self->action, self->xy, 4);
      moved = Qv_DoMethod(self->action, Qv_PerformAction) ? 1 : 0;
      self->action = 0;
    }
  }
  Qv_UnlockImage(image, QvImageLock_Shared);
  return moved;
}

// The frame of this tool's step being edited on the active image goes away
// with the tool; the step stays as it stands.
void HideFrame(Qv_TransformToolObject *self) {
  Qv_Image *image = Qv__GetActiveImage();
  Qv_Image *layer = image ? image->current_layer : nullptr;
  const ULONG edited = layer ? layer->edited_action : 0;
  if (edited && ULONG(Qv_DoMethod(edited, Qv_GetActionTool)) == self->header.Handle)
    Qv_DoMethod(edited, Qv_EndActionEdit);
}

IPTR DoTransformTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_TransformToolObject *self = Self(object);
  switch (id) {
    case Qv_HandleToolInput:
      return HandleInput(self, Qv__ToolInputImage(args[0]), reinterpret_cast<const Qv_InputEvent *>(args[1]));
    case Qv_ResetTransformTool: return Reset(self);
    case Qv_TransformToolEditX: return Edit(self, true, Qv_WordToLONG(args[0]));
    case Qv_TransformToolEditY: return Edit(self, false, Qv_WordToLONG(args[0]));
    case Qv_SetTransformToolTarget:
      self->target = std::min<ULONG>(ULONG(args[0]), QvTransformTarget_SecondaryAndAlpha);
      return 0;
    case Qv_SetTransformToolMode: self->mode = std::min<ULONG>(ULONG(args[0]), kFreeCorners); return 0;
    case Qv_GetToolUsesBrush: return 0;
    case Qv_DeselectObject:
      if (self->action) EndDrag(self);
      HideFrame(self);
      return Qv_DoMethodA(object->SuperHandle, id, args);
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

ULONG MakeTransformToolPart(TagItem *) { return Qv_NewRootToolPart(306, {"Data/Images/ToolBar/Position"}); }

// The options panel: the frame's left and top; Reset puts the layer back
// on its own rectangle; the target and the mode. The fields come first, so
// that they stand at the top of a short panel.
bool TransformTool_Setup(Qv_Object *object, TagItem *) {
  Qv_TransformToolObject *self = Self(object);
  ULONG reset = 0;
  self->mode = kFreeCorners;
  std::snprintf(self->combined, sizeof self->combined, "%s+%s", Qv_GetCatalogString(5, "Secondary"),
                Qv_GetCatalogString(4, "Alpha"));
  const ULONG panel = Qv_CreateObjects(0, Qv_TokenVGroup,
                                         Qv_TokenHGroup, Qv_TokenLabel, Qv_ToolText(7),
                                           Qv_TokenChild, "StringEdit", Qv_SetStringEditFlags, Qv_StringEditNumeric,
                                             Qv_TokenStoreHandle, &self->x_edit, Qv_TokenEnd,
                                         Qv_TokenEnd,
                                         Qv_TokenHGroup, Qv_TokenLabel, Qv_ToolText(8),
                                           Qv_TokenChild, "StringEdit", Qv_SetStringEditFlags, Qv_StringEditNumeric,
                                             Qv_TokenStoreHandle, &self->y_edit, Qv_TokenEnd,
                                         Qv_TokenEnd,
                                         Qv_TokenChild, "Button", Qv_SetLabel, Qv_ToolText(158),
                                           Qv_TokenStoreHandle, &reset, Qv_TokenEnd,
                                         Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(130, "Position"),
                                           Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->target_rows,
                                             Qv_TokenLabel, Qv_GetCatalogString(1, "Layer"), Qv_TokenLabel, "Selection",
                                             Qv_TokenLabel, Qv_GetCatalogString(5, "Secondary"),
                                             Qv_TokenLabel, Qv_GetCatalogString(4, "Alpha"), Qv_TokenLabel, self->combined,
                                           Qv_TokenEnd,
                                         Qv_TokenEnd,
                                         Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(70, "Mode"),
                                           Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->mode_rows,
                                             Qv_TokenLabel, Qv_GetCatalogString(130, "Position"),
                                             Qv_TokenLabel, Qv_GetCatalogString(216, "Rectangle"),
                                             Qv_TokenLabel, Qv_GetCatalogString(444, "Free"),
                                           Qv_TokenEnd,
                                         Qv_TokenEnd,
                                       Qv_TokenEnd, 0);
  if (!panel) self->x_edit = self->y_edit = 0;
  if (panel) {
    if (self->x_edit)
      Qv_AddNotify(self->x_edit, Qv_SetNumericValue, Qv_EveryValue, object->Handle, 2, Qv_TransformToolEditX, Qv_TriggerValue);
    if (self->y_edit)
      Qv_AddNotify(self->y_edit, Qv_SetNumericValue, Qv_EveryValue, object->Handle, 2, Qv_TransformToolEditY, Qv_TriggerValue);
    Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, panel);
    if (reset) Qv_AddNotify(reset, Qv_ButtonPressed, Qv_EveryValue, object->Handle, 1, Qv_ResetTransformTool);
    if (self->target_rows) {
      Qv_DoMethod(self->target_rows, Qv_SetObjectName, IPTR("TransformTarget"));
      Qv_AddNotify(self->target_rows, Qv_SetMutualExcludeActive, Qv_EveryValue, object->Handle, 2,
                   Qv_SetTransformToolTarget, Qv_TriggerValue);
    }
    if (self->mode_rows) {
      Qv_DoMethod(self->mode_rows, Qv_SetObjectName, IPTR("TransformMode"));
      Qv_DoMethod(self->mode_rows, Qv_SetMutualExcludeActive, self->mode);
      Qv_AddNotify(self->mode_rows, Qv_SetMutualExcludeActive, Qv_EveryValue, object->Handle, 2,
                   Qv_SetTransformToolMode, Qv_TriggerValue);
    }
  }
  Qv_DoMethod(object->SuperHandle, Qv_SetToolPointer, QvToolPointer_Crosshair);
  Qv_ConnectToolButton(object->Handle, Qv_ToolButtonOf(object), false);
  Self(object)->corner = -1;
  return true;
}

void TransformTool_Release(Qv_Object *object) {
  Qv_TransformToolObject *self = Self(object);
  if (self->action && !self->moved) Forget(self);
}

constexpr qv::ClassInfo kTransformToolInfo{.Name = "TransformTool",
                                           .Super = "RootTool",
                                           .ClassID = QvClassID_TransformTool,
                                           .InstanceSize = sizeof(Qv_TransformToolObject),
                                           .Do = DoTransformTool,
                                           .Setup = TransformTool_Setup,
                                           .Release = TransformTool_Release,
                                           .MakeSuper = MakeTransformToolPart,
                                           .Credit = "Vellichrome transform tool"};
using TransformToolClass = qv::ClassOf<kTransformToolInfo>;

}  // namespace

ULONG Qv_InitTransformToolClass(Qv_GlobalData *gd) { return TransformToolClass::Init(gd); }
void Qv_CleanupTransformToolClass() { TransformToolClass::Cleanup(); }
