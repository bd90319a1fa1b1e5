// DrawTool: freehand strokes and filled freehand polygons (see DrawTool.h).
//
// A stroke: a press over the view records a RootAction on the current layer
// (point style freehand or filled by the button's state) with the pressed
// point; every move adds a point (a freehand stroke paints the new segment
// at once); the release ends the stroke on the medium, or fills the
// polygon. The other button during a filled stroke cancels it and removes
// its step. The stroke keeps its own step and image: when the step is no
// longer the newest of that image (undone, or another image's input), the
// stroke is forgotten rather than continued on someone else's step.
//
// The filled outline is the step's own outline in the view's overlay (the
// layer's edited action, painted by the view's redraw over the pixels), so
// a redraw in between never leaves a stale mark and its end erases exactly.
//
// Tablet drivers send a pen sample and a plain pointer copy for one
// movement: while pen samples arrive the copies are dropped (the tablet
// surplus counts samples not yet matched by copies).
#include "Vls/Tools/DrawTool.h"

#include <algorithm>

#include "Qv/CatalogTexts.h"
#include "Qv/LinkedList.h"
#include "Qv/ToolButton.h"
#include "Qv/Window.h"
#include "Vls/ImageView.h"
#include "Vls/Tools/classes.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imagepos.h"
#include "host/windows/idcmp.h"

namespace {

constexpr IPTR kNotUsed = 2;

struct Qv_DrawToolObject {
  Qv_Object header;        // header.SuperHandle: the RootTool part
  ULONG button;            // the ToolButton
  LONG current_x, current_y;
  LONG previous_x, previous_y;
  ULONG stroke_button;     // 0 none, 1 first button, 2 second
  ULONG point_style;       // of the stroke in progress (or the last one)
  Qv_FilledToolState filled;  // the filled state shows the gradient panel
  LONG symmetry;           // given to every new stroke; 0 none
  LONG tablet_surplus;
  ULONG stroke_action;     // the stroke's step
  ULONG stroke_image;      // handle of the image it was made on
};

using Self = Qv_DrawToolObject;

Self *SelfOf(Qv_Object *object) { return reinterpret_cast<Self *>(object); }

ULONG Top(const Self *self) { return Qv_GetTopMostObject(self->header.Handle); }

bool Filled(const Self *self) { return self->point_style == QvActionStyle_Filled; }

// ---- the stroke's step -----------------------------------------------------------------

// The stroke's step while it is still the newest step of its image, else 0.
ULONG StrokeAction(const Self *self) {
  if (!self->stroke_button || !self->stroke_action) return 0;
  Qv_ImageRef image = Qv_ImageFromHandle(self->stroke_image);
  if (!image) return 0;
  return Qv_ToolNewestStroke(image.get()) == self->stroke_action ? self->stroke_action : 0;
}

void Forget(Self *self) {
  self->stroke_button = 0;
  self->stroke_action = 0;
  self->stroke_image = 0;
  Qv_DoMethod(Top(self), Qv_ReleaseToolPointer);
}

// The overlay over a new outline segment: the view's redraw paints the
// pixels and the edited step's outline on top.
void RedrawSegment(Qv_Image *layer, LONG x0, LONG y0, LONG x1, LONG y1) {
  Qv_Image *root = Qv_RootImageOf(layer);
  const Qv_ImageView *view = root ? root->current_view.load() : nullptr;
  if (!view) return;
  LONG a = std::min(x0, x1), b = std::min(y0, y1), c = std::max(x0, x1), d = std::max(y0, y1);
  Qv_TransformBoundingBox(&layer->pos, &a, &b, &c, &d);
  // The outline and its shadow line are two window pixels wide.
  const Qv_ImageViewHead *head = Qv_ViewHead(view);
  const LONG margin =
      head->zoomed_width > 0 ? LONG((3 * int64_t(root->width) + head->zoomed_width - 1) / head->zoomed_width) + 1 : 3;
  Qv_RedrawImage(root, a - margin, b - margin, c + margin, d + margin);
}

ULONG MediumOf(const Qv_Image *root) {
  if (root && root->media) return root->media;
  return Qv_GetGlobalMedia(Qv_ImageBase);
}

void EndFreehand(Qv_Image *image, Qv_Image *layer, ULONG action) {
  Qv_DoMethod(action, Qv_ComputeActionBox);
  Qv_Image *root = Qv_RootImageOf(image);
  if (const ULONG medium = MediumOf(root)) {
    Qv_MediaDrawMsg end{};
    end.image = root;
    end.target = layer;
    Qv_DoMethod(medium, Qv_DrawMedia, &end);
  }
}

void EndFilled(ULONG action) {
  Qv_DoMethod(action, Qv_SetActionFlags, QvActionStyle_Filled);
  Qv_DoMethod(action, Qv_ComputeActionBox);
  Qv_DoMethod(action, Qv_EndActionEdit);
  Qv_DoMethod(action, Qv_PerformAction);
}

// Ends the stroke in progress as a release would; nothing without one.
void FinishStroke(Self *self) {
  const ULONG action = StrokeAction(self);
  if (action) {
    Qv_ImageRef image = Qv_ImageFromHandle(self->stroke_image);
    Qv_Image *layer = reinterpret_cast<Qv_Image *>(Qv_DoMethod(action, Qv_GetActionLayer));
    if (Filled(self)) EndFilled(action);
    else if (image) EndFreehand(image.get(), layer ? layer : image->current_layer, action);
  }
  Forget(self);
}

// The other button during a filled stroke: the step goes again.
void CancelFilled(Self *self, Qv_Image *image, Qv_Image *layer, ULONG action) {
  Qv_DoMethod(action, Qv_SetActionFlags, QvActionStyle_Filled);
  Qv_DoMethod(action, Qv_SetActionLayer, layer);
  Qv_DoMethod(action, Qv_ComputeActionBox);
  Qv_DoMethod(action, Qv_EndActionEdit);
  if (Qv_Image *root = Qv_RootImageOf(image); root && root->history) Qv_DoMethod(root->history, Qv_Remove, action);
  Qv_DisposeObject(action);
  self->stroke_action = 0;
  Forget(self);
}

bool OverView(const Qv_Image *image, const Qv_InputEvent *event) {
  const Qv_ImageView *view = image->current_view.load();
  return view && Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY);
}

void StartStroke(Self *self, Qv_Image *image, Qv_Image *layer, ULONG button, LONG x, LONG y, ULONG pressure) {
  const bool filled = Qv_DoMethod(self->button, Qv_GetToolButtonState) == 2;
  const ULONG style = filled ? QvActionStyle_Filled : QvActionStyle_Freehand;
  const ULONG action = Qv_NewToolStroke(Top(self), button, style);
  if (!action) return;
  if (self->symmetry) Qv_DoMethod(action, Qv_SetActionSymmetry, self->symmetry);
  if (!Qv_AddLayerAction(layer, action, 0)) {
    Qv_DisposeObject(action);
    return;
  }
  Qv_AddToolPoint(action, Qv_AddActionPoint, x, y, pressure);
  self->stroke_button = button;
  self->point_style = style;
  self->stroke_action = action;
  self->stroke_image = Qv_GetImageHandle(image);
  self->current_x = self->previous_x = x;
  self->current_y = self->previous_y = y;
  Qv_DoMethod(Top(self), Qv_GrabToolPointer, image);
  if (filled) {
    // The outline shows in the overlay without a handle at every point.
    Qv_DoMethod(action, Qv_SetActionFlags, ULONG(QvActionStyle_Filled) | QvActionFlag_NoHandles);
    Qv_DoMethod(action, Qv_BeginActionEdit);
  }
}

// ---- input -----------------------------------------------------------------------------

// A mouse button. True when the event goes on to be a point of the stroke
// (a press without a pen paints the pressed point at once).
bool Button(Self *self, Qv_Image *image, Qv_Image *layer, const Qv_InputEvent *event, LONG x, LONG y, ULONG p) {
  const ULONG code = ULONG(event->Code);
  const bool press = code == QvCODE_LeftButtonDown || code == QvCODE_RightButtonDown;
  const bool release = code == QvCODE_LeftButtonUp || code == QvCODE_RightButtonUp;
  const ULONG action = StrokeAction(self);
  if (self->stroke_button && !action) Forget(self);
  if (action && Filled(self)) {
    const bool other = (code == QvCODE_RightButtonDown && self->stroke_button == 1) ||
                       (code == QvCODE_LeftButtonDown && self->stroke_button == 2);
    if (other) {
      CancelFilled(self, image, layer, action);
      return false;
    }
    if (release) {
      EndFilled(action);
      Forget(self);
    }
  } else {
    if (release && action) EndFreehand(image, layer, action);
    if (release) Forget(self);
    if (press && !self->stroke_button && OverView(image, event))
      StartStroke(self, image, layer, code == QvCODE_LeftButtonDown ? 1 : 2, x, y, p);
  }
  if (!self->stroke_button) self->tablet_surplus = 0;
  if (Qv_GetGlobalData()->TabletSeen || !press) return false;
  return true;
}

// A move (or a pressed point): de-duplication, then the stroke's next point.
void Move(Self *self, Qv_Image *layer, const Qv_InputEvent *event, LONG x, LONG y, ULONG p) {
  if (event->Tablet) {
    ++self->tablet_surplus;
  } else if (self->tablet_surplus > 0) {
    --self->tablet_surplus;  // the pointer copy of a pen sample
    return;
  }
  if (!self->stroke_button) return;
  const ULONG action = StrokeAction(self);
  if (!action) {
    Forget(self);
    return;
  }
  const LONG px = self->previous_x, py = self->previous_y;
  self->previous_x = x, self->previous_y = y;
  Qv_AddToolPoint(action, Qv_AddActionPointAndDraw, x, y, p);
  if (Filled(self)) {
    self->current_x = x, self->current_y = y;
    RedrawSegment(layer, px, py, x, y);
  }
}

IPTR HandleInput(Self *self, Qv_Image *image, const Qv_InputEvent *event) {
  if (!event) return kNotUsed;
  if (Qv_ToolEscape(event) && self->stroke_button && Filled(self)) {
    // Escape drops a polygon not yet filled.
    if (const ULONG action = StrokeAction(self); action && image && image->current_layer) {
      CancelFilled(self, image, image->current_layer, action);
      return 1;
    }
  }
  if (event->Class == QvIDCMP_InactiveWindow || Qv_ToolEscape(event)) {
    // The window lost the input in the middle of a drag, or Escape: the
    // stroke ends as drawn so far.
    FinishStroke(self);
    return kNotUsed;
  }
  if (!image) return kNotUsed;
  Qv_Image *layer = image->current_layer;
  if (!layer) return kNotUsed;
  if (event->Class != QvIDCMP_MouseButtons && event->Class != QvIDCMP_MouseMove) return kNotUsed;
  const LONG x = Qv_ToolWindowToLayerX(layer, event->MouseX, event->MouseY);
  const LONG y = Qv_ToolWindowToLayerY(layer, event->MouseX, event->MouseY);
  const ULONG p = Qv_ToolPressureWord(event);
  if (event->Class == QvIDCMP_MouseButtons && !Button(self, image, layer, event, x, y, p)) return kNotUsed;
  Move(self, layer, event, x, y, p);
  return kNotUsed;
}

// ---- the button's states ---------------------------------------------------------------

bool UsesBrush(const Self *self) {
  if (self->stroke_button) return !Filled(self);
  return Qv_DoMethod(self->button, Qv_GetToolButtonState) != 2;
}

IPTR DoDrawTool(Qv_Object *object, ULONG id, IPTR *args) {
  Self *self = SelfOf(object);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetDrawToolSymmetry: return IPTR(SIPTR(self->symmetry = std::clamp<LONG>(Qv_WordToLONG(args[0]), 0, 360)));
    case Qv_GetDrawToolSymmetry: return IPTR(SIPTR(self->symmetry));
    case Qv_GetToolUsesBrush: return UsesBrush(self) ? 1 : 0;
    case Qv_HandleToolInput: {
      // The view names its image by handle.
      Qv_ImageRef image = Qv_ImageFromHandle(ULONG(args[0]));
      return HandleInput(self, image.get(), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    }
    case Qv_SetToolButtonState:
      return Qv_SetFilledToolState(&self->filled, object->SuperHandle, self->button, Qv_WordToLONG(args[0]));
    case Qv_DeselectObject:
      FinishStroke(self);
      return Qv_DoMethodA(object->SuperHandle, id, args);
    default: return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

ULONG MakeToolPart(TagItem *) {
  return Qv_NewRootToolPart(kTextFreehandDrawing, {"Data/Images/ToolBar/DrawMain", "Data/Images/ToolBar/DrawNormal",
                                  "Data/Images/ToolBar/DrawFilled"});
}

bool Setup(Qv_Object *object, TagItem *tags) {
  Self *self = SelfOf(object);
  self->button = Qv_SetupToolButton(object, true, QvToolPointer_Crosshair);
  if (!self->button) return false;
  // A symmetry tool's private draw tool is not the application's.
  const bool private_tool = FindTagItem(Qv_SetDrawToolSymmetry, tags) != nullptr;
  if (!private_tool && Qv_ImageBase && !Qv_ImageBase->DrawTool) Qv_ImageBase->DrawTool = object->Handle;
  return true;
}

void Release(Qv_Object *object) {
  Qv_ReleaseFilledToolState(&SelfOf(object)->filled, object->SuperHandle);
  if (Qv_ImageBase && Qv_ImageBase->DrawTool == object->Handle) Qv_ImageBase->DrawTool = 0;
}

constexpr qv::ClassInfo kDrawToolInfo{.Name = "DrawTool",
                                      .Super = "RootTool",
                                      .ClassID = QvClassID_DrawTool,
                                      .InstanceSize = sizeof(Qv_DrawToolObject),
                                      .Do = DoDrawTool,
                                      .Setup = Setup,
                                      .Release = Release,
                                      .MakeSuper = MakeToolPart,
                                      .Credit = "Vellichrome freehand tool"};
using DrawToolClass = qv::ClassOf<kDrawToolInfo>;

}  // namespace

ULONG Qv_InitDrawToolClass(Qv_GlobalData *gd) { return DrawToolClass::Init(gd); }
void Qv_CleanupDrawToolClass() { DrawToolClass::Cleanup(); }
