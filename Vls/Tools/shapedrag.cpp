// The drag of the one-drag shape tools (see shapedrag.h).
#include "Vls/Tools/shapedrag.h"

#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/LinkedList.h"
#include "Qv/ToolButton.h"
#include "Qv/Window.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"

namespace {

// Shapes take no pen pressure: the medium paints them at full pressure.
constexpr ULONG kNoPressure = ULONG(-1);

// Points are worked out afresh from the start and extent each time, so no outline is carried from
// one move to the next.
void Preview(Qv_ShapeDrag *drag, const Qv_ShapeKind &kind) {
  Qv_ShowShapeStep(drag->action, kind.points(drag->x, drag->y, drag->dx, drag->dy));
}

// Clears only what marks a drag as in progress. Start, extent and style stay behind, and Finish
// relies on that: it computes the final points after calling this.
void End(Qv_ShapeDrag *drag) {
  drag->button = 0;
  drag->action = 0;
}

// The zero extents are raised before the constraint runs, so on moves `constrain` gets two nonzero
// components. With the start at (10, 10) and the pointer at (10, 14), a move gives (1, 4) while a
// release gives (0, 4).
void Extent(Qv_ShapeDrag *drag, const Qv_ShapeKind &kind, LONG x, LONG y, const Qv_InputEvent *event, bool move) {
  drag->dx = x - drag->x, drag->dy = y - drag->y;
  if (move && kind.raise_zero_on_moves) {
    if (drag->dx == 0) drag->dx = 1;
    if (drag->dy == 0) drag->dy = 1;
  }
  // Either of the two low qualifier bits is enough. A kind without a constraint leaves `constrain`
  // null.
  if ((event->Qualifier & 3) && kind.constrain) kind.constrain(&drag->dx, &drag->dy);
}

// `button` must be 1 or 2, as it indexes `names`. When no step can be made the drag is left as it
// was, so it stays idle and the next press can try again.
void Start(ULONG tool, Qv_ShapeDrag *drag, const Qv_ShapeKind &kind, ULONG style, ULONG names[2], Qv_Image *image,
           Qv_Image *layer, ULONG button, LONG x, LONG y) {
  const ULONG action = Qv_StartShapeStep(tool, button, style, names[button - 1], image, layer);
  if (!action) return;
  *drag = {button, x, y, kind.first_extent, kind.first_extent, style, action};
  Preview(drag, kind);
}

// Action and style are copied out first because End clears the action. The drag is thus already
// idle while the step is recorded and performed.
void Finish(ULONG tool, Qv_ShapeDrag *drag, const Qv_ShapeKind &kind, Qv_Image *layer) {
  const ULONG action = drag->action;
  const ULONG style = drag->style;
  End(drag);
  Qv_RecordShapeStep(tool, action, style, kind.points(drag->x, drag->y, drag->dx, drag->dy), layer);
}

}  // namespace

ULONG Qv_StartShapeStep(ULONG tool, ULONG button, ULONG style, ULONG name, Qv_Image *image, Qv_Image *layer) {
  // While shaped the step shows its outline without a handle per point.
  const ULONG action = Qv_NewToolStroke(tool, button, style);
  if (!action) return 0;
  // The no-handles flag is only for the shaping phase; Qv_RecordShapeStep later sets the bare
  // style over it.
  Qv_DoMethod(action, Qv_SetActionFlags, style | QvActionFlag_NoHandles);
  if (name) Qv_DoMethod(action, Qv_SetActionName, Qv_GetCatalogString(name));
  // This layer is what later events are compared with, to tell whether the step belongs to the
  // image they come from.
  Qv_DoMethod(action, Qv_SetActionLayer, layer);
  // Grabbed last, so the early return above has no grab to undo. From here on Qv_RecordShapeStep
  // or Qv_DiscardShapeStep has to let the pointer go.
  Qv_DoMethod(tool, Qv_GrabToolPointer, image);
  return action;
}

void Qv_ShowShapeStep(ULONG action, const Qv_ShapePoints &points) {
  // The old outline's area is redrawn without it, the new one with it.
  Qv_DoMethod(action, Qv_EndActionEdit);
  Qv_SetShapePoints(action, points);
  // The box follows from the points, so it is computed after they change and before the step is
  // shown again.
  Qv_DoMethod(action, Qv_ComputeActionBox);
  Qv_DoMethod(action, Qv_BeginActionEdit);
}

void Qv_RecordShapeStep(ULONG tool, ULONG action, ULONG style, const Qv_ShapePoints &points, Qv_Image *layer) {
  Qv_DoMethod(action, Qv_EndActionEdit);
  Qv_SetShapePoints(action, points);
  // The pure style draws (a name set above stays: a flags word names only
  // the plain strokes).
  const CONST_STRPTR name = reinterpret_cast<CONST_STRPTR>(Qv_DoMethod(action, Qv_GetActionName));
  // Setting the flags can change the name, which is why it is read before this call and put back
  // after it.
  Qv_DoMethod(action, Qv_SetActionFlags, style);
  if (name) Qv_DoMethod(action, Qv_SetActionName, name);
  // Let go before the step is added, so that the failure path below has released the pointer too.
  Qv_DoMethod(tool, Qv_ReleaseToolPointer);
  if (!Qv_AddLayerAction(layer, action, 0)) {
    // The layer did not take the step, so it is still owned here. In both outcomes the caller must
    // treat the handle as given away.
    Qv_DisposeObject(action);
    return;
  }
  Qv_DoMethod(action, Qv_PerformAction);
}

void Qv_DiscardShapeStep(ULONG tool, ULONG action) {
  Qv_DropShapeStep(action);
  Qv_DoMethod(tool, Qv_ReleaseToolPointer);
}

// Callers go on with the event only on 0. With no shape in progress both events still answer 2,
// and `cancel` is not run.
IPTR Qv_EndShapeOnEscape(const Qv_InputEvent *event, bool busy, const std::function<void()> &cancel) {
  const bool inactive = event->Class == QvIDCMP_InactiveWindow;
  if (!inactive && !Qv_ToolEscape(event)) return 0;
  if (!busy) return 2;
  cancel();
  return inactive ? 2 : 1;
}

void Qv_DropShapeStep(ULONG action) {
  if (!action) return;
  // The edit ends while the step still exists, so the overlay is not left showing a disposed
  // object.
  Qv_DoMethod(action, Qv_EndActionEdit);
  Qv_DisposeObject(action);
}

void Qv_SetShapePoints(ULONG action, const Qv_ShapePoints &points) {
  if (const ULONG group = ULONG(Qv_DoMethod(action, Qv_GetActionPoints))) {
    // The first item is fetched anew each round, so disposing a point cannot upset the walk. The
    // loop ends when the group is empty.
    while (const ULONG point = ULONG(Qv_DoMethod(group, Qv_GetFirstItem))) {
      Qv_DoMethod(group, Qv_Remove, point);
      Qv_DisposeObject(point);
    }
  }
  for (auto [x, y] : points) Qv_AddToolPoint(action, Qv_AddActionPoint, x, y, kNoPressure);
}

// `in` is written only when the answer is true.
bool Qv_ReadShapeInput(Qv_Image *image, ULONG action, const Qv_InputEvent *event, Qv_ShapeInput *in) {
  Qv_Image *layer = image ? image->current_layer : nullptr;
  if (!layer || !event) return false;
  if (action && Qv_DoMethod(action, Qv_GetActionLayer) != IPTR(layer)) return false;
  // Zero for anything but a button event, so a move reads as nothing pressed and nothing released,
  // whatever its code holds.
  const ULONG code = event->Class == QvIDCMP_MouseButtons ? ULONG(event->Code) : 0;
  *in = {layer,
         Qv_ToolWindowToLayerX(layer, event->MouseX, event->MouseY),
         Qv_ToolWindowToLayerY(layer, event->MouseX, event->MouseY),
         image->current_view.load(),
         code == QvCODE_LeftButtonDown ? 1u : code == QvCODE_RightButtonDown ? 2u : 0u,
         code == QvCODE_LeftButtonUp || code == QvCODE_RightButtonUp};
  return true;
}

void Qv_ShapeDragCancel(ULONG tool, Qv_ShapeDrag *drag) {
  // Saved first, because End zeroes the handle that still has to be discarded.
  const ULONG action = drag->action;
  End(drag);
  Qv_DiscardShapeStep(tool, action);
}

IPTR Qv_ShapeDragInput(ULONG tool, Qv_ShapeDrag *drag, const Qv_ShapeKind &kind, ULONG style, ULONG name_first,
                       ULONG name_second, Qv_Image *image, const Qv_InputEvent *event) {
  if (!event) return 2;
  // Tested before the layer, so Escape or a deactivated window ends the drag even when the image
  // has no current layer.
  if (const IPTR answer = Qv_EndShapeOnEscape(event, drag->button != 0, [=] { Qv_ShapeDragCancel(tool, drag); }))
    return answer;
  Qv_Image *layer = image ? image->current_layer : nullptr;
  if (!layer) return 2;
  // A step whose layer is not this one (another image's view) is left.
  if (drag->button && Qv_DoMethod(drag->action, Qv_GetActionLayer) != IPTR(layer)) return 2;
  const LONG x = Qv_ToolWindowToLayerX(layer, event->MouseX, event->MouseY);
  const LONG y = Qv_ToolWindowToLayerY(layer, event->MouseX, event->MouseY);
  if (event->Class == QvIDCMP_MouseButtons) {
    const ULONG code = ULONG(event->Code);
    const ULONG pressed = code == QvCODE_LeftButtonDown ? 1 : code == QvCODE_RightButtonDown ? 2 : 0;
    const bool release = code == QvCODE_LeftButtonUp || code == QvCODE_RightButtonUp;
    // A second press of the button that is already dragging matches no branch and changes nothing.
    if (drag->button && pressed && pressed != drag->button) {
      Qv_ShapeDragCancel(tool, drag);
      return 1;
    }
    if (drag->button && release) {
      // The extent is taken again from the release position, so the recorded shape does not depend
      // on a last move having arrived. `false` lets a plain click keep a zero extent.
      Extent(drag, kind, x, y, event, false);
      Finish(tool, drag, kind, layer);
    } else if (!drag->button && pressed) {
      const Qv_ImageView *view = image->current_view.load();
      // Only the press has to lie over the view; moves and the release are not tested, so a drag
      // may run outside it.
      if (view && Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY)) {
        ULONG names[2] = {name_first, name_second};
        Start(tool, drag, kind, style, names, image, layer, pressed, x, y);
      }
    }
  } else if (event->Class == QvIDCMP_MouseMove && drag->button) {
    Extent(drag, kind, x, y, event, true);
    Preview(drag, kind);
  }
  return 2;
}

// ---- the shape tool classes' common part ------------------------------------------------

namespace {

// The cast relies on `header` being the first member of Qv_ShapeToolObject.
Qv_ShapeToolObject *ShapeOf(Qv_Object *object) { return reinterpret_cast<Qv_ShapeToolObject *>(object); }

bool Filled(const Qv_ShapeToolObject *self, const Qv_ShapeToolInfo &info) {
  return info.two_state && Qv_DoMethod(self->button, Qv_GetToolButtonState) == 2;
}

}  // namespace

IPTR Qv_DoShapeTool(Qv_Object *object, ULONG id, IPTR *args, const Qv_ShapeToolInfo &info) {
  Qv_ShapeToolObject *self = ShapeOf(object);
  // Stands in for missing arguments, so the cases can read args[0] and args[1]. An input call then
  // has a null event and answers 2.
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  const ULONG top = Qv_GetTopMostObject(object->Handle);
  switch (id) {
    case Qv_HandleToolInput: {
      // The reference is held in a local so that the image stays valid until the drag code has
      // returned.
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      const bool filled = Filled(self, info);
      // Worked out for every event but used only when a drag starts. The drag keeps its own style,
      // so switching the button in mid-drag does not alter the shape.
      const ULONG style = !info.two_state ? info.style : filled ? QvActionStyle_Filled : QvActionStyle_Closed;
      const ULONG *names = !info.two_state ? nullptr : filled ? info.filled_names : info.outlined_names;
      return Qv_ShapeDragInput(top, &self->drag, info.kind, style, names ? names[0] : 0, names ? names[1] : 0,
                               image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    }
    case Qv_GetToolUsesBrush:
      if (info.two_state) return Filled(self, info) ? 0 : 1;
      break;
    case Qv_SetToolButtonState:
      if (info.two_state) return Qv_SetFilledToolState(&self->filled, object->SuperHandle, self->button, Qv_WordToLONG(args[0]));
      break;
    case Qv_DeselectObject:
      // The break then passes the method on, so the RootTool part is deselected as well.
      if (self->drag.button) Qv_ShapeDragCancel(top, &self->drag);
      break;
    default: break;
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}

ULONG Qv_SetupShapeButton(Qv_Object *object, bool two_state) {
  const ULONG button = Qv_SetupToolButton(object, two_state, QvToolPointer_Crosshair);
  if (button) Qv_DoMethod(object->SuperHandle, Qv_SetToolUsesBrush, 1);
  return button;
}

bool Qv_SetupShapeTool(Qv_Object *object, const Qv_ShapeToolInfo &info) {
  Qv_ShapeToolObject *self = ShapeOf(object);
  self->button = Qv_SetupShapeButton(object, info.two_state);
  return self->button != 0;
}

void Qv_ReleaseShapeTool(Qv_Object *object) {
  Qv_ShapeToolObject *self = ShapeOf(object);
  Qv_DropShapeStep(self->drag.action);
  // Forgets the handle just disposed, so nothing can end or dispose the step a second time.
  self->drag = {};
  Qv_ReleaseFilledToolState(&self->filled, object->SuperHandle);
}
