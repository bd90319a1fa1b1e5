// TransformTool (see TransformTool.h).
//
// The tool computes no matrix: every press records a new four-corner
// TransformAction whose points start at the target's corners as placed,
// selects it in the history and hands the press to an embedded
// action-point tool, which drags the step's corners (or all four) with the
// handles its outline shows and performs the step after every drag step,
// so the compositor shows the target through its new placement at once.
// The mode chosen in the panel is the action-point tool's: the whole frame
// moves, corners keep the frame a rectangle, or corners move freely and
// stop where the frame would fold (no placement maps the target onto a
// quadrilateral turned inside out). Between drags the selected step's
// handles set the pointer's shape. A press that moved nothing leaves no
// step.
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

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/ListTree.h"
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

struct Qv_TransformToolObject {
  Qv_Object header;
  ULONG action_tool;   // the embedded action-point tool: drags the step's corners
  ULONG step;          // the step a press made, until its drag ends; 0 none
  ULONG before;        // the step selected before it, 0 none
  Qv_Image *image;     // its image
  LONG at_press[8];    // its corners at the press: top-left, top-right, bottom-right, bottom-left
  ULONG x_edit, y_edit;  // the frame's left and top
  ULONG target;          // QvTransformTarget_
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

// The history's selected step when it is a transform step.
ULONG SelectedStep(Qv_Image *image) {
  const Qv_Image *root = image ? Qv_RootImageOf(image) : nullptr;
  const ULONG active = root && root->history ? ULONG(Qv_DoMethod(root->history, Qv_GetListTreeActiveItem)) : 0;
  return active && Qv_GetObjectClassID(active) == QvClassID_TransformAction ? active : 0;
}

// A new step on the target's corners, recorded on the current layer and
// selected in the history, where the action-point tool finds it.
ULONG NewStep(Qv_TransformToolObject *self, Qv_Image *image) {
  Qv_Image *layer = image->current_layer;
  if (!layer || !TargetCorners(image, self->target, self->at_press)) return 0;
  const ULONG action = Qv_CreateObject("TransformAction", Qv_SetActionImage, image, Qv_SetActionTool,
                                       self->header.Handle, Qv_SetTransformActionFlags, QvTransform_FourCorner,
                                       Qv_SetTransformActionTarget, self->target, QvTAG_Done);
  if (!action) return 0;
  Qv__WriteActionPoints(action, self->at_press, 4);
  self->before = SelectedStep(image);
  Qv_AddLayerAction(layer, action, 0);
  Qv_DoMethod(action, Qv_SelectObject);
  return action;
}


void ShowPosition(Qv_TransformToolObject *self, ULONG action) {
  LONG xy[8];
  if (Qv__ReadActionPoints(action, xy, 4) < 4) return;
  Qv_QuietSets quiet;
  if (self->x_edit) Qv_DoMethod(self->x_edit, Qv_SetNumericValue, qv::ToWord(std::min(xy[0], xy[4])));
  if (self->y_edit) Qv_DoMethod(self->y_edit, Qv_SetNumericValue, qv::ToWord(std::min(xy[1], xy[5])));
}

bool Moved(const Qv_TransformToolObject *self) {
  LONG xy[8];
  return Qv__ReadActionPoints(self->step, xy, 4) == 4 && !std::equal(xy, xy + 8, self->at_press);
}

// The drag is over: a step that moved nothing leaves the history again,
// and the step selected before it is again, its frame shown.
void EndStep(Qv_TransformToolObject *self) {
  const ULONG step = self->step;
  const bool moved = Moved(self);
  self->step = 0;
  if (moved) return ShowPosition(self, step);
  Qv_DoMethod(step, Qv_DeselectObject);
  Qv__DiscardToolStep(step, self->image);
  if (self->before) Qv_DoMethod(self->before, Qv_SelectObject);
}

bool Dragging(const Qv_TransformToolObject *self) {
  return self->action_tool && Qv_DoMethod(self->action_tool, Qv_GetPositionActionToolDragging);
}

// The action-point tool takes the event; its pointer is the tool's.
void Hand(Qv_TransformToolObject *self, IPTR image_handle, const Qv_InputEvent *e) {
  Qv_DoMethod(self->action_tool, Qv_HandleToolInput, image_handle, e);
  const ULONG code = ULONG(Qv_DoMethod(self->action_tool, Qv_GetToolPointer));
  Qv_DoMethod(self->header.Handle, Qv_SetToolPointer, code == QvActionPointer_None ? QvToolPointer_Crosshair : code);
}

IPTR HandleInput(Qv_TransformToolObject *self, IPTR image_handle, const Qv_InputEvent *e) {
  Qv_Image *image = Qv__ToolInputImage(image_handle);
  if (!image || !e || !self->action_tool) return 2;
  if (self->step) {
    Hand(self, image_handle, e);
    if (!Dragging(self)) EndStep(self);
    return 1;
  }
  if (Qv__IsLeftDown(e) && image->current_layer) {
    if (!(self->step = NewStep(self, image))) return 2;
    self->image = image;
    Hand(self, image_handle, e);
    if (!Dragging(self)) EndStep(self);  // not over the view
    return 1;
  }
  if (!SelectedStep(image)) {
    Qv_DoMethod(self->header.Handle, Qv_SetToolPointer, QvToolPointer_Crosshair);
    return 2;
  }
  Hand(self, image_handle, e);
  return 1;
}

// The current layer of the active image back on its own rectangle, as a step.
IPTR Reset(Qv_TransformToolObject *self) {
  Qv_Image *image = Qv__GetActiveImage();
  if (!image || !image->current_layer || self->step) return 0;
  const ULONG action = NewStep(self, image);
  return action ? Qv_DoMethod(action, Qv_ResetTransformAction) : 0;
}

// A typed left or top: the target's frame moves there as one step.
IPTR Edit(Qv_TransformToolObject *self, bool x_edit, LONG value) {
  if (self->step) return 0;
  Qv_Image *image = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
  if (!image) return 0;
  IPTR moved = 0;
  if (LONG xy[8]; TargetCorners(image, self->target, xy)) {
    const LONG dx = x_edit ? value - std::min(xy[0], xy[4]) : 0, dy = x_edit ? 0 : value - std::min(xy[1], xy[5]);
    if (const ULONG action = dx || dy ? NewStep(self, image) : 0) {
      Qv_DoMethod(action, Qv_EndActionEdit);
      Qv_DoMethod(action, Qv_MoveActionPoints, qv::ToWord(dx), qv::ToWord(dy));
      Qv_DoMethod(action, Qv_BeginActionEdit);
      moved = Qv_DoMethod(action, Qv_PerformAction) ? 1 : 0;
    }
  }
  Qv_UnlockImage(image, QvImageLock_Shared);
  return moved;
}

// Leaving the tool: a drag ends where it is, and the selected transform
// step's frame goes away with the tool.
void Leave(Qv_TransformToolObject *self) {
  if (self->step) {
    Qv_DoMethod(self->action_tool, Qv_DeselectObject, 0);
    EndStep(self);
  }
  if (const ULONG selected = SelectedStep(Qv__GetActiveImage())) Qv_DoMethod(selected, Qv_DeselectObject);
}

IPTR DoTransformTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_TransformToolObject *self = Self(object);
  switch (id) {
    case Qv_HandleToolInput: return HandleInput(self, args[0], reinterpret_cast<const Qv_InputEvent *>(args[1]));
    case Qv_ResetTransformTool: return Reset(self);
    case Qv_TransformToolEditX: return Edit(self, true, Qv_WordToLONG(args[0]));
    case Qv_TransformToolEditY: return Edit(self, false, Qv_WordToLONG(args[0]));
    case Qv_SetTransformToolTarget:
      self->target = std::min<ULONG>(ULONG(args[0]), QvTransformTarget_SecondaryAndAlpha);
      return 0;
    case Qv_SetTransformToolMode:
      return self->action_tool ? Qv_DoMethod(self->action_tool, Qv_SetPositionActionToolMode,
                                             std::min<ULONG>(ULONG(args[0]), QvPositionActionMode_Convex))
                               : 0;
    case Qv_GetToolUsesBrush: return 0;
    case Qv_DeselectObject:
      Leave(self);
      return Qv_DoMethodA(object->SuperHandle, id, args);
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

ULONG MakeTransformToolPart(TagItem *) { return Qv_NewRootToolPart(kTextMoveAndTransformLayers, {"Data/Images/ToolBar/Position"}); }

// The options panel: the frame's left and top; Reset puts the layer back
// on its own rectangle; the target and the mode. The fields come first, so
// that they stand at the top of a short panel.
bool TransformTool_Setup(Qv_Object *object, TagItem *) {
  Qv_TransformToolObject *self = Self(object);
  ULONG reset = 0;
  // Performs the step after every drag step; the tool starts with free corners.
  self->action_tool = Qv_CreateObject("PositionActionTool", QvTAG_Done);
  if (!self->action_tool) return false;
  Qv_DoMethod(self->action_tool, Qv_SetPositionActionToolFlags, QvPositionAction_Perform);
  Qv_DoMethod(self->action_tool, Qv_SetPositionActionToolMode, QvPositionActionMode_Convex);
  std::snprintf(self->combined, sizeof self->combined, "%s+%s", Qv_GetCatalogString(kTextSecondary),
                Qv_GetCatalogString(kTextAlpha));
  const ULONG panel = Qv_CreateObjects(0, Qv_TokenVGroup,
                                         Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextX),
                                           Qv_TokenChild, "StringEdit", Qv_SetStringEditFlags, Qv_StringEditNumeric,
                                             Qv_TokenStoreHandle, &self->x_edit, Qv_TokenEnd,
                                         Qv_TokenEnd,
                                         Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextY),
                                           Qv_TokenChild, "StringEdit", Qv_SetStringEditFlags, Qv_StringEditNumeric,
                                             Qv_TokenStoreHandle, &self->y_edit, Qv_TokenEnd,
                                         Qv_TokenEnd,
                                         Qv_TokenChild, "Button", Qv_SetLabel, Qv_GetCatalogString(kTextReset),
                                           Qv_TokenStoreHandle, &reset, Qv_TokenEnd,
                                         Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(kTextPosition),
                                           Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->target_rows,
                                             Qv_TokenLabel, Qv_GetCatalogString(kTextLayer), Qv_TokenLabel, "Selection",
                                             Qv_TokenLabel, Qv_GetCatalogString(kTextSecondary),
                                             Qv_TokenLabel, Qv_GetCatalogString(kTextAlpha), Qv_TokenLabel, self->combined,
                                           Qv_TokenEnd,
                                         Qv_TokenEnd,
                                         Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetLabel, Qv_GetCatalogString(kTextMode),
                                           Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->mode_rows,
                                             Qv_TokenLabel, Qv_GetCatalogString(kTextPosition),
                                             Qv_TokenLabel, Qv_GetCatalogString(kTextResize),
                                             Qv_TokenLabel, Qv_GetCatalogString(kTextDistort),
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
      Qv_DoMethod(self->target_rows, Qv_SetMutualExcludeActive, self->target);
      Qv_AddNotify(self->target_rows, Qv_SetMutualExcludeActive, Qv_EveryValue, object->Handle, 2,
                   Qv_SetTransformToolTarget, Qv_TriggerValue);
    }
    if (self->mode_rows) {
      Qv_DoMethod(self->mode_rows, Qv_SetObjectName, IPTR("TransformMode"));
      Qv_DoMethod(self->mode_rows, Qv_SetMutualExcludeActive,
                  Qv_DoMethod(self->action_tool, Qv_GetPositionActionToolMode));
      Qv_AddNotify(self->mode_rows, Qv_SetMutualExcludeActive, Qv_EveryValue, object->Handle, 2,
                   Qv_SetTransformToolMode, Qv_TriggerValue);
    }
  }
  Qv_DoMethod(object->SuperHandle, Qv_SetToolPointer, QvToolPointer_Crosshair);
  Qv_ConnectToolButton(object->Handle, Qv_ToolButtonOf(object), false);
  return true;
}

void TransformTool_Release(Qv_Object *object) {
  Qv_TransformToolObject *self = Self(object);
  if (self->step && !Moved(self)) EndStep(self);
  Qv_DisposeObject(self->action_tool);
  self->action_tool = 0;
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
