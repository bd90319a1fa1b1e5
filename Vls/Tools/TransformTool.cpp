// TransformTool (class id 0x17830000, superclass RootTool): places the
// current layer on any quadrilateral by dragging its four corners, or
// moves it whole by dragging inside its frame.
//
//   id          name                      args           result
//   0x1771001E  Qv_HandleToolInput        image, event   1 taken, 2 declined
//   0x1783000A  Qv_ResetTransformTool     -              1 when the layer was put back on its own rectangle
//   0x17830014  Qv_TransformToolEditX     value          the options' fields typed: the layer's frame
//   0x1783001E  Qv_TransformToolEditY     value          moves so that its left (top) is there, as a step
//   0x1771000A  Qv_GetToolUsesBrush       -              0 (no brush outline)
//
// The tool computes no matrix: every press records a new four-corner
// TransformAction whose points start at the layer's corners as placed, and
// each drag step moves the caught corner (or all four) and performs the
// step again, so the compositor shows the layer through its new placement
// at once. The step is the layer's edited step: the view's redraw paints
// its frame and corner handles in the overlay. A press grabs the pointer
// until the button comes up; a press that moved nothing leaves no step.
//
// The options' x and y fields show the left and top of the current layer's
// frame after every drag and move the layer there when typed into.
//
// Input runs on the view's window thread, which holds the image's lock.
#include "Qv/Button.h"
#include "Qv/CreateObjects.h"
#include "Qv/LinkedList.h"
#include "Qv/Root.h"
#include "Qv/StringEdit.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/Tools/toolframe.h"
#include "Vls/lib/record/imagehistory.h"

namespace {

enum : ULONG {
  QvClassID_TransformTool = 0x17830000,
  Qv_ResetTransformTool = 0x1783000A,
  Qv_TransformToolEditX = 0x17830014,
  Qv_TransformToolEditY = 0x1783001E,
};

struct Qv_TransformToolObject {
  Qv_Object header;
  ULONG action;        // the step being dragged, 0 none
  Qv_Image *image;     // its image
  int corner;          // the corner dragged (0..3), -1 all four
  LONG from_x, from_y; // the pointer at the last event, image pixels
  LONG xy[8];          // the step's corners: top-left, top-right, bottom-right, bottom-left
  bool moved;
  ULONG x_edit, y_edit;  // the frame's left and top
};

Qv_TransformToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_TransformToolObject *>(object); }

// The layer's corners as placed, in the step's order.
void CornersOf(const Qv_Image *layer, LONG *xy) {
  const Qv_ImagePos &p = layer->pos;
  if (p.flags & QV_IMAGEPOS_PROJECTIVE) {
    const LONG *c = p.corners;  // top-left, top-right, bottom-left, bottom-right
    const LONG out[8] = {c[0], c[1], c[2], c[3], c[6], c[7], c[4], c[5]};
    std::copy(out, out + 8, xy);
    return;
  }
  const LONG x2 = p.x + LONG(layer->width) - 1, y2 = p.y + LONG(layer->height) - 1;
  const LONG out[8] = {p.x, p.y, x2, p.y, x2, y2, p.x, y2};
  std::copy(out, out + 8, xy);
}

ULONG NewStep(Qv_TransformToolObject *self, Qv_Image *image) {
  Qv_Image *layer = image->current_layer;
  if (!layer) return 0;
  const ULONG action = Qv_CreateObject("TransformAction", Qv_SetActionImage, image, Qv_SetActionTool,
                                       self->header.Handle, Qv_SetTransformActionFlags, QvTransform_FourCorner,
                                       Qv_SetTransformActionTarget, QvTransformTarget_Layer, QvTAG_Done);
  if (!action) return 0;
  CornersOf(layer, self->xy);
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
  self->corner = Qv__ToolHandleAt(image, self->xy, 4, e->MouseX, e->MouseY);
  self->from_x = x, self->from_y = y;
  Qv_DoMethod(self->header.Handle, Qv_GrabToolPointer, image);
  Qv__ShowToolFrame(self->action, self->xy);
}

void Follow(Qv_TransformToolObject *self, LONG x, LONG y) {
  const LONG dx = x - self->from_x, dy = y - self->from_y;
  if (dx == 0 && dy == 0) return;
  for (int i = 0; i < 4; ++i) {
    if (self->corner >= 0 && self->corner != i) continue;
    self->xy[2 * i] += dx;
    self->xy[2 * i + 1] += dy;
  }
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
  if (image->current_layer) {
    LONG xy[8];
    CornersOf(image->current_layer, xy);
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

IPTR DoTransformTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_TransformToolObject *self = Self(object);
  switch (id) {
    case Qv_HandleToolInput:
      return HandleInput(self, Qv__ToolInputImage(args[0]), reinterpret_cast<const Qv_InputEvent *>(args[1]));
    case Qv_ResetTransformTool: return Reset(self);
    case Qv_TransformToolEditX: return Edit(self, true, Qv_WordToLONG(args[0]));
    case Qv_TransformToolEditY: return Edit(self, false, Qv_WordToLONG(args[0]));
    case Qv_GetToolUsesBrush: return 0;
    case Qv_DeselectObject:
      if (self->action) EndDrag(self);
      return Qv_DoMethodA(object->SuperHandle, id, args);
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

ULONG MakeTransformToolPart(TagItem *) { return Qv_NewRootToolPart(306, {"Data/Images/ToolBar/Position"}); }

// The options panel: the frame's left and top; Reset puts the layer back
// on its own rectangle.
bool TransformTool_Setup(Qv_Object *object, TagItem *) {
  Qv_TransformToolObject *self = Self(object);
  ULONG reset = 0;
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
                                       Qv_TokenEnd, 0);
  if (!panel) self->x_edit = self->y_edit = 0;
  if (panel) {
    if (self->x_edit)
      Qv_AddNotify(self->x_edit, Qv_SetNumericValue, Qv_EveryValue, object->Handle, 2, Qv_TransformToolEditX, Qv_TriggerValue);
    if (self->y_edit)
      Qv_AddNotify(self->y_edit, Qv_SetNumericValue, Qv_EveryValue, object->Handle, 2, Qv_TransformToolEditY, Qv_TriggerValue);
    Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, panel);
    if (reset) Qv_AddNotify(reset, Qv_ButtonPressed, Qv_EveryValue, object->Handle, 1, Qv_ResetTransformTool);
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
